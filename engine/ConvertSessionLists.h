// What the timeline and the description writer read and write of the session
// they build for. The session owns every list and setting behind this view,
// and the view itself; the builders only borrow it.
//
// Threads: the builders run on one thread at a time (the UI thread when a
// project is opened, the export's worker during an export, never both), and
// use the lists and values here without a lock. The export settings are
// reached only through ExportSize and StoreAudioSettings, which take the
// session's settings lock themselves.
#pragma once

#include <stdint.h>

#include <string>

#include <CoreFoundation/CoreFoundation.h>

#include "core/ZDGeometry.h"

class ConvertSessionLists {
public:
    virtual ~ConvertSessionLists() = default;

    // The range records: empty until the first description build fills it, then kept.
    virtual CFMutableArrayRef RangeList() = 0;
    // The main description's clipped pieces and gap records, rebuilt by every build.
    virtual CFMutableArrayRef AudioGroups() = 0;
    virtual CFMutableArrayRef VideoGroups() = 0;
    // SIZE_MODE_* (engine/SizeMode.h): how the video group size is chosen.
    virtual int32_t SizeMode() = 0;
    // The project folder (system code page) that the pieces' files are named in.
    virtual const std::string& ProjectFolder() = 0;
    // The low 32 bits of the Info.plist root's "format"; 0 when it has none.
    virtual uint32_t RecordingFormat() = 0;
    // "width" and "height" of the export settings in use.
    virtual ZDSize ExportSize() = 0;
    // Stores a written audio group's values in the settings in use and in ExportSettings.
    virtual void StoreAudioSettings(uint32_t format, uint64_t channels, uint64_t sampleRate) = 0;
};
