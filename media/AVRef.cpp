/*
 * Each AVFree specialization passes its object to the FFmpeg function that frees that kind.
 * Functions that take a pointer to the pointer null only the deleter's local copy, while the
 * scaler and plain blocks are freed by pointer.
 */
#include "media/AVRef.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

void AVFree<AVCodecContext>::operator()(AVCodecContext* context) const { avcodec_free_context(&context); }

void AVFree<AVFrame>::operator()(AVFrame* frame) const { av_frame_free(&frame); }

void AVFree<AVPacket>::operator()(AVPacket* packet) const { av_packet_free(&packet); }

void AVFree<SwrContext>::operator()(SwrContext* resampler) const { swr_free(&resampler); }

void AVFree<SwsContext>::operator()(SwsContext* scaler) const { sws_freeContext(scaler); }

void AVFree<uint8_t>::operator()(uint8_t* block) const { av_free(block); }
