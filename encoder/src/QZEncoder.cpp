#include "QZEncoder.h"

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <utility>
#include <vector>

extern "C" {
#include <libswscale/swscale.h>
}

#include "MakeAndWrite.h"
#include "MovieWriter.h"
#include "MulsrcDescription.h"
#include "PathText.h"
#include "Processors.h"
#include "SoundMaker.h"
#include "VideoSequence.h"

namespace {

constexpr uint64_t kProgressIntervalMs = 500;
// Two fitters keep ahead of the encoder on eight processors; more were
// measured to make no faster movie, only to hold more pictures.
constexpr int kMaxFitters = 2;

bool LoadDescription(const std::string& ansiPath, MulsrcDescription* out) {
    std::string text;
    return ReadWholeFile(WideFromAnsi(ansiPath), &text) && ParseMulsrcText(text, out);
}

bool HasTracks(const MulsrcGroup& g) { return g.present && g.TotalUs() > 0; }

// The AAC encoder takes the usual rates only; anything else goes to the nearest.
int AacSampleRate(int rate) {
    static const int kRates[] = {96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000};
    int best = 44100;
    for (int r : kRates)
        if (std::abs(r - rate) < std::abs(best - rate))
            best = r;
    return best;
}

}  // namespace

QZEncoder::~QZEncoder() { sws_freeContext(rgba_); }

int QZEncoder::SetOption(const char* key, const char* value) {
    if (!key || !value || started_.load())
        return QZENC_ERR_STATE;
    return options_.Apply(key, value);
}

int QZEncoder::SetCallback(IQZEnc2_CB* callback) {
    if (started_.load())
        return QZENC_ERR_STATE;
    callback_ = callback;
    return 0;
}

int QZEncoder::Stop() {
    stop_.Raise();
    pictures_.Wake();
    sound_.Wake();
    return 0;
}

void QZEncoder::Emit(int type, void* data) {
    if (callback_)
        callback_->OnEvent(type, data);
}

// The state of one encode, from its opening to its end. OpenStage sets it
// up on Run's thread; then the pictures' side (VideoStep, on a making
// thread when overlapped) alone uses the video sequence and madeFrame, the
// sound's side (on another) alone the sound maker, the writing side
// (WriteStep, VideoIsNext, FinishStage, on Run's thread) alone the writer
// and the "written" fields; the other fields are only read. FinishStage
// comes after the making sides have ended.
struct QZEncoder::Job {
    bool overlapped = false;  // the sides on threads of their own
    MulsrcDescription main, mic;
    MovieVideoSettings vs;
    int sampleRate = 44100, channels = 2;
    // The movie is made under a temporary name beside the output and renamed
    // at the end, so a failed run never touches a file already at the path.
    std::wstring outPath, partPath;
    int64_t frames = 0, samples = 0, totalUs = 0;

    // Made: the pictures' source and the next picture to make; the sound.
    std::unique_ptr<VideoSequence> video;
    int64_t madeFrame = 0;
    std::unique_ptr<SoundMaker> sound;

    // Written: the movie, the next picture and sample to write, and the
    // sound encoder's last packets, written at the end.
    std::unique_ptr<MovieWriter> writer;
    int64_t frame = 0, sample = 0;
    PacketList soundTail;
    uint64_t lastPicture = 0, lastProgress = 0;
};

int QZEncoder::Run() {
    if (started_.exchange(true))
        return QZENC_ERR_STATE;
    return Encode();
}

void QZEncoder::SendPicture(const AVFrame* picture, int64_t index) {
    int w = picture->width, h = picture->height;
    rgba_ = sws_getCachedContext(rgba_, w, h, AVPixelFormat(picture->format), w, h, AV_PIX_FMT_RGBA, SWS_BILINEAR,
                                 nullptr, nullptr, nullptr);
    if (!rgba_)
        return;
    rgbaPixels_.resize(size_t(w) * h * 4);
    uint8_t* dst[4] = {rgbaPixels_.data(), nullptr, nullptr, nullptr};
    int dstStride[4] = {w * 4, 0, 0, 0};
    // A picture the scaler could not convert is not sent.
    if (sws_scale(rgba_, picture->data, picture->linesize, 0, h, dst, dstStride) != h)
        return;
    EncoderVideoPicture record = {};
    record.width = w;
    record.height = h;
    record.bitsPerPixel = 32;
    record.pictureNumber = uint32_t(index);
    record.timeMs = uint32_t(index * 1000 / VideoSequence::kFps);
    record.pixels = rgbaPixels_.data();
    record.length = uint32_t(rgbaPixels_.size());
    Emit(ENC_EVENT_VIDEO_PICTURE, &record);
}

void QZEncoder::EmitProgress(const Job& job, int64_t percent, int64_t timeUs) {
    EncoderProgressInfo info = {};
    info.percent = percent;
    info.timeUs = uint64_t(timeUs);
    info.bytesWritten = uint64_t(job.writer->BytesWritten());
    info.frames = job.writer->FramesWritten();
    Emit(ENC_EVENT_PROGRESS, &info);
}

int QZEncoder::Fail(Job& job, int code) {
    job.writer.reset();
    if (!job.partPath.empty())
        DeleteFileW(job.partPath.c_str());
    return stop_.Raised() ? QZENC_ERR_STOPPED : code;
}

int QZEncoder::OpenStage(Job& job) {
    if (options_.inputs.empty() || options_.inputs[0].empty() || options_.output.empty())
        return QZENC_ERR_STATE;
    if (!LoadDescription(options_.inputs[0], &job.main))
        return QZENC_ERR_DESCRIPTION;
    if (options_.inputs.size() > 1 && !options_.inputs[1].empty() && !LoadDescription(options_.inputs[1], &job.mic))
        return QZENC_ERR_DESCRIPTION;
    bool hasVideo = HasTracks(job.main.video);
    bool hasMainAudio = HasTracks(job.main.audio);
    // The microphone is heard when it is merged in, or when it is the only sound.
    bool hasMic = HasTracks(job.mic.audio) && (options_.mergeAudio || !hasMainAudio);
    if (!hasVideo && !hasMainAudio && !hasMic)
        return QZENC_ERR_DESCRIPTION;

    MovieVideoSettings& vs = job.vs;
    vs.width = options_.width > 0 ? options_.width : job.main.video.width & ~1;
    vs.height = options_.height > 0 ? options_.height : job.main.video.height & ~1;
    vs.preset = options_.preset;
    vs.profile = options_.profile;
    vs.crf = options_.crf;
    vs.level = options_.level;
    vs.threads = options_.threads;
    if (hasVideo && (vs.width < 2 || vs.height < 2))
        return QZENC_ERR_DESCRIPTION;
    job.sampleRate = AacSampleRate(hasMainAudio ? job.main.audio.sampleRate : job.mic.audio.sampleRate);
    job.channels = options_.audioChannels;

    if (hasVideo) {
        // Overlapped, a few threads fit the pictures (scaling is the slowest
        // part of making them): enough to keep ahead of the encoder, as many
        // as leave it the other processors.
        int fitters = job.overlapped ? std::clamp(ProcessorCount() / 2, 1, kMaxFitters) : 0;
        job.video = std::make_unique<VideoSequence>(job.main.video, vs.width, vs.height, fitters, &cancel_);
        if (!job.video->Init())
            return QZENC_ERR_ENCODE;
    }
    if (hasMainAudio || hasMic) {
        job.sound = std::make_unique<SoundMaker>(job.sampleRate, job.channels, &cancel_);
        if (!job.sound->Open(hasMainAudio ? &job.main.audio : nullptr, hasMic ? &job.mic.audio : nullptr,
                             MovieWriter::GlobalHeaders()))
            return QZENC_ERR_ENCODE;
    }

    job.outPath = WideFromAnsi(options_.output);
    job.partPath = job.outPath + L".qzpart";
    job.writer = std::make_unique<MovieWriter>();
    if (!job.writer->Open(Utf8FromWide(job.partPath), hasVideo ? &vs : nullptr,
                          job.sound ? job.sound->Encoder() : nullptr, &stop_))
        return Fail(job, QZENC_ERR_OUTPUT);
    Emit(ENC_EVENT_OPEN, nullptr);

    job.frames = job.video ? job.video->FrameCount() : 0;
    job.samples = job.sound ? job.sound->SampleCount() : 0;
    job.totalUs = std::max(job.frames * 1000000 / VideoSequence::kFps, job.samples * 1000000 / job.sampleRate);
    return 0;
}

int QZEncoder::VideoStep(Job& job, MoviePiece* piece) {
    if (job.madeFrame >= job.frames)
        return kNoMorePieces;
    const AVFrame* picture = job.video->Picture(job.madeFrame);
    // The sequence gives no picture when stopped or out of memory.
    if (!picture)
        return cancel_.Raised() ? QZENC_ERR_STOPPED : QZENC_ERR_ENCODE;
    // A reference of its own: the sequence reuses its frames, not their pictures.
    piece->picture.reset(av_frame_alloc());
    if (!piece->picture || av_frame_ref(piece->picture.get(), picture) < 0)
        return QZENC_ERR_ENCODE;
    piece->index = job.madeFrame++;
    return 0;
}

bool QZEncoder::VideoIsNext(const Job& job) {
    // Whichever stream is behind in movie time goes next, the pictures on a tie.
    return job.frame < job.frames &&
           (job.sample >= job.samples || job.frame * job.sampleRate <= job.sample * VideoSequence::kFps);
}

int QZEncoder::WriteStep(Job& job, MoviePiece& piece) {
    if (piece.Video()) {
        if (!job.writer->WriteVideo(piece.picture.get(), piece.index))
            return QZENC_ERR_ENCODE;
        uint64_t now = GetTickCount64();
        if (options_.pictureEvents &&
            (piece.index == 0 || now - job.lastPicture >= uint64_t(options_.pictureIntervalMs))) {
            job.lastPicture = now;
            SendPicture(piece.picture.get(), piece.index);
        }
        job.frame = piece.index + 1;
    } else {
        if (!job.writer->WriteAudio(piece.sound))
            return QZENC_ERR_ENCODE;
        job.sample += piece.samples;
        for (PacketPtr& pkt : piece.drained)
            job.soundTail.push_back(std::move(pkt));
    }
    uint64_t now = GetTickCount64();
    if (now - job.lastProgress >= kProgressIntervalMs) {
        job.lastProgress = now;
        int64_t timeUs = std::max(job.frame * 1000000 / VideoSequence::kFps, job.sample * 1000000 / job.sampleRate);
        EmitProgress(job, job.totalUs > 0 ? timeUs * 100 / job.totalUs : 0, timeUs);
    }
    return 0;
}

int QZEncoder::FinishStage(Job& job) {
    if (!job.writer->Finish(job.soundTail))
        return Fail(job, QZENC_ERR_ENCODE);
    EncoderProgressInfo info = {};
    info.percent = 100;
    info.timeUs = uint64_t(job.totalUs);
    info.bytesWritten = uint64_t(job.writer->BytesWritten());
    info.frames = job.writer->FramesWritten();
    job.writer.reset();
    if (stop_.Raised())
        return Fail(job, QZENC_ERR_STOPPED);
    if (!MoveFileExW(job.partPath.c_str(), job.outPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return Fail(job, QZENC_ERR_OUTPUT);
    Emit(ENC_EVENT_PROGRESS, &info);
    Emit(ENC_EVENT_END, nullptr);
    return 0;
}

int QZEncoder::Encode() {
    if (stop_.Raised())
        return QZENC_ERR_STOPPED;
    Emit(ENC_EVENT_INIT, nullptr);
    Job job;
    // Memory that runs out anywhere fails the run as any failure does (the
    // partial file removed); nothing is thrown through the interface.
    try {
        return EncodeJob(job);
    } catch (const std::bad_alloc&) {
        return Fail(job, QZENC_ERR_MEMORY);
    }
}

int QZEncoder::EncodeJob(Job& job) {
    // One processor gains nothing from more threads; "qzpipeline" decides when given.
    job.overlapped = options_.overlap >= 0 ? options_.overlap == 1 : ProcessorCount() > 1;
    if (int result = OpenStage(job))
        return result;

    Emit(ENC_EVENT_BEGIN, nullptr);
    job.lastProgress = GetTickCount64();
    std::vector<PieceSource> sources;
    int pictureSource = -1, soundSource = -1;
    if (job.video) {
        pictureSource = int(sources.size());
        sources.push_back({[this, &job](MoviePiece* piece) { return VideoStep(job, piece); }, &pictures_});
    }
    if (job.sound) {
        soundSource = int(sources.size());
        sources.push_back({[&job](MoviePiece* piece) { return job.sound->Make(piece); }, &sound_});
    }
    NextSourceFn next = [&job, pictureSource, soundSource] {
        if (VideoIsNext(job))
            return pictureSource;
        return job.sample < job.samples ? soundSource : -1;
    };
    WritePieceFn write = [this, &job](MoviePiece& piece) { return WriteStep(job, piece); };
    if (int result = MakeAndWrite(cancel_, sources, next, write, job.overlapped))
        return Fail(job, result);
    return FinishStage(job);
}
