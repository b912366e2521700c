#include "QZEncoder.h"

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <memory>

extern "C" {
#include <libswscale/swscale.h>
}

#include "AudioSequence.h"
#include "MakeAndWrite.h"
#include "MovieWriter.h"
#include "MulsrcDescription.h"
#include "PathText.h"
#include "VideoSequence.h"

namespace {

constexpr uint64_t kProgressIntervalMs = 500;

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

// Sums b into a, kept within full scale.
void MixInto(AVFrame* a, AVFrame* b, int channels, int count) {
    for (int c = 0; c < channels; c++) {
        float* x = reinterpret_cast<float*>(a->data[c]);
        const float* y = reinterpret_cast<const float*>(b->data[c]);
        for (int i = 0; i < count; i++)
            x[i] = std::clamp(x[i] + y[i], -1.0f, 1.0f);
    }
}

AVFrame* AllocAudioFrame(int rate, int channels, int samples) {
    AVFrame* f = av_frame_alloc();
    if (!f)
        return nullptr;
    f->format = AV_SAMPLE_FMT_FLTP;
    f->sample_rate = rate;
    av_channel_layout_default(&f->ch_layout, channels);
    f->nb_samples = samples;
    if (av_frame_get_buffer(f, 0) < 0)
        av_frame_free(&f);
    return f;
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
    queue_.Wake();
    return 0;
}

void QZEncoder::Emit(int type, void* data) {
    if (callback_)
        callback_->OnEvent(type, data);
}

// The state of one encode, from its opening to its end. OpenStage sets it
// up on Run's thread; then the making side (VideoStep, AudioStep, on the
// making thread when overlapped) alone uses the sequences, the writer's AAC
// half (MovieWriter::EncodeAudio) and the "made" fields, the writing side
// (WriteStep, FinishStage, on Run's thread) alone the rest of the writer and
// the "written" fields; the other fields are only read. FinishStage comes
// after the making side has ended.
struct QZEncoder::Job {
    MulsrcDescription main, mic;
    MovieVideoSettings vs;
    MovieAudioSettings as;
    // The movie is made under a temporary name beside the output and renamed
    // at the end, so a failed run never touches a file already at the path.
    std::wstring outPath, partPath;
    int64_t frames = 0, samples = 0, totalUs = 0;
    int frameSize = 0;

    // Made: the sources, and the next picture and sample to make.
    std::unique_ptr<VideoSequence> video;
    std::unique_ptr<AudioSequence> audio, micAudio;
    AVFrame* micSound = nullptr;
    int64_t madeFrame = 0, madeSample = 0;

    // Written: the movie, and the next picture and sample to write.
    std::unique_ptr<MovieWriter> writer;
    int64_t frame = 0, sample = 0;
    uint64_t lastPicture = 0, lastProgress = 0;

    ~Job() { av_frame_free(&micSound); }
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
    MovieAudioSettings& as = job.as;
    as.sampleRate = AacSampleRate(hasMainAudio ? job.main.audio.sampleRate : job.mic.audio.sampleRate);
    as.channels = options_.audioChannels;

    if (hasVideo) {
        job.video = std::make_unique<VideoSequence>(job.main.video, vs.width, vs.height, &cancel_);
        if (!job.video->Init())
            return QZENC_ERR_ENCODE;
    }
    if (hasMainAudio) {
        job.audio = std::make_unique<AudioSequence>(job.main.audio, as.sampleRate, as.channels, &cancel_);
        if (!job.audio->Init())
            return QZENC_ERR_ENCODE;
    }
    if (hasMic) {
        job.micAudio = std::make_unique<AudioSequence>(job.mic.audio, as.sampleRate, as.channels, &cancel_);
        if (!job.micAudio->Init())
            return QZENC_ERR_ENCODE;
    }
    bool hasAudio = job.audio || job.micAudio;

    job.outPath = WideFromAnsi(options_.output);
    job.partPath = job.outPath + L".qzpart";
    job.writer = std::make_unique<MovieWriter>();
    if (!job.writer->Open(Utf8FromWide(job.partPath), hasVideo ? &vs : nullptr, hasAudio ? &as : nullptr, &stop_))
        return Fail(job, QZENC_ERR_OUTPUT);
    Emit(ENC_EVENT_OPEN, nullptr);

    job.frames = job.video ? job.video->FrameCount() : 0;
    job.samples = std::max(job.audio ? job.audio->SampleCount() : 0, job.micAudio ? job.micAudio->SampleCount() : 0);
    job.totalUs = std::max(job.frames * 1000000 / VideoSequence::kFps, job.samples * 1000000 / as.sampleRate);
    job.frameSize = job.writer->AudioFrameSize();
    if (job.micAudio) {
        job.micSound = AllocAudioFrame(as.sampleRate, as.channels, job.frameSize);
        if (!job.micSound)
            return Fail(job, QZENC_ERR_ENCODE);
    }
    return 0;
}

int QZEncoder::MakePiece(Job& job, MoviePiece* piece) {
    if (job.madeFrame >= job.frames && job.madeSample >= job.samples)
        return kNoMorePieces;
    // Whichever stream is behind in movie time goes next.
    bool videoNext =
        job.madeFrame < job.frames &&
        (job.madeSample >= job.samples || job.madeFrame * job.as.sampleRate <= job.madeSample * VideoSequence::kFps);
    return videoNext ? VideoStep(job, piece) : AudioStep(job, piece);
}

int QZEncoder::VideoStep(Job& job, MoviePiece* piece) {
    const AVFrame* picture = job.video->Picture(job.madeFrame);
    // The sequence gives no picture only when stopped.
    if (!picture)
        return QZENC_ERR_STOPPED;
    // A reference of its own: the sequence reuses its frames, not their pictures.
    piece->picture.reset(av_frame_alloc());
    if (!piece->picture || av_frame_ref(piece->picture.get(), picture) < 0)
        return QZENC_ERR_ENCODE;
    piece->index = job.madeFrame++;
    return 0;
}

int QZEncoder::AudioStep(Job& job, MoviePiece* piece) {
    int n = int(std::min<int64_t>(job.frameSize, job.samples - job.madeSample));
    FramePtr sound(AllocAudioFrame(job.as.sampleRate, job.as.channels, n));
    if (!sound)
        return QZENC_ERR_ENCODE;
    float* const* planes = reinterpret_cast<float* const*>(sound->data);
    bool ok = true;
    if (job.audio) {
        ok = job.audio->Read(planes, 0, n);
    } else {
        for (int c = 0; c < job.as.channels; c++)
            memset(planes[c], 0, size_t(n) * sizeof(float));
    }
    if (ok && job.micAudio) {
        ok = job.micAudio->Read(reinterpret_cast<float* const*>(job.micSound->data), 0, n);
        if (ok)
            MixInto(sound.get(), job.micSound, job.as.channels, n);
    }
    // A read gives up when stopped; otherwise it is a real failure.
    if (!ok)
        return cancel_.Raised() ? QZENC_ERR_STOPPED : QZENC_ERR_ENCODE;
    if (!job.writer->EncodeAudio(sound.get(), &piece->sound))
        return QZENC_ERR_ENCODE;
    piece->samples = n;
    job.madeSample += n;
    return 0;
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
    }
    uint64_t now = GetTickCount64();
    if (now - job.lastProgress >= kProgressIntervalMs) {
        job.lastProgress = now;
        int64_t timeUs = std::max(job.frame * 1000000 / VideoSequence::kFps, job.sample * 1000000 / job.as.sampleRate);
        EmitProgress(job, job.totalUs > 0 ? timeUs * 100 / job.totalUs : 0, timeUs);
    }
    return 0;
}

int QZEncoder::FinishStage(Job& job) {
    if (!job.writer->Finish())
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
    if (int result = OpenStage(job))
        return result;

    Emit(ENC_EVENT_BEGIN, nullptr);
    job.lastProgress = GetTickCount64();
    MakePieceFn make = [this, &job](MoviePiece* piece) { return MakePiece(job, piece); };
    WritePieceFn write = [this, &job](MoviePiece& piece) { return WriteStep(job, piece); };
    // Overlapped even on one processor: measured no slower there than one
    // thread, and a source read that waits no longer holds up the encoder.
    int result = options_.overlap ? MakeAndWriteOverlapped(queue_, cancel_, make, write)
                                  : MakeAndWriteSerial(stop_, make, write);
    if (result)
        return Fail(job, result);
    return FinishStage(job);
}
