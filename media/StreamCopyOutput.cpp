/*
 * Copies one already-encoded stream into a container without decoding it. Open, by path or by a
 * caller's AVIOContext, runs OpenWith: it builds an output context with a single stream, copies
 * the decoder's codec parameters onto it and writes the header, in that order. Write muxes each
 * packet with its microsecond timestamp taken relative to the first packet written and rescaled to
 * the stream's time base. Close writes the trailer and closes a file it opened itself. Discard
 * drops a half-opened output and deletes a file it created; a caller's pb is set to null before
 * the context is freed in both.
 */
#include "media/StreamCopyOutput.h"

#include <windows.h>

#include <limits.h>

#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "core/TextConvert.h"
#include "media/PaddedInput.h"

namespace {

// FFmpeg opens files by UTF-8 name: a path that is not valid UTF-8 is taken
// as system code page.
std::string FfmpegPath(const char* path) {
    // With MB_ERR_INVALID_CHARS the call returns 0 for invalid UTF-8, so a positive count means
    // the bytes are valid UTF-8 and the path passes unchanged.
    if (MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path, -1, nullptr, 0) > 0)
        return path;
    return AnsiToUtf8(path);
}

// The decoder's tag, unless the muxer would read it as another codec while
// it has a tag of its own for this one.
uint32_t CopiedCodecTag(const AVOutputFormat* muxer, const AVCodecContext* decoder) {
    // A muxer without a tag table takes the decoder's tag as it is.
    if (!muxer->codec_tag)
        return decoder->codec_tag;
    if (av_codec_get_id(muxer->codec_tag, decoder->codec_tag) == decoder->codec_id)
        return decoder->codec_tag;
    // When the muxer has no tag of its own for the codec, the decoder's is kept; otherwise 0
    // leaves the choice to the muxer.
    unsigned int own = 0;
    if (!av_codec_get_tag2(muxer->codec_tag, decoder->codec_id, &own))
        return decoder->codec_tag;
    return 0;
}

}  // namespace

StreamCopyOutput::~StreamCopyOutput() { Close(); }

void StreamCopyOutput::Discard(bool fileOpened) {
    if (context) {
        // The name is copied before the reset because context->url goes with the context.
        std::wstring unfinished;
        if (callerIo)
            context->pb = nullptr;  // the caller's
        else if (fileOpened && !(context->oformat->flags & AVFMT_NOFILE))
            unfinished = Utf8ToWide(context->url);
        context.reset();  // closes the file; frees the stream and its extradata
        if (!unfinished.empty())
            DeleteFileW(unfinished.c_str());
    }
    stream = nullptr;
    callerIo = false;
}

int StreamCopyOutput::Open(const char* formatName, const char* path, const AVCodecContext* decoder) {
    // Reopening first finishes and releases any output already open.
    Close();
    if (!decoder || !path || !*path)
        return -1;
    return OpenWith(formatName, FfmpegPath(path), nullptr, decoder);
}

int StreamCopyOutput::Open(const char* formatName, AVIOContext* io, const AVCodecContext* decoder) {
    Close();
    if (!decoder || !io)
        return -1;
    return OpenWith(formatName, std::string(), io, decoder);
}

int StreamCopyOutput::OpenWith(const char* formatName, const std::string& url, AVIOContext* io,
                               const AVCodecContext* decoder) {
    // Each step calls Discard itself when it fails, so a nonzero result leaves the object empty
    // and closed.
    int result = CreateStream(formatName, url, io);
    if (result == 0)
        result = CopyParameters(decoder);
    if (result == 0)
        result = WriteHeader(url, io);
    if (result != 0)
        return result;
    // The timestamp state is reset only once the header is written.
    firstTimestampSet = false;
    firstTimestamp = 0;
    written = false;
    return 0;
}

int StreamCopyOutput::CreateStream(const char* formatName, const std::string& url, AVIOContext* io) {
    AVFormatContext* made = nullptr;
    if (avformat_alloc_output_context2(&made, nullptr, formatName, io ? nullptr : url.c_str()) < 0 || !made)
        return -2;
    context.reset(made);
    stream = avformat_new_stream(context.get(), nullptr);
    if (!stream) {
        Discard(false);
        return -2;
    }
    stream->id = 0;
    return 0;
}

int StreamCopyOutput::CopyParameters(const AVCodecContext* decoder) {
    // Keeps the size plus the padding within int, and rejects a negative size.
    if (decoder->extradata_size < 0 || decoder->extradata_size > INT_MAX - AV_INPUT_BUFFER_PADDING_SIZE) {
        Discard(false);
        return STREAM_COPY_ERROR_EXTRADATA;
    }
    AVCodecParameters* par = stream->codecpar;
    if (!par) {
        Discard(false);
        return -3;
    }
    par->codec_id = decoder->codec_id;
    par->codec_type = decoder->codec_type;
    if (par->codec_tag == 0)
        par->codec_tag = CopiedCodecTag(context->oformat, decoder);
    par->bit_rate = decoder->bit_rate;
    par->field_order = decoder->field_order;
    if (decoder->extradata && decoder->extradata_size > 0) {
        par->extradata = CopyPaddedExtradata(decoder->extradata, decoder->extradata_size);
        if (!par->extradata) {
            Discard(false);
            return STREAM_COPY_ERROR_NO_MEMORY;
        }
        par->extradata_size = decoder->extradata_size;
    }
    par->bits_per_coded_sample = decoder->bits_per_coded_sample;

    if (decoder->codec_type == AVMEDIA_TYPE_AUDIO)
        return CopyAudioParameters(decoder);
    if (decoder->codec_type == AVMEDIA_TYPE_VIDEO) {
        // The stream keeps its own time base.
        par->format = decoder->pix_fmt;
        par->width = decoder->width;
        par->height = decoder->height;
        par->video_delay = decoder->has_b_frames;
        par->chroma_location = decoder->chroma_sample_location;
    }
    return 0;
}

int StreamCopyOutput::CopyAudioParameters(const AVCodecContext* decoder) {
    AVCodecParameters* par = stream->codecpar;
    // One tick per sample, as at 44100 Hz; without a rate the stream keeps its default time base.
    if (decoder->sample_rate > 0)
        stream->time_base = AVRational{1, decoder->sample_rate};
    par->bits_per_raw_sample = decoder->bits_per_raw_sample;
    if (av_channel_layout_copy(&par->ch_layout, &decoder->ch_layout) < 0) {
        Discard(false);
        return STREAM_COPY_ERROR_NO_MEMORY;
    }
    par->sample_rate = decoder->sample_rate;
    par->frame_size = decoder->frame_size;
    par->block_align = decoder->block_align;
    if ((decoder->codec_id == AV_CODEC_ID_MP3 &&
         (par->block_align == 1 || par->block_align == 576 || par->block_align == 1152)) ||
        decoder->codec_id == AV_CODEC_ID_AC3)
        par->block_align = 0;
    return 0;
}

int StreamCopyOutput::WriteHeader(const std::string& url, AVIOContext* io) {
    bool fileOpened = false;
    // Set before the header is written so that Discard and Close both know the pb belongs to the
    // caller.
    callerIo = io != nullptr;
    if (io) {
        context->pb = io;
    } else if (!(context->oformat->flags & AVFMT_NOFILE)) {
        // Formats flagged AVFMT_NOFILE write without a pb, so no file is opened for them.
        int ret = avio_open(&context->pb, url.c_str(), AVIO_FLAG_WRITE);
        if (ret < 0) {
            Discard(false);
            return ret;
        }
        // Tells Discard that a file now exists and must be deleted if the header fails.
        fileOpened = true;
    }
    int ret = avformat_write_header(context.get(), nullptr);
    if (ret < 0) {
        Discard(fileOpened);
        return ret;
    }
    return 0;
}

int StreamCopyOutput::Close() {
    int result = 0;
    if (context) {
        // With the caller's pb nothing is closed here, so a write error recorded on it is reported
        // instead.
        result = av_write_trailer(context.get());
        if (callerIo) {
            if (result >= 0 && context->pb && context->pb->error < 0)
                result = context->pb->error;
            context->pb = nullptr;  // the caller's
        } else if (!(context->oformat->flags & AVFMT_NOFILE)) {
            // Also the flush of what the trailer left buffered.
            const int closed = avio_closep(&context->pb);
            if (result >= 0 && closed < 0)
                result = closed;
        }
        context.reset();
    }
    stream = nullptr;
    callerIo = false;
    firstTimestampSet = false;
    firstTimestamp = 0;
    written = false;
    // Only a failure is passed on; any positive result becomes 0.
    return result < 0 ? result : 0;
}

int StreamCopyOutput::WritePacket(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame) {
    return Write(data, size, timestampUs, keyFrame, false);
}

int StreamCopyOutput::WritePacketAfterNewest(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame) {
    return Write(data, size, timestampUs, keyFrame, true);
}

int StreamCopyOutput::Write(const uint8_t* data, int size, int64_t timestampUs, bool keyFrame, bool afterNewest) {
    // Refuses empty packets and any write before Open or after Close.
    if (!data || size <= 0 || !context || !stream)
        return -1;
    // The first packet written sets time zero; a later packet with an earlier time gets a negative
    // timestamp.
    if (!firstTimestampSet) {
        firstTimestampSet = true;
        firstTimestamp = timestampUs;
    }
    AVRef<AVPacket> packet(av_packet_alloc());
    if (!packet)
        return -2;
    // Not reference-counted: the muxer takes its own copy of the bytes.
    packet->data = (uint8_t*)data;
    packet->size = size;
    packet->stream_index = 0;
    // At a time base of 1/44100, a packet 10000 µs after the first gives 10000 * 44100 / 1000000 =
    // 441 ticks; halves round away from zero.
    int64_t timestamp =
        av_rescale_q_rnd(timestampUs - firstTimestamp, AVRational{1, 1000000}, stream->time_base, AV_ROUND_NEAR_INF);
    // Keeps timestamps strictly increasing for WritePacketAfterNewest: after 441, a packet
    // rescaled to 440 or 441 is written at 442. This only applies once a packet has been written.
    if (afterNewest && written && timestamp <= newestTimestamp)
        timestamp = newestTimestamp + 1;
    packet->pts = packet->dts = timestamp;
    if (keyFrame)
        packet->flags |= AV_PKT_FLAG_KEY;
    if (av_interleaved_write_frame(context.get(), packet.get()) < 0)
        return -2;
    // Updated only after a successful write, so a failed packet leaves the previous newest
    // timestamp as the reference.
    written = true;
    newestTimestamp = timestamp;
    return 0;
}
