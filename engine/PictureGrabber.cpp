#include "engine/PictureGrabber.h"

#include "core/TextConvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswscale/swscale.h>
}

PictureGrabber::PictureGrabber() = default;

PictureGrabber::~PictureGrabber() { Release(); }

void PictureGrabber::Release() { picture.Release(); }

int PictureGrabber::Width() const { return picture.Width(); }

int PictureGrabber::Height() const { return picture.Height(); }

const uint8_t* PictureGrabber::Picture(size_t* size) const {
    if (size)
        *size = picture.Size();
    return picture.Pixels();
}

int PictureGrabber::Grab(const char* path) {
    if (!path || !*path) {
        Release();
        return GRAB_NO_FRAME;
    }
    // FFmpeg takes UTF-8 file names.
    const std::string utf8 = AnsiToUtf8(path);
    return GrabUtf8(utf8.c_str());
}

// Converts the decoded frame at its own size and format into a packed BGRA picture.
int PictureGrabber::TakePicture(const AVFrame* decoded) {
    return picture.Convert(decoded, AV_PIX_FMT_BGRA, SWS_BICUBIC) ? GRAB_OK : GRAB_NO_PICTURE;
}

namespace {

// The index of the first video stream, or -1. Only that stream is read: the
// demuxer drops every other one.
int SelectVideoStream(AVFormatContext* input) {
    int videoIndex = -1;
    for (unsigned i = 0; i < input->nb_streams; i++) {
        input->streams[i]->discard = AVDISCARD_ALL;
        if (videoIndex < 0 && input->streams[i]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            videoIndex = int(i);
    }
    if (videoIndex >= 0)
        input->streams[videoIndex]->discard = AVDISCARD_DEFAULT;
    return videoIndex;
}

// A decoder opened for the stream, or none.
AVRef<AVCodecContext> OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVRef<AVCodecContext> decoder(codec ? avcodec_alloc_context3(codec) : nullptr);
    if (decoder && (avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
                    avcodec_open2(decoder.get(), codec, nullptr) < 0))
        decoder.reset();
    return decoder;
}

}  // namespace

int PictureGrabber::GrabUtf8(const char* path) {
    Release();
    if (!path || !*path)
        return GRAB_NO_FRAME;
    // Freed in the reverse order of their making: frame, packet, decoder, input.
    AVFormatContext* opened = nullptr;
    if (avformat_open_input(&opened, path, nullptr, nullptr) < 0)
        return GRAB_NO_FRAME;
    const AVInputRef input(opened);
    if (avformat_find_stream_info(input.get(), nullptr) < 0)
        return GRAB_NO_STREAM_INFO;
    const int videoIndex = SelectVideoStream(input.get());
    if (videoIndex < 0)
        return GRAB_NO_VIDEO;
    const AVRef<AVCodecContext> decoder = OpenDecoder(input->streams[videoIndex]);
    if (!decoder)
        return GRAB_NO_DECODER;
    const AVRef<AVPacket> packet(av_packet_alloc());
    const AVRef<AVFrame> frame(av_frame_alloc());
    if (!packet || !frame)
        return GRAB_NO_PICTURE;
    return DecodeFirstPicture(input.get(), decoder.get(), packet.get(), frame.get(), videoIndex);
}

// Feeds packets until the first frame comes out; at the end of the file
// drains the decoder, which may still hold frames back.
int PictureGrabber::DecodeFirstPicture(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet,
                                       AVFrame* frame, int videoIndex) {
    int status = GRAB_NO_FRAME;
    bool draining = false;
    int drainErrors = 0;
    while (status == GRAB_NO_FRAME) {
        if (!draining) {
            if (av_read_frame(input, packet) < 0) {
                if (avcodec_send_packet(decoder, nullptr) < 0)
                    break;
                draining = true;
            } else {
                const bool ours = packet->stream_index == videoIndex;
                // A packet the decoder refuses (damaged data) is passed over.
                if (ours)
                    avcodec_send_packet(decoder, packet);
                av_packet_unref(packet);
                if (!ours)
                    continue;
            }
        }
        const int rc = avcodec_receive_frame(decoder, frame);
        if (rc == 0) {
            status = TakePicture(frame);
            av_frame_unref(frame);
        } else if (draining && (rc == AVERROR_EOF || rc == AVERROR(EAGAIN) || ++drainErrors > 64)) {
            break;
        }
        // Any other result while reading: this packet gave no frame yet; read on.
    }
    return status;
}
