// A section of an AirTunes audio stream: its RTP packets' payloads are
// copied unchanged into an "m4a" file (muxer "mov") at their place on the RTP
// clock. Call order: owner fields, Start, Open, WritePacket..., Stop,
// CopyDescription.
#pragma once

#include "media/ZDBaseSection.h"

class ZDBaseBuffer;
class ZDStreamAudioSave;
struct ZDAudioSectionTestAccess;

class ZDAudioSection : public ZDBaseSection {
public:
    // kept: no caller in this program
    ZDAudioSection();
    ~ZDAudioSection() override;

    // start = time, end = time + SECTION_PROVISIONAL_END_US and, unless a
    // writer is running, a new file path (a file recorded before, closed by
    // Stop, stays a track of its own); true.
    // kept: no caller in this program
    bool Start(uint64_t time) override;
    // The stop rule, then the writer is closed: true, false when a file
    // closed since the last Stop could not be finished (it stays a track).
    // kept: no caller in this program
    bool Stop(uint64_t time) override;
    // Opens a writer for the stream into the path Start made; false when the
    // stream cannot be decoded or the file not opened. Opened again, the
    // same stream goes on in the running file, in a new RTP session; another
    // one (or any after Stop) goes into a new file, and the file written so
    // far is kept as a track of its own (see ZDBaseSection). Recorded
    // packets are never lost.
    // kept: no caller in this program
    virtual bool Open(const char* fmtp, const char* rtpmap);
    // 1 when the payload was written, or held by the writer until its place
    // (or its RTP session) is decided; else 0: also for a packet too short
    // for its RTP header, a late one (it would lie before the newest written
    // packet) and one the writer refuses. The packets' places are the RTP
    // clock's (see RtpClock); Stop, Open of another stream and the
    // destructor write what is held or set aside, Open of the same stream
    // the packets set aside.
    // kept: no caller in this program
    virtual int WritePacket(const ZDBaseBuffer* packet, uint64_t time);
    // A new track dictionary ("type" "audio") of the newest file; the caller
    // releases it. CopyDescriptions gives every file's.
    // kept: no caller in this program
    virtual CFMutableDictionaryRef CopyDescription();

protected:
    void Describe(ZDPlistHelp& help) override;

private:
    friend struct ZDAudioSectionTestAccess;
    int channels = 0;
    double sampleRate = 0;
    uint32_t format = 0;
    WriterRef<ZDStreamAudioSave> writer;
    std::string fmtp;
    std::string rtpmap;
};
