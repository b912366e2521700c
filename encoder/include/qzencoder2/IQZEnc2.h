// qzencoder2.dll: makes one MP4 movie (H.264 + AAC) from multi-source
// descriptions ("qzmulsrc" XML files), on FFmpeg and libx264.
//
// Use: Create_IQZEnc2, SetCallback, Open, SetOption pairs, Run (blocks until
// the movie is written, the run fails or Stop is called), Close,
// Destroy_IQZEnc2. Stop may be called from any other thread at any time.
//
// Option pairs (keys are FFmpeg command-line names without the dash; values
// are NUL-terminated texts in the system code page):
//   "f" "qzmulsrc"             the next "i" is a multi-source description
//   "i" <path>                 first: the main description, second: the
//                              microphone description (empty: no such input)
//   "filter_complex" "amerge"  mix the microphone audio into the main audio
//   "acodec" "libfaac"         AAC-LC audio
//   "ac" <n>                   audio channels
//   "s" "WxH"                  output frame (pictures fit and centred on black)
//   "qzvideopic_cb" "1"        send ENC_EVENT_VIDEO_PICTURE events: the first
//   "qzvideopic_cb_interval"   picture, then one every that many milliseconds
//   "c:v" "libx264", "preset", "profile:v", "level", "crf", "threads"
//   "qzpipeline" "1" or "0"    "1": the pictures are read, decoded and
//                              fitted on a thread of their own, and the sound
//                              read, mixed and encoded on another, while the
//                              pictures are encoded; "0": all on one thread.
//                              Not given: "1" when the process may use more
//                              than one processor. The movie is the same
//                              either way.
//   "" <path>                  the output file (always MP4)
// SetOption returns 0 for an accepted pair and a negative value otherwise
// (the pair is then ignored). Run returns 0 when the movie was written and
// a negative value when it failed or was stopped; the file at the output
// path is only replaced by a finished movie. Run first makes sure it can be:
// a folder, a read-only file or a file that another program holds open fails
// the run at once, before any input is read, and is left as it is.
#pragma once

#include <stddef.h>
#include <stdint.h>

#if defined(QZENC2_BUILD)
#define QZENC2_API __declspec(dllexport)
#else
#define QZENC2_API __declspec(dllimport)
#endif

// The type argument of IQZEnc2_CB::OnEvent.
enum EncoderEventType {
    ENC_EVENT_INIT = 0,           // Run started; data NULL
    ENC_EVENT_OPEN = 1,           // inputs and output are open; data NULL
    ENC_EVENT_BEGIN = 2,          // before the first picture; data NULL
    ENC_EVENT_END = 3,            // the movie is finished and in place; data NULL
    ENC_EVENT_PROGRESS = 4,       // data: EncoderProgressInfo*
    ENC_EVENT_VIDEO_PICTURE = 6,  // data: EncoderVideoPicture*
    ENC_EVENT_FAILED = 7,         // Run is about to fail (not when stopped); data: EncoderFailureInfo*
    ENC_EVENT_DAMAGED = 8,  // a piece's media are unreadable or damaged; the run goes on; data: EncoderDamageInfo*
};

// Data of ENC_EVENT_PROGRESS, valid during the call.
struct EncoderProgressInfo {
    int64_t percent;        // percent done of the longer group's duration
    uint64_t timeUs;        // movie time encoded so far, microseconds
    uint64_t bytesWritten;  // bytes of output written so far
    uint64_t reserved;      // 0
    int64_t frames;         // video frames written
};
static_assert(sizeof(EncoderProgressInfo) == 40, "EncoderProgressInfo layout");

// Data of ENC_EVENT_VIDEO_PICTURE: one output picture, valid during the call.
struct EncoderVideoPicture {
    int32_t width;           // pixels
    int32_t height;          // pixels
    uint32_t bitsPerPixel;   // always 32
    uint8_t reserved[12];    // 0
    uint32_t pictureNumber;  // index of the picture in the movie
    uint32_t timeMs;         // its movie time, milliseconds
    uint8_t* pixels;         // height rows of width pixels, top row first, no
                             // row padding; bytes R, G, B, 0xFF (red lowest)
    uint32_t length;         // bytes at pixels: width * height * 4
};
static_assert(offsetof(EncoderVideoPicture, pixels) == 32, "EncoderVideoPicture layout");

// Data of ENC_EVENT_FAILED, valid during the call: the step of the run that
// failed, the result Run returns, and the text of the error beneath it.
struct EncoderFailureInfo {
    const char* step;    // e.g. "description", "output", "making pictures", "writing"
    int32_t code;        // Run's result: -1 options, -2 description, -3 output (it cannot be
                         // replaced, written or put in place), -4 encode, -6 memory
    const char* detail;  // FFmpeg's or the system's text of the error (e.g. "No space
                         // left on device"); NULL when there is none
};

// Data of ENC_EVENT_DAMAGED, valid during the call: a piece of a description
// whose media file is there but cannot be opened, or is damaged where it is
// decoded (the decoder reports an error or a picture it had to conceal
// errors in, a read fails, or nothing decodes). The run goes on: a piece
// that cannot be opened is black or silent for its length; in a damaged one
// what cannot be decoded is silence, or the newest good picture held, and
// the rest plays at its time. Sent once per piece, before the first part of
// the movie made after the damage was found is written; a file that is not
// there is not told.
struct EncoderDamageInfo {
    const char* file;    // the piece's file as its description names it (UTF-8)
    const char* detail;  // FFmpeg's or the system's text of the error (e.g. "Invalid
                         // data found when processing input")
};

// Events of one encoder instance. Called on the thread that runs
// IQZEnc2::Run; the result is ignored.
class IQZEnc2_CB {
public:
    virtual int OnEvent(int type, void* data) = 0;

protected:
    ~IQZEnc2_CB() = default;
};

// One encoder instance, made by Create_IQZEnc2 and freed by Destroy_IQZEnc2.
class IQZEnc2 {
public:
    virtual int GetVersion() = 0;  // interface version, QZENC2_VERSION
    virtual int Open() = 0;
    virtual int SetOption(const char* key, const char* value) = 0;
    virtual int Run() = 0;  // 0: the movie was written; non-zero: failed or stopped
    virtual int Stop() = 0;
    virtual int Close() = 0;
    virtual int SetCallback(IQZEnc2_CB* callback) = 0;

protected:
    ~IQZEnc2() = default;
};

#define QZENC2_VERSION 1

extern "C" {
QZENC2_API int qzenc2_init(void);                   // idempotent and thread-safe; 0
QZENC2_API IQZEnc2* Create_IQZEnc2(void);           // never NULL
QZENC2_API void Destroy_IQZEnc2(IQZEnc2* encoder);  // NULL is harmless
}
