/*
 * Saves an audio stream by copying its compressed packets into a file. Open runs the base decoder
 * setup only to learn the stream's parameters and sets the RTP clock, and OpenOutput opens the
 * file from the decoder context. WritePlaced hands packets to HeldUnits, whose callback writes
 * released ones through the output. CloseOutput flushes what is still held before writing the
 * trailer.
 */
#include "media/ZDStreamAudioSave.h"

#include <string.h>

#include <new>

extern "C" {
#include <libavcodec/avcodec.h>
}

ZDStreamAudioSave* ZDStreamAudioSave::Create() { return new (std::nothrow) ZDStreamAudioSave(); }

void ZDStreamAudioSave::Release(ZDStreamAudioSave* saver) { delete saver; }

ZDStreamAudioSave::ZDStreamAudioSave()
    : held([this](const uint8_t* bytes, int length, int64_t ticks) {
          return output.WritePacketAfterNewest(bytes, length, rtpClock.ToMicroseconds(ticks), true);
      }) {}

ZDStreamAudioSave::~ZDStreamAudioSave() {
    CloseOutput();
    Close();
}

int ZDStreamAudioSave::Open(const char* fmtp, const char* rtpmap) {
    if (codecContext)
        ZDStreamAudio::Close();
    if (output.IsOpen())
        CloseOutput();
    const int result = ZDStreamAudio::Open("", fmtp, rtpmap, nullptr);
    // The packet clock runs at the stream's rate; a packet that re-bases it
    // lies one of the stream's packets after the newest.
    rtpClock.SetStream(sampleRate, packetFrames);
    return result;
}

int ZDStreamAudioSave::Close() { return ZDStreamAudio::Close(); }

bool ZDStreamAudioSave::SameStreamAs(const ZDStreamAudioSave& other) const {
    const AVCodecContext* a = codecContext.get();
    const AVCodecContext* b = other.codecContext.get();
    if (!a || !b || format != other.format || channels != other.channels || sampleRate != other.sampleRate)
        return false;
    if (a->codec_id != b->codec_id || a->sample_rate != b->sample_rate ||
        a->ch_layout.nb_channels != b->ch_layout.nb_channels || a->extradata_size != b->extradata_size)
        return false;
    // Configurations of size 0 or less count as equal without a byte compare.
    return a->extradata_size <= 0 || memcmp(a->extradata, b->extradata, (size_t)a->extradata_size) == 0;
}

int ZDStreamAudioSave::OpenOutput(const char* formatName, const char* path) {
    CloseOutput();
    if (!codecContext)
        return -1;
    return output.Open(formatName, path, codecContext.get());
}

int ZDStreamAudioSave::CloseOutput() {
    // Order matters: held packets are released and the ones on probation written before the clock
    // resets and the trailer is written.
    const RtpEnd end = rtpClock.EndHold();
    held.Release(end.shift);
    held.TakeAside(end.taken);
    held.DropAside();
    rtpClock.Reset();
    return output.Close();
}

void ZDStreamAudioSave::NewSession() { held.TakeAside(rtpClock.NewSession()); }

int ZDStreamAudioSave::WritePacket(const uint8_t* data, int size, int64_t timestampUs) {
    return output.WritePacket(data, size, timestampUs, true);
}

int ZDStreamAudioSave::WritePlaced(const uint8_t* data, int size, const RtpPlace& placed) {
    return held.TakePacket(data, size, placed);
}

int ZDStreamAudioSave::WriteUntimedPacket(const uint8_t* data, int size) {
    if (!data || size <= 0)
        return -1;
    // The write's own result is not passed on.
    WritePacket(data, size, 0);
    return 0;
}

int ZDStreamAudioSave::OnStreamFormat(ZDStreamAudio*, const char*, int, int, int) { return 0; }

int ZDStreamAudioSave::OnStreamData(ZDStreamAudio* decoder, const uint8_t* samples, int byteCount, int64_t timestamp) {
    if (samples && byteCount)
        WritePacket(samples, byteCount, timestamp);
    return 0;
}
