/*
 * Decodes one audio stream described by SDP values and hands its samples, in one chosen output
 * format, to a delegate. Open picks the encoding from the rtpmap and fmtp strings, reads rate and
 * channels, and opens an FFmpeg decoder through an Open*Decoder helper and OpenDecoder, which
 * keeps the context in codecContext. Decode sends each packet and drains every decoded frame into
 * DeliverFrame. DeliverFrame passes a matching frame straight through or converts it with a
 * resampler that EnsureResampler rebuilds when the input's layout, format or rate changes.
 */
#include "media/ZDStreamAudio.h"

#include <string.h>

#include <vector>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
}

#include "media/StreamAudioConfig.h"

namespace {

// True when needle occurs anywhere in text, so SDP values are matched loosely.
bool Contains(const std::string& text, const char* needle) { return text.find(needle) != std::string::npos; }

}  // namespace

ZDStreamAudio::ZDStreamAudio()
    : channels(2),
      sampleRate(44100),
      format(0),
      formatReported(0),
      ownsExtradata(0),
      packetFrames(0),
      resamplerFormat(-1),
      resamplerRate(0),
      outSampleFormat(AV_SAMPLE_FMT_S16),
      outChannels(2),
      outSampleRate(44100),
      outBytesPerSample(2),
      outBufferSize(0),
      outBufferSamples(0),
      delegate(nullptr) {
    av_channel_layout_default(outLayout.get(), outChannels);
}

ZDStreamAudio::~ZDStreamAudio() { Close(); }

int ZDStreamAudio::Open(const char* streamName, const char* fmtp, const char* rtpmap, IStreamAudioDelegate* receiver) {
    if (codecContext)
        Close();
    formatReported = 0;
    ownsExtradata = 0;
    name = streamName ? streamName : "";
    const std::string fmtpText = fmtp ? fmtp : "";
    const std::string rtpmapText = rtpmap ? rtpmap : "";

    // A later match overrides an earlier one; Apple Lossless ends the search.
    format = 0;
    bool lossless = false;
    // Example: an rtpmap containing mpeg4-generic with an fmtp containing mode=AAC-eld ends as
    // AAC-ELD, while an rtpmap containing AppleLossless ends as ALAC whatever else matches.
    if (Contains(rtpmapText, "L16"))
        format = AUDIO_FORMAT_LPCM;
    if (Contains(rtpmapText, "AppleLossless")) {
        format = AUDIO_FORMAT_ALAC;
        lossless = true;
    }
    if (!lossless && Contains(rtpmapText, "mpeg4-generic"))
        format = AUDIO_FORMAT_AAC;
    if (!lossless && Contains(fmtpText, "mode=AAC-eld"))
        format = AUDIO_FORMAT_AAC_ELD;

    // "96 mpeg4-generic/44100/2": the rate and channel count of the rtpmap.
    if (!lossless && format != 0) {
        std::vector<std::string> pieces;
        if (SplitSdpValue(rtpmapText, " ", pieces) >= 2) {
            std::vector<std::string> parts;
            if (SplitSdpValue(pieces[1], "/", parts) >= 3) {
                channels = SdpIntValue(parts[2]);
                sampleRate = SdpIntValue(parts[1]);
            }
        }
    }

    int result = -1;
    switch (format) {
    case AUDIO_FORMAT_LPCM: result = OpenPcmDecoder(fmtpText, rtpmapText); break;
    case AUDIO_FORMAT_ALAC: result = OpenAlacDecoder(fmtpText, rtpmapText); break;
    case AUDIO_FORMAT_AAC: result = OpenAacDecoder(fmtpText, rtpmapText); break;
    case AUDIO_FORMAT_AAC_ELD: result = OpenAacEldDecoder(fmtpText, rtpmapText); break;
    default: break;
    }

    // Done whether or not a decoder opened; SetOutputFormat also drops any resampler.
    delegate = receiver;
    SetOutputFormat(AV_SAMPLE_FMT_S16, 2, 44100);
    // How many samples the stream's packets hold, from its format.
    packetFrames = 0;
    if (result == 0 && codecContext->extradata_size >= 0)
        packetFrames = StreamPacketFrames(format, fmtpText, channels, codecContext->extradata,
                                          (size_t)codecContext->extradata_size);
    if (result == 0) {
        // One frame is reused for every decoded frame; Decode refuses to run without it, so Open
        // fails and closes here.
        frame.reset(av_frame_alloc());
        if (!frame) {
            Close();
            result = -1;
        }
    }
    return result;
}

// Opens a context for codec with the parsed channel count and rate as hints and config as
// extradata; the local AVRef frees the context on every early return, and only an opened context
// replaces codecContext.
int ZDStreamAudio::OpenDecoder(const AVCodec* codec, const uint8_t* config, int configSize) {
    if (!codec)
        return -1;
    AVRef<AVCodecContext> context(avcodec_alloc_context3(codec));
    if (!context)
        return -1;
    if (channels > 0)
        av_channel_layout_default(&context->ch_layout, channels);
    context->sample_rate = sampleRate > 0 ? sampleRate : 0;
    if (config && configSize > 0) {
        // A null copy fails the open before the context is used.
        context->extradata = CopyPaddedExtradata(config, configSize);
        if (!context->extradata)
            return -1;
        context->extradata_size = configSize;
        ownsExtradata = 1;
    }
    if (avcodec_open2(context.get(), codec, nullptr) < 0) {
        // The context frees its extradata with itself.
        ownsExtradata = 0;
        return -1;
    }
    codecContext = std::move(context);
    return 0;
}

int ZDStreamAudio::OpenPcmDecoder(const std::string& fmtp, const std::string& rtpmap) {
    return OpenDecoder(avcodec_find_decoder(AV_CODEC_ID_PCM_S16LE), nullptr, 0);
}

int ZDStreamAudio::OpenAlacDecoder(const std::string& fmtp, const std::string& rtpmap) {
    // With no space-separated fmtp values the decoder opens without a cookie; otherwise values 7
    // and 11 (counting from zero) become the channel count and rate, or 0 when absent, and an
    // empty cookie fails the open.
    std::vector<std::string> pieces;
    if (SplitSdpValue(fmtp, " ", pieces) < 1)
        return OpenDecoder(avcodec_find_decoder_by_name("alac"), nullptr, 0);
    std::vector<uint8_t> cookie = MakeAlacCookie(pieces);
    channels = pieces.size() > 7 ? SdpIntValue(pieces[7]) : 0;
    sampleRate = pieces.size() > 11 ? SdpIntValue(pieces[11]) : 0;
    if (cookie.empty())
        return -1;
    return OpenDecoder(avcodec_find_decoder_by_name("alac"), cookie.data(), (int)cookie.size());
}

// Uses the rate and channel count Open parsed from the rtpmap.
int ZDStreamAudio::OpenAacDecoder(const std::string& fmtp, const std::string& rtpmap) {
    // Raw AAC frames need their AudioSpecificConfig; the rtpmap gives it.
    std::vector<uint8_t> config = MakeAacLcConfig(sampleRate, channels);
    return OpenDecoder(avcodec_find_decoder_by_name("aac"), config.data(), (int)config.size());
}

int ZDStreamAudio::OpenAacEldDecoder(const std::string& fmtp, const std::string& rtpmap) {
    // FFmpeg's own AAC decoder reads ER AAC-ELD.
    std::vector<uint8_t> config = MakeAacEldConfig();
    return OpenDecoder(avcodec_find_decoder_by_name("aac"), config.data(), (int)config.size());
}

void ZDStreamAudio::FreeResampler() {
    resampler.reset();
    resamplerLayout.Clear();
    resamplerFormat = -1;
    resamplerRate = 0;
}

// sampleRate and channels return to 0, so a later Open keeps 0 unless its SDP values supply them.
int ZDStreamAudio::Close() {
    codecContext.reset();
    ownsExtradata = 0;
    packetFrames = 0;
    FreeResampler();
    frame.reset();
    outBuffer.reset();
    outBufferSize = 0;
    outBufferSamples = 0;
    name.clear();
    sampleRate = 0;
    channels = 0;
    return 0;
}

int ZDStreamAudio::SetOutputFormat(int sampleFormat, int outputChannels, int outputRate) {
    // A planar format maps to its packed form, e.g. planar float becomes packed float at 4 bytes
    // per sample; an unknown format gives 0 bytes and is refused, as are channel counts outside 1
    // to 64 and rates below 1.
    AVSampleFormat packed = av_get_packed_sample_fmt((AVSampleFormat)sampleFormat);
    int bytes = av_get_bytes_per_sample(packed);
    if (bytes <= 0 || outputChannels < 1 || outputChannels > 64 || outputRate < 1)
        return 0;
    outSampleFormat = packed;
    outChannels = outputChannels;
    outLayout.Clear();
    av_channel_layout_default(outLayout.get(), outputChannels);
    outSampleRate = outputRate;
    outBytesPerSample = bytes;
    // A resampler made for the old output no longer fits.
    FreeResampler();
    return outBytesPerSample;
}

int ZDStreamAudio::EnsureResampler(const AVChannelLayout& inLayout, int inFormat, int inRate) {
    // Reused only when format, rate and layout all match the last build; any difference rebuilds
    // from scratch.
    if (resampler && resamplerFormat == inFormat && resamplerRate == inRate &&
        av_channel_layout_compare(resamplerLayout.get(), &inLayout) == 0)
        return 0;
    FreeResampler();
    // On failure the allocation frees what it made.
    SwrContext* made = nullptr;
    const int set =
        swr_alloc_set_opts2(&made, outLayout.get(), outSampleFormat, outSampleRate,
                            const_cast<AVChannelLayout*>(&inLayout), (AVSampleFormat)inFormat, inRate, 0, nullptr);
    resampler.reset(made);
    // A failed allocation or init frees the partial resampler and returns -4, which Decode passes
    // on.
    if (set < 0 || swr_init(resampler.get()) < 0) {
        FreeResampler();
        return -4;
    }
    if (!outBuffer) {
        outBuffer.reset((uint8_t*)av_malloc(STREAM_AUDIO_OUTPUT_BUFFER_SIZE));
        if (!outBuffer) {
            FreeResampler();
            return -4;
        }
    }
    outBufferSize = STREAM_AUDIO_OUTPUT_BUFFER_SIZE;
    // Samples per channel that fit: with 16-bit stereo, 192000 / (2 * 2) = 48000.
    outBufferSamples = outBufferSize / (outBytesPerSample * outChannels);
    av_channel_layout_copy(resamplerLayout.get(), &inLayout);
    resamplerFormat = inFormat;
    resamplerRate = inRate;
    return 0;
}

int ZDStreamAudio::DeliverFrame(AVFrame* decoded) {
    // pts is rescaled from the codec time base into sample units, e.g. pts 90000 in 1/90000 at
    // 44100 Hz gives 44100; without a usable pts, rate or time base the timestamp is 0.
    int64_t timestamp = 0;
    if (decoded->pts != AV_NOPTS_VALUE && decoded->sample_rate > 0 && codecContext->time_base.num > 0 &&
        codecContext->time_base.den > 0)
        timestamp = av_rescale_q(decoded->pts, codecContext->time_base, AVRational{1, decoded->sample_rate});

    const int frameChannels = decoded->ch_layout.nb_channels;
    // Reported once per Open, before the validity check, so the delegate sees even an empty first
    // frame's values.
    if (!formatReported) {
        formatReported = 1;
        if (delegate) {
            const char* formatName = av_get_sample_fmt_name((AVSampleFormat)decoded->format);
            delegate->OnStreamFormat(this, formatName ? formatName : "", frameChannels, decoded->sample_rate,
                                     decoded->nb_samples);
        }
    }
    if (frameChannels < 1 || decoded->sample_rate < 1 || decoded->nb_samples < 1)
        return 0;

    AVLayout inLayout;
    // A frame with unspecified channel order gets the default layout for its count so the
    // comparisons below can match.
    if (decoded->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC)
        av_channel_layout_copy(inLayout.get(), &decoded->ch_layout);
    else
        av_channel_layout_default(inLayout.get(), frameChannels);

    int result = 0;
    // Pass-through when everything matches: the output format is packed, so data[0] holds all
    // channels; e.g. 352 stereo 16-bit samples give 352 * 2 * 2 = 1408 bytes.
    if (decoded->format == outSampleFormat && decoded->sample_rate == outSampleRate &&
        av_channel_layout_compare(inLayout.get(), outLayout.get()) == 0) {
        if (delegate) {
            int bytes = av_samples_get_buffer_size(nullptr, frameChannels, decoded->nb_samples,
                                                   (AVSampleFormat)decoded->format, 1);
            delegate->OnStreamData(this, decoded->data[0], bytes, timestamp);
        }
    } else {
        // Made again whenever the stream's format changes, so the resampler
        // never reads a frame as something it is not.
        result = EnsureResampler(*inLayout.get(), decoded->format, decoded->sample_rate);
        if (result == 0) {
            uint8_t* out = outBuffer.get();
            // Converts at most outBufferSamples per channel into outBuffer; the delivered size is
            // the converted count times bytes per sample times output channels, and a count of 0
            // or less delivers nothing.
            int samples = swr_convert(resampler.get(), &out, outBufferSamples, (const uint8_t**)decoded->extended_data,
                                      decoded->nb_samples);
            if (samples > 0 && delegate)
                delegate->OnStreamData(this, out, samples * outBytesPerSample * outChannels, timestamp);
        }
    }
    return result;
}

int ZDStreamAudio::Decode(const uint8_t* data, int byteCount) {
    if (!data || byteCount <= 0)
        return -1;
    if (!codecContext || !frame)
        return -2;
    AVPacket* packet = input.Fill(data, byteCount);
    if (!packet)
        return -3;
    if (avcodec_send_packet(codecContext.get(), packet) < 0)
        return -3;
    // Drains every frame the packet produced; EAGAIN or end of stream ends the loop normally.
    for (;;) {
        int ret = avcodec_receive_frame(codecContext.get(), frame.get());
        if (ret == AVERROR(EAGAIN) || ret == AVERROR_EOF)
            break;
        if (ret < 0)
            return -3;
        int result = DeliverFrame(frame.get());
        // Unreferenced after each delivery so the same frame can receive the next one; a delivery
        // error stops the loop with its code.
        av_frame_unref(frame.get());
        if (result < 0)
            return result;
    }
    return 0;
}
