// The lists and values a timeline or description writer works on, held by the
// test instead of a session.
#pragma once

#include <string>

#include "core/CFRef.h"
#include "core/ZDArray.h"
#include "engine/ConvertSessionLists.h"
#include "engine/SizeMode.h"

// Takes the place of a session's lists and values: each list, the size mode and the project folder
// come from the public member of the same purpose, so a test fills or sets those members before
// running the code under test.
struct FakeSessionLists final : ConvertSessionLists {
    CFRef<CFMutableArrayRef> ranges{ZDArrayCreateMutable()};
    CFRef<CFMutableArrayRef> audioGroups{ZDArrayCreateMutable()};
    CFRef<CFMutableArrayRef> videoGroups{ZDArrayCreateMutable()};
    int32_t sizeMode = SIZE_MODE_NONE;
    std::string projectFolder;

    CFMutableArrayRef RangeList() override { return ranges; }
    CFMutableArrayRef AudioGroups() override { return audioGroups; }
    CFMutableArrayRef VideoGroups() override { return videoGroups; }
    int32_t SizeMode() override { return sizeMode; }
    const std::string& ProjectFolder() override { return projectFolder; }
    // Format and export size are fixed at zero, and stored audio settings are dropped.
    uint32_t RecordingFormat() override { return 0; }
    ZDSize ExportSize() override { return ZDSizeMake(0, 0); }
    void StoreAudioSettings(uint32_t, uint64_t, uint64_t) override {}
};
