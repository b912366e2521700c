// Writes the H.264 mirroring stream unchanged into a container file (a
// stream copy) at times in microseconds, marking access units whose first
// slice is an IDR picture as key packets. The video section records "mov"
// files with it. One caller at a time (the section holds its lock).
#pragma once

#include <stdint.h>

#include <memory>

#include "core/AVRef.h"
#include "media/HeldUnits.h"
#include "media/MirrorClock.h"
#include "media/StreamCopyOutput.h"

// The avcC record given to Open cannot be read.
#define STREAM_VIDEO_SAVE_ERROR_AVCC (-2)

class CQZH264StreamParse;
class ZDBaseBuffer;
struct AVCodecContext;
struct AVIOContext;
struct ZDStreamVideoSaveTestAccess;

class ZDStreamVideoSave {
public:
    // NULL when out of memory; Release deletes (NULL is harmless).
    static ZDStreamVideoSave* Create();
    static void Release(ZDStreamVideoSave* saver);

    ZDStreamVideoSave();
    virtual ~ZDStreamVideoSave();
    ZDStreamVideoSave(const ZDStreamVideoSave&) = delete;
    ZDStreamVideoSave& operator=(const ZDStreamVideoSave&) = delete;

    // Opens an H.264 decoder context for the size with the stream's avcC
    // record (copied) and reads the record's NAL length size: 0; -1 when no
    // decoder opens; STREAM_VIDEO_SAVE_ERROR_AVCC when the record cannot be
    // read (no key frame could be marked). On failure nothing stays open.
    int Open(int width, int height, const ZDBaseBuffer* avcC);
    // Frees the decoder, the parser and the avcC copy; 0.
    int Close();

    // As ZDStreamAudioSave::OpenOutput, for the video stream.
    int OpenOutput(const char* formatName, const char* path);
    // Writes the pictures still held (on the receiver's clock, see
    // FileClock::EndHold), then the trailer, and closes the file: 0, or
    // FFmpeg's negative code when the trailer or the close failed (the file
    // is kept); 0 when no output is open. Also forgets the mirroring clock.
    int CloseOutput();

    // 1 when the access unit's first slice NAL unit is an IDR, else 0
    // (always 0 when not open).
    int IsKeyFrame(const uint8_t* data, int size);
    // 0; -1 for no data, size <= 0 or no output; -2 when the write failed.
    int WritePacket(const uint8_t* data, int size, int64_t timestampUs);
    // Writes an access unit as its picture clock placed it (see
    // GetMirrorClock): after the held pictures the clock released, at once,
    // or held (a copy) until its place is decided; a picture placed within a
    // tick of the file's time base after the newest written one is written a
    // tick after it. 0 when written or held, else as WritePacket. CloseOutput
    // writes the pictures still held.
    int WritePlaced(const uint8_t* data, int size, const FilePlace& placed);

    // The picture clock of the video section that owns this writer.
    MirrorClock& GetMirrorClock() { return mirrorClock; }

private:
    friend struct ZDStreamVideoSaveTestAccess;
    // The same into an I/O context of the caller's (see StreamCopyOutput).
    int OpenOutput(const char* formatName, AVIOContext* io);

    // Releases a parser with CQZH264StreamParse::Release.
    struct ParserRelease {
        void operator()(CQZH264StreamParse* parser) const;
    };

    int parsed = 0;
    int width = 0;
    int height = 0;
    StreamCopyOutput output;
    int ownsExtradata = 0;
    std::unique_ptr<ZDBaseBuffer> extradataCopy;
    AVRef<AVCodecContext> codecContext;
    std::unique_ptr<CQZH264StreamParse, ParserRelease> parser;
    MirrorClock mirrorClock;
    // The pictures whose places wait, kept for this writer's file; called
    // under the section's lock like the writer itself.
    HeldUnits held;
};
