// Compressed streams for the media and recording tests: the packets of one stream of a
// file made by the test media library, read back unchanged with their
// decoder configuration, and the SDP values a receiver would be given for
// them. Paths are UTF-8.
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include "tests/mediafixtures/MediaFixtures.h"

struct EncodedStream {
    std::vector<uint8_t> extradata;
    std::vector<std::vector<uint8_t>> packets;
    std::vector<int64_t> pts;  // in the stream's time base
    std::vector<bool> key;
    int timeBaseNum = 0;
    int timeBaseDen = 0;
    int sampleRate = 0;
    int channels = 0;
    int width = 0;
    int height = 0;
    std::string codec;
};

// The packets of the file's first audio (or video) stream; false when there is none.
bool ReadStreamPackets(const std::string& path, bool video, EncodedStream* out);

// A tone of the codec made by the test media library into path and read back.
// Stereo 44100 Hz; PCM comes in packets of 352 samples, as AirTunes sends it.
bool EncodeTone(const std::string& path, mediafixtures::AudioCodec codec, double seconds, double frequency,
                EncodedStream* out);

// The rtpmap and fmtp a receiver is given for the stream.
std::string RtpmapFor(mediafixtures::AudioCodec codec);
std::string FmtpFor(mediafixtures::AudioCodec codec, const EncodedStream& stream);

// Interleaved 16-bit samples of one channel as floats of full scale.
std::vector<float> ChannelOfS16(const std::vector<int16_t>& samples, int channels, int channel);

class ZDBaseBuffer;

// A new buffer holding the bytes (the caller deletes it).
ZDBaseBuffer* NewBuffer(const std::vector<uint8_t>& bytes);

// A 128-byte mirroring packet header: kind (0 video, 1 codec), orientation,
// the stream time, and for codec packets the picture size.
std::vector<uint8_t> MakeMirrorHeader(uint8_t kind, uint8_t orientation, double seconds, float width = 0,
                                      float height = 0);

// An AirTunes RTP packet: the 12-byte fixed header with the timestamp, then the payload.
std::vector<uint8_t> MakeRtpPacket(uint32_t timestamp, uint16_t sequence, const std::vector<uint8_t>& payload);
