// What the recording end-to-end tests share: the owner's clock, the export
// wait, buffers of the section interface, and the project's Info.plist made
// of the tracks the sections describe.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDPropertyList.h"

namespace recordingtest {

const int kExportWaitMs = 180000;

typedef std::unique_ptr<ZDBaseBuffer> Buffer;

// The owner's time `seconds` after t0, in microseconds.
inline uint64_t OwnerTime(uint64_t t0, double seconds) { return t0 + (uint64_t)(seconds * 1000000); }

// Writes folder\Info.plist with "tracks" holding every description.
inline bool WriteInfoPlist(const std::string& folder, const std::vector<CFRef<CFMutableDictionaryRef>>& descriptions) {
    CFRef<CFMutableDictionaryRef> tracks(ZDDictionaryCreateMutable());
    ZDPlistHelp help;
    help.Attach(tracks.get(), 0);
    for (size_t i = 0; i < descriptions.size(); i++)
        help.SetDictionary(descriptions[i].get(), ("track" + std::to_string(i)).c_str());
    CFRef<CFMutableDictionaryRef> root(ZDDictionaryCreateMutable());
    help.Attach(root.get(), 0);
    help.SetDictionary(tracks.get(), "tracks");
    help.Clear();
    return ZDPropertyListWriteToFile(root.get(), AnsiToUtf8((folder + "\\Info.plist").c_str()).c_str()) == 0;
}

}  // namespace recordingtest
