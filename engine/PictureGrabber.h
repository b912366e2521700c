// Decodes the first video frame of a media file into one BGRA picture
// (bytes blue, green, red, alpha; rows of width * 4 bytes, top row first).
#pragma once

#include <stddef.h>
#include <stdint.h>

struct AVFrame;

class PictureGrabber {
public:
    PictureGrabber();
    ~PictureGrabber();

    PictureGrabber(const PictureGrabber&) = delete;
    PictureGrabber& operator=(const PictureGrabber&) = delete;

    // path in the system code page. 1 when a frame was decoded and converted;
    // -1 for a NULL or empty path, a file that cannot be opened, or one whose
    // packets ran out before a frame came out; -2 when the stream information
    // cannot be found; -3 without a video stream; -4 when the decoder cannot be
    // opened; -5 when the picture cannot be made. A new grab drops the old picture.
    int Grab(const char* path);
    // The same with a UTF-8 path.
    int GrabUtf8(const char* path);

    // The picture's bytes with their count in size; NULL and 0 without a picture.
    const uint8_t* Picture(size_t* size) const;
    int Width() const;
    int Height() const;
    // Frees the picture; nothing without one.
    void Release();

private:
    int TakePicture(const AVFrame* decoded);

    AVFrame* m_picture = nullptr;
};
