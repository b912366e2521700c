// One media file opened for one kind of stream, decoded with the
// send/receive API. Packets the decoder refuses are passed over; a stream
// whose read fails ends early: the callers pad what is missing. The damage the decoder
// reports on the way is kept for the callers to tell. The file is read
// through our own reader, so that Stop also ends a read that blocks.
#pragma once

#include <stdint.h>

#include <memory>
#include <string>

#include "DamagedPiece.h"
#include "FFmpegHolders.h"

class InputFile;
class StopSignal;

class MediaInput {
public:
    MediaInput();
    MediaInput(const MediaInput&) = delete;
    MediaInput& operator=(const MediaInput&) = delete;
    ~MediaInput();

    // Opens the best stream of the type and seeks to just before startUs
    // (microseconds from the stream's first timestamp). false when the file
    // cannot be opened or has no decodable stream of that type.
    bool Open(const std::string& utf8Path, AVMediaType type, int64_t startUs, StopSignal* stop);

    // Decodes the next frame into frame (which is unreferenced first); false
    // at the end of the stream, on a fatal error or when stopped.
    bool Decode(AVFrame* frame);

    // A frame's time in microseconds from the stream's first timestamp.
    int64_t FrameTimeUs(const AVFrame* frame) const;
    // One tick of the stream's time base in microseconds, rounded up: how far
    // a frame's time may lie from its exact time.
    int64_t TickUs() const;

    // What is wrong with the file's stream, FFmpeg's or the system's text of
    // the first damage found: set when Open failed on a file that is there;
    // while decoding, when the decoder reported an error or gave a damaged
    // frame (one it concealed errors in, or flagged corrupt); and when Decode
    // ended on damage (a read failed before the end of the file, or the
    // stream's packets gave no frame at all). Empty while the file reads
    // cleanly, for a file that is not there, and when stopped or out of
    // memory.
    const std::string& Damage() const { return damage_; }
    // Adds the file with its damage to the list once, as soon as it has
    // any: the callers ask after each Open and Decode.
    void TellDamage(DamagedPieces* list);

private:
    // Keeps the damage told by an FFmpeg error (not a stop or a want of
    // memory), unless there is some already; false.
    bool Damaged(int error);
    // The end of the stream, damage when it ended on a failed read or gave
    // nothing; false.
    bool Ended();

    // In the order they are made; freed the other way round, the file last.
    std::unique_ptr<InputFile> file_;
    IoContextPtr io_;  // reads file_
    InputContextPtr fmt_;
    CodecContextPtr dec_;
    PacketPtr pkt_;
    int index_ = -1;
    int64_t origin_ = 0;  // the stream's first timestamp, in its time base
    AVRational timeBase_{1, 1};
    bool drained_ = false;  // the decoder was sent its end
    int readError_ = 0;     // a read that failed before the end of the file
    int64_t packets_ = 0;   // of the stream, sent to the decoder
    int64_t frames_ = 0;    // decoded
    std::string path_;      // as Open was given it
    std::string damage_;
    bool told_ = false;  // damage_ was told
};
