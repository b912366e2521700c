/*
 * Writes the export's pieces in movie-time order and turns them into events. Begin fixes the
 * totals; NextPiece compares the next picture's time with the next sample's time, so the caller
 * knows whose queue to take from next. Write puts that piece through the MovieWriter, moves the
 * matching position on, and emits damage, preview and progress events. Finish drains the writer
 * and gives the closing progress. Begin must come first, since the counts and the rate it sets
 * drive the order and the percentages.
 */
#include "MovieOutput.h"

#include <windows.h>

#include <algorithm>
#include <utility>

#include "PieceQueue.h"

namespace {

constexpr uint64_t kProgressIntervalMs = 500;

}  // namespace

MovieOutput::MovieOutput(EmitFn emit, bool pictureEvents, int pictureIntervalMs)
    : emit_(std::move(emit)), pictureEvents_(pictureEvents), pictureIntervalMs_(pictureIntervalMs) {}

void MovieOutput::Begin(int64_t frames, int64_t samples, int sampleRate) {
    frames_ = frames;
    samples_ = samples;
    sampleRate_ = sampleRate;
    // The movie lasts as long as its longer stream: 300 pictures at 30 fps give 10,000,000 µs, and
    // 441,000 samples at 44,100 Hz also give 10,000,000 µs.
    totalUs_ = std::max(frames * 1000000 / MovieWriter::kFps, samples * 1000000 / sampleRate);
    lastProgress_ = GetTickCount64();
}

MovieOutput::Next MovieOutput::NextPiece() const {
    // Compared by cross-multiplying instead of dividing. At 44,100 Hz, picture 10 gives 441,000
    // and sample 14,700 gives 14,700 × 30 = 441,000: a tie, so the picture goes first. Once the
    // sound is all written, pictures go on alone.
    if (frame_ < frames_ && (sample_ >= samples_ || frame_ * sampleRate_ <= sample_ * MovieWriter::kFps))
        return Next::kPicture;
    return sample_ < samples_ ? Next::kSound : Next::kNothing;
}

void MovieOutput::SendPicture(const AVFrame* picture, int64_t index) {
    // A picture the scaler could not convert is not sent.
    if (!rgba_.Convert(picture, AV_PIX_FMT_RGBA, SWS_BILINEAR))
        return;
    EncoderVideoPicture record = {};
    record.width = rgba_.Width();
    record.height = rgba_.Height();
    record.bitsPerPixel = 32;
    record.pictureNumber = uint32_t(index);
    // Picture 45 at 30 fps is at 1500 ms.
    record.timeMs = uint32_t(index * 1000 / MovieWriter::kFps);
    record.pixels = rgba_.Pixels();
    record.length = uint32_t(rgba_.Size());
    emit_(ENC_EVENT_VIDEO_PICTURE, &record);
}

void MovieOutput::EmitProgress(int64_t percent, int64_t timeUs) {
    EncoderProgressInfo info = {};
    info.percent = percent;
    info.timeUs = uint64_t(timeUs);
    info.bytesWritten = uint64_t(writer_.BytesWritten());
    info.frames = writer_.FramesWritten();
    emit_(ENC_EVENT_PROGRESS, &info);
}

int MovieOutput::Write(MoviePiece& piece) {
    // Damage found while the piece was made is told before the piece is written, even when the
    // write then fails.
    for (const DamagedPiece& damaged : piece.damaged) {
        EncoderDamageInfo info = {damaged.file.c_str(), damaged.detail.c_str()};
        emit_(ENC_EVENT_DAMAGED, &info);
    }
    if (piece.Video()) {
        if (int result = writer_.WriteVideo(piece.picture.get(), piece.index))
            return result;
        uint64_t now = GetTickCount64();
        // When preview events are on, the first picture is always sent. Later pictures are sent
        // only once the interval has passed since the last one sent.
        if (pictureEvents_ && (piece.index == 0 || now - lastPicture_ >= uint64_t(pictureIntervalMs_))) {
            lastPicture_ = now;
            SendPicture(piece.picture.get(), piece.index);
        }
        // Set from the piece's number rather than counted up, so the position follows whatever
        // number the piece carries.
        frame_ = piece.index + 1;
    } else {
        if (int result = writer_.WriteAudio(piece.sound))
            return result;
        sample_ += piece.samples;
        // The packets the sound encoder gave when it was drained are held here and written by
        // Finish.
        for (PacketPtr& pkt : piece.drained)
            soundTail_.push_back(std::move(pkt));
    }
    uint64_t now = GetTickCount64();
    // Progress is told at most every 500 ms; 4 s written of a 10 s movie gives 40 percent.
    if (now - lastProgress_ >= kProgressIntervalMs) {
        lastProgress_ = now;
        int64_t timeUs = std::max(frame_ * 1000000 / MovieWriter::kFps, sample_ * 1000000 / sampleRate_);
        EmitProgress(totalUs_ > 0 ? timeUs * 100 / totalUs_ : 0, timeUs);
    }
    return 0;
}

int MovieOutput::Finish(EncoderProgressInfo* last) {
    if (int result = writer_.Finish(soundTail_))
        return result;
    *last = {};
    last->percent = 100;
    last->timeUs = uint64_t(totalUs_);
    last->bytesWritten = uint64_t(writer_.BytesWritten());
    last->frames = writer_.FramesWritten();
    return 0;
}
