#include "engine/PictureGrabber.h"

#include "core/TextConvert.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

PictureGrabber::PictureGrabber() = default;

PictureGrabber::~PictureGrabber() { Release(); }

void PictureGrabber::Release() {
    if (!picture)
        return;
    av_freep(&picture->data[0]);
    av_frame_free(&picture);
}

int PictureGrabber::Width() const { return picture ? picture->width : 0; }

int PictureGrabber::Height() const { return picture ? picture->height : 0; }

const uint8_t* PictureGrabber::Picture(size_t* size) const {
    if (!picture) {
        if (size)
            *size = 0;
        return nullptr;
    }
    if (size)
        *size = size_t(av_image_get_buffer_size(AV_PIX_FMT_BGRA, picture->width, picture->height, 1));
    return picture->data[0];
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
    const int w = decoded->width, h = decoded->height;
    if (w <= 0 || h <= 0 || av_image_check_size(unsigned(w), unsigned(h), 0, nullptr) < 0)
        return GRAB_NO_PICTURE;
    SwsContext* sws = sws_getContext(w, h, AVPixelFormat(decoded->format), w, h, AV_PIX_FMT_BGRA, SWS_BICUBIC, nullptr,
                                     nullptr, nullptr);
    if (!sws)
        return GRAB_NO_PICTURE;
    int status = GRAB_NO_PICTURE;
    AVFrame* converted = av_frame_alloc();
    if (converted && av_image_alloc(converted->data, converted->linesize, w, h, AV_PIX_FMT_BGRA, 1) >= 0 &&
        sws_scale(sws, decoded->data, decoded->linesize, 0, h, converted->data, converted->linesize) == h) {
        converted->format = AV_PIX_FMT_BGRA;
        converted->width = w;
        converted->height = h;
        picture = converted;
        converted = nullptr;
        status = GRAB_OK;
    }
    if (converted)
        av_freep(&converted->data[0]);
    av_frame_free(&converted);
    sws_freeContext(sws);
    return status;
}

namespace {

// The FFmpeg objects of one grab, freed together when it ends.
struct GrabContexts {
    AVFormatContext* input = nullptr;
    AVCodecContext* decoder = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;

    GrabContexts() = default;
    GrabContexts(const GrabContexts&) = delete;
    GrabContexts& operator=(const GrabContexts&) = delete;
    ~GrabContexts() {
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
        avformat_close_input(&input);
    }
};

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

// A decoder opened for the stream, or nullptr.
AVCodecContext* OpenDecoder(const AVStream* stream) {
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = codec ? avcodec_alloc_context3(codec) : nullptr;
    if (decoder &&
        (avcodec_parameters_to_context(decoder, stream->codecpar) < 0 || avcodec_open2(decoder, codec, nullptr) < 0))
        avcodec_free_context(&decoder);
    return decoder;
}

}  // namespace

int PictureGrabber::GrabUtf8(const char* path) {
    Release();
    if (!path || !*path)
        return GRAB_NO_FRAME;
    GrabContexts grab;
    if (avformat_open_input(&grab.input, path, nullptr, nullptr) < 0)
        return GRAB_NO_FRAME;
    if (avformat_find_stream_info(grab.input, nullptr) < 0)
        return GRAB_NO_STREAM_INFO;
    const int videoIndex = SelectVideoStream(grab.input);
    if (videoIndex < 0)
        return GRAB_NO_VIDEO;
    grab.decoder = OpenDecoder(grab.input->streams[videoIndex]);
    if (!grab.decoder)
        return GRAB_NO_DECODER;
    grab.packet = av_packet_alloc();
    grab.frame = av_frame_alloc();
    if (!grab.packet || !grab.frame)
        return GRAB_NO_PICTURE;
    return DecodeFirstPicture(grab.input, grab.decoder, grab.packet, grab.frame, videoIndex);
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
