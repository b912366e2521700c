// Decodes the first video frame of a media file into one BGRA picture
// (bytes blue, green, red, alpha; rows of width * 4 bytes, top row first).
#pragma once

#include <stddef.h>
#include <stdint.h>

#include "common/PackedPicture.h"
#include "core/AVRef.h"

// Results of PictureGrabber::Grab.
enum PictureGrabResult {
    GRAB_OK = 1,               // a frame was decoded and converted
    GRAB_NO_FRAME = -1,        // no path, a file that does not open, or packets ran out before a frame
    GRAB_NO_STREAM_INFO = -2,  // the stream information cannot be found
    GRAB_NO_VIDEO = -3,        // the file has no video stream
    GRAB_NO_DECODER = -4,      // the decoder cannot be opened
    GRAB_NO_PICTURE = -5,      // the picture cannot be made
};

class PictureGrabber {
public:
    PictureGrabber();
    ~PictureGrabber();

    PictureGrabber(const PictureGrabber&) = delete;
    PictureGrabber& operator=(const PictureGrabber&) = delete;

    // path in the system code page; a PictureGrabResult. A new grab drops the old picture.
    int Grab(const char* path);
    // The same with a UTF-8 path.
    int GrabUtf8(const char* path);

    // The picture's bytes with their count in size; nullptr and 0 without a picture.
    const uint8_t* Picture(size_t* size) const;
    int Width() const;
    int Height() const;
    // Frees the picture; nothing without one.
    void Release();

private:
    int TakePicture(const AVFrame* decoded);
    int DecodeFirstPicture(AVFormatContext* input, AVCodecContext* decoder, AVPacket* packet, AVFrame* frame,
                           int videoIndex);

    // The grabbed picture; freed by Release.
    PackedPicture picture;
};
