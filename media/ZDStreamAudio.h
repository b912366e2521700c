// Decoder of one received AirTunes audio stream: opened from the stream's SDP
// rtpmap and fmtp values (16-bit PCM, Apple Lossless, AAC, AAC-ELD), it
// decodes compressed packets, converts the samples to one output format
// (signed 16-bit packed, 2 channels, 44100 Hz by default) and hands every
// block to an IStreamAudioDelegate. One caller at a time.
#pragma once

#include <stdint.h>

#include <string>

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/samplefmt.h>
}

#include "core/TrackKeys.h"  // AUDIO_FORMAT_*
#include "core/AVRef.h"
#include "media/IStreamAudioDelegate.h"
#include "media/PaddedInput.h"
#include "media/ZDStreamDecoder.h"

struct AVCodec;
struct AVCodecContext;
struct ZDStreamAudioTestAccess;
struct AVFrame;
struct SwrContext;

// Size of the resampler's output block.
#define STREAM_AUDIO_OUTPUT_BUFFER_SIZE 192000

class ZDStreamAudio : public ZDStreamDecoder {
public:
    ZDStreamAudio();
    ~ZDStreamAudio() override;

    // 0 when a decoder of the stream's encoding is open, else -1 (also when
    // the values name no encoding; the format is then 0). Closes first; sets
    // the delegate (not owned) and the default output format either way.
    int Open(const char* name, const char* fmtp, const char* rtpmap, IStreamAudioDelegate* delegate);
    // Frees the decoder, the resampler and the buffers; 0. The delegate and
    // the output format stay.
    int Close();
    // 0; -1 for no data or a count <= 0, -2 when not open, -3 when the decoder
    // fails, -4 when the resampler cannot be set up.
    // kept: no caller in this program
    int Decode(const uint8_t* data, int byteCount);
    // Output sample format (a planar one is taken in its packed form), channel
    // count and rate; the output bytes per sample, or 0 (nothing changed) for
    // values that cannot be converted to.
    int SetOutputFormat(int sampleFormat, int channels, int sampleRate);

    // The decoder openers of Open: 0 with the context kept, or -1.
    int OpenPcmDecoder(const std::string& fmtp, const std::string& rtpmap);
    int OpenAlacDecoder(const std::string& fmtp, const std::string& rtpmap);
    int OpenAacDecoder(const std::string& fmtp, const std::string& rtpmap);
    int OpenAacEldDecoder(const std::string& fmtp, const std::string& rtpmap);

    int GetChannels() const { return channels; }
    int GetSampleRate() const { return sampleRate; }
    uint32_t GetFormat() const { return format; }
    // Samples a packet of the open stream holds (see StreamPacketFrames); 0
    // when the stream gives none.
    int GetPacketFrames() const { return packetFrames; }

protected:
    friend struct ZDStreamAudioTestAccess;
    int channels;
    int sampleRate;
    uint32_t format;
    int formatReported;
    int ownsExtradata;
    int packetFrames;
    AVRef<AVCodecContext> codecContext;

private:
    int OpenDecoder(const AVCodec* codec, const uint8_t* config, int configSize);
    int DeliverFrame(AVFrame* decoded);
    int EnsureResampler(const AVChannelLayout& inLayout, int inFormat, int inRate);
    void FreeResampler();

    AVRef<SwrContext> resampler;
    // What the resampler converts from.
    AVLayout resamplerLayout;
    int resamplerFormat;
    int resamplerRate;
    AVRef<AVFrame> frame;
    AVSampleFormat outSampleFormat;
    int outChannels;
    AVLayout outLayout;
    int outSampleRate;
    int outBytesPerSample;
    AVRef<uint8_t> outBuffer;
    int outBufferSize;
    int outBufferSamples;
    PaddedInput input;
    std::string name;
    IStreamAudioDelegate* delegate;
};
