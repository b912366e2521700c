// A stretch of the recording in which no pictures arrived: described as a
// video track without a file ("%@").
#pragma once

#include "media/ZDBaseSection.h"

class ZDBaseBuffer;

class ZDBlackSection : public ZDBaseSection {
public:
    // kept: no caller in this program
    ZDBlackSection();
    ~ZDBlackSection() override;

    // start = time, end = time + SECTION_PROVISIONAL_END_US; true.
    // kept: no caller in this program
    bool Start(uint64_t time) override;
    // The stop rule; true.
    // kept: no caller in this program
    bool Stop(uint64_t time) override;
    // The end follows the frame's time; 1.
    // kept: no caller in this program
    virtual int WriteFrame(const ZDBaseBuffer* data, const ZDBaseBuffer* header, uint32_t width, uint32_t height,
                           uint64_t time);
    // A new track dictionary ("type" "video"); the caller releases it.
    // kept: no caller in this program
    virtual CFMutableDictionaryRef CopyDescription();

    // Set by the owner when the stretch's picture size is known.
    // kept: no caller in this program
    void SetSize(uint32_t width, uint32_t height);

protected:
    explicit ZDBlackSection(int type);
    void Describe(ZDPlistHelp& help) override;

    uint32_t width = 0;
    uint32_t height = 0;
};
