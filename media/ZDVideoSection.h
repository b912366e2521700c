// A section of the H.264 mirroring stream: codec packets (avcC records)
// open a writer, access units from the first IDR on are copied unchanged
// into a "mov" file at their header's time. The file's time zero is its
// first written picture, so its track starts where the file's clock places
// that picture on the owner's clock, not at Start. A codec packet of another
// format closes the file and goes on in a new one, each a track of its own
// (see ZDBaseSection).
#pragma once

#include <atomic>
#include <memory>

#include "media/ZDBlackSection.h"

class ZDStreamVideoSave;
struct ZDVideoSectionTestAccess;

// The owner's record the section reads: codecPending is non-zero while a new
// codec packet is to be taken. The owner sets it from its own thread; the
// section takes it (reads and clears it in one step) under its lock.
struct VideoSectionOwnerLink {
    std::atomic<int32_t> codecPending{0};
};

class ZDVideoSection : public ZDBlackSection {
public:
    // kept: no caller in this program
    ZDVideoSection();
    ~ZDVideoSection() override;

    // As the black section, and a new file path unless a writer is running
    // (a file recorded before, closed by Stop, stays a track of its own).
    // kept: no caller in this program
    bool Start(uint64_t time) override;
    // false (nothing changed) when no writer runs and no earlier file was
    // kept; else the stop rule, the writer closed, and true, or false when a
    // file closed since the last Stop could not be finished (it stays a
    // track).
    // kept: no caller in this program
    bool Stop(uint64_t time) override;
    // header: the mirroring packet header (a header too short for its kind is
    // dropped); data: an avcC record (kind 1) or an access unit (kind 0). 1
    // when a writer took the frame: a codec packet a writer runs for, an
    // access unit written to the file or held by the writer until its place
    // is decided. 0 for everything that went nowhere: no writer, no IDR yet,
    // a codec packet not asked for, and an access unit the writer refuses.
    // The pictures' places are the mirroring clock's (see MirrorClock);
    // Stop, a codec packet of another format and the destructor write what
    // is held into the file it was taken for.
    // kept: no caller in this program
    int WriteFrame(const ZDBaseBuffer* data, const ZDBaseBuffer* header, uint32_t width, uint32_t height,
                   uint64_t time) override;
    // The newest file's track; CopyDescriptions gives every file's.
    // kept: no caller in this program
    CFMutableDictionaryRef CopyDescription() override;

    // Not owned; without a link every codec packet is taken.
    // kept: no caller in this program
    void SetOwnerLink(VideoSectionOwnerLink* link);

protected:
    void Describe(ZDPlistHelp& help) override;

private:
    friend struct ZDVideoSectionTestAccess;
    void TakeCodecPacket(const ZDBaseBuffer* data, const ZDBaseBuffer* header);

    std::unique_ptr<ZDBaseBuffer> lastCodecHeader;
    std::unique_ptr<ZDBaseBuffer> lastCodecData;
    int seenIdr = 0;
    WriterRef<ZDStreamVideoSave> writer;
    uint8_t kind = 0;
    uint8_t orientation = 0;
    uint8_t headerByte6 = 0;
    VideoSectionOwnerLink* ownerLink = nullptr;
};
