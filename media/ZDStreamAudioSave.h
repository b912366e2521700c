// Writes one received audio stream into a container file without decoding
// it: the stream's decoder is opened only to learn its parameters, and every
// compressed packet is written unchanged (a stream copy) at a time in
// microseconds. The audio section records "m4a" files with the muxer "mov".
// One caller at a time (the audio section holds its lock around every call).
#pragma once

#include <stdint.h>

#include "media/HeldUnits.h"
#include "media/IStreamAudioDelegate.h"
#include "media/RtpClock.h"
#include "media/StreamCopyOutput.h"
#include "media/ZDStreamAudio.h"

struct ZDStreamAudioSaveTestAccess;

class ZDStreamAudioSave : public ZDStreamAudio, public IStreamAudioDelegate {
public:
    // NULL when out of memory; Release deletes (NULL is harmless).
    static ZDStreamAudioSave* Create();
    static void Release(ZDStreamAudioSave* saver);

    ZDStreamAudioSave();
    ~ZDStreamAudioSave() override;

    // Closes an open output and decoder, then ZDStreamAudio::Open with no
    // name and no delegate; its result. The packet clock takes the stream's
    // rate and packet length.
    int Open(const char* fmtp, const char* rtpmap);
    int Close();

    // See StreamCopyOutput::Open; -1 also before Open. path: system code page
    // (or UTF-8).
    int OpenOutput(const char* formatName, const char* path);
    // Writes the packets still held (on the receiver's clock, see
    // FileClock::EndHold) and the packets on probation after them (see
    // RtpClock::EndHold), then the trailer, and closes the file: 0, or
    // FFmpeg's negative code when the trailer or the close failed (the file
    // is kept); 0 when no output is open. Also forgets the first timestamp
    // and the RTP clock.
    int CloseOutput();
    // The stream was set up again: a new RTP session begins (see
    // RtpClock::NewSession), and the packets on probation are written, or
    // held, one packet after the newest each.
    void NewSession();

    // 0; -1 for no data, size <= 0 or no output; -2 when the write failed.
    // Every audio packet is a key packet.
    int WritePacket(const uint8_t* data, int size, int64_t timestampUs);
    // Writes a packet's payload as the RTP clock placed it (see GetRtpClock;
    // ticks, converted to microseconds at the stream's rate; see
    // HeldUnits::TakePacket): after the held packets the clock released, at
    // once, held (a copy) until its place is decided, or set aside (a copy)
    // on probation until its session is, and the packets on probation the
    // clock placed with it in their order; a packet placed within a tick of
    // the newest written one is written a tick after it. 0 when written,
    // held or set aside; 1 when it is left out (late); else as WritePacket.
    int WritePlaced(const uint8_t* data, int size, const RtpPlace& placed);
    // -1 for no data or size <= 0, else writes at time 0 and gives 0.
    // kept: no caller in this program
    int WriteUntimedPacket(const uint8_t* data, int size);

    int OnStreamFormat(ZDStreamAudio* decoder, const char* sampleFormat, int channels, int sampleRate,
                       int samplesPerFrame) override;
    int OnStreamData(ZDStreamAudio* decoder, const uint8_t* samples, int byteCount, int64_t timestamp) override;

    // Both are open on streams of the same encoding and parameters (format,
    // codec, channels, sample rate, decoder configuration), so the packets
    // of one may go on in the other's file.
    bool SameStreamAs(const ZDStreamAudioSave& other) const;

    // The packet clock of the audio section that owns this writer, set by
    // Open to the stream's rate and packet length.
    RtpClock& GetRtpClock() { return rtpClock; }

private:
    friend struct ZDStreamAudioSaveTestAccess;
    RtpClock rtpClock;
    StreamCopyOutput output;
    // The packets whose places wait, kept for this writer's file; called
    // under the section's lock like the writer itself.
    HeldUnits held;
};
