#include "QZEncoder.h"

#include <windows.h>

#include <stdlib.h>

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "CanReplaceOutput.h"
#include "common/ErrorText.h"
#include "common/HeldFolder.h"
#include "MakeAndWrite.h"
#include "MovieOutput.h"
#include "MulsrcDescription.h"
#include "PartialMovie.h"
#include "common/PathText.h"
#include "PictureMaker.h"
#include "Processors.h"
#include "SoundMaker.h"

namespace {

// Two fitters keep the pictures held within a dozen of the one-thread
// path's. Each more holds its decoded picture and its fit: four make big
// pictures scaled down about a tenth faster on eight processors, but hold
// more than twice the memory beyond the one-thread path.
constexpr int kMaxFitters = 2;
// The fewest processors on which a pool fits the pictures.
constexpr int kPoolProcessors = 4;

// false for a description that cannot be read (*why: the system's text) or used.
bool LoadDescription(const std::string& ansiPath, MulsrcDescription* out, std::string* why) {
    std::string text;
    if (!ReadWholeFile(WideFromAnsi(ansiPath), &text)) {
        *why = SystemErrorText(GetLastError());
        return false;
    }
    return ParseMulsrcText(text, out);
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
// up on Run's thread; then each side is one object, used by one thread:
// the pictures' side and the sound's (each on a making thread of its own
// when overlapped) hand their pieces over through their queues to the
// writing side, on Run's thread; the other fields are only read.
// FinishStage comes after the making sides have ended.
struct QZEncoder::Job {
    bool overlapped = false;  // the making sides on threads of their own
    MulsrcDescription main, mic;
    MovieVideoSettings vs;
    int sampleRate = 44100, channels = 2;
    std::wstring outPath;
    // The movie is made under a name of its own beside the output and
    // renamed at the end, so a failed run never touches a file already at
    // the path, nor one at the names it may take.
    PartialMovie part;
    // The output's folder, held so that a failed run removes its partial
    // file even after the folder was moved.
    HeldFolder folder;

    std::unique_ptr<PictureMaker> pictures;  // sources and fitters
    std::unique_ptr<SoundMaker> sound;       // sources and the sound's encoder
    std::unique_ptr<MovieOutput> output;     // x264 and the muxer

    // What failed, as the side or stage that failed kept it (set by Fail on
    // Run's thread).
    RunFailure failure;
};

int QZEncoder::Run() {
    if (started_.exchange(true))
        return QZENC_ERR_STATE;
    return Encode();
}

int QZEncoder::Fail(Job& job, const RunFailure& failure) {
    // Kept first: the failure may be the output's own, which goes now.
    int code = job.failure.Set(failure.step, failure.code, failure.detail);
    job.output.reset();
    job.part.Remove(job.folder);
    job.folder.Release();
    return stop_.Raised() ? QZENC_ERR_STOPPED : code;
}

int QZEncoder::Fail(Job& job, int code, const char* step, std::string detail) {
    RunFailure failure;
    failure.Set(step, code, std::move(detail));
    return Fail(job, failure);
}

int QZEncoder::OpenStage(Job& job) {
    if (options_.inputs.empty() || options_.inputs[0].empty() || options_.output.empty())
        return Fail(job, QZENC_ERR_STATE, "options");
    // What stands at the output path is only replaced at the end; one that
    // cannot be fails the run now, before any input is read, and is left as
    // it is.
    job.outPath = WideFromAnsi(options_.output);
    std::string why;
    if (!CanReplaceOutput(job.outPath, &why))
        return Fail(job, QZENC_ERR_OUTPUT, "output", why);
    job.folder.HoldFolderOf(job.outPath);
    if (!LoadDescription(options_.inputs[0], &job.main, &why))
        return Fail(job, QZENC_ERR_DESCRIPTION, "description", why);
    if (options_.inputs.size() > 1 && !options_.inputs[1].empty() &&
        !LoadDescription(options_.inputs[1], &job.mic, &why))
        return Fail(job, QZENC_ERR_DESCRIPTION, "microphone description", why);
    bool hasVideo = HasTracks(job.main.video);
    bool hasMainAudio = HasTracks(job.main.audio);
    // The microphone is heard when it is merged in, or when it is the only sound.
    bool hasMic = HasTracks(job.mic.audio) && (options_.mergeAudio || !hasMainAudio);
    if (!hasVideo && !hasMainAudio && !hasMic)
        return Fail(job, QZENC_ERR_DESCRIPTION, "description");

    MovieVideoSettings& vs = job.vs;
    vs = options_.video;
    if (vs.width <= 0)
        vs.width = job.main.video.width & ~1;
    if (vs.height <= 0)
        vs.height = job.main.video.height & ~1;
    if (hasVideo && (vs.width < 2 || vs.height < 2))
        return Fail(job, QZENC_ERR_DESCRIPTION, "description");
    job.sampleRate = AacSampleRate(hasMainAudio ? job.main.audio.sampleRate : job.mic.audio.sampleRate);
    job.channels = options_.audioChannels;

    if (hasVideo) {
        // Overlapped, threads of their own fit the pictures (scaling is the
        // slowest part of making them) when there are processors to spare.
        // Below kPoolProcessors the making thread fits them itself, which was
        // measured faster there.
        int fitters = job.overlapped && ProcessorCount() >= kPoolProcessors ? kMaxFitters : 0;
        job.pictures = std::make_unique<PictureMaker>(job.main.video, vs.width, vs.height, fitters, &cancel_);
        if (!job.pictures->Init())
            return Fail(job, QZENC_ERR_MEMORY, "picture sources");
    }
    MovieSoundStream soundStream;
    if (hasMainAudio || hasMic) {
        job.sound = std::make_unique<SoundMaker>(job.sampleRate, job.channels, &cancel_);
        if (job.sound->Open(hasMainAudio ? &job.main.audio : nullptr, hasMic ? &job.mic.audio : nullptr,
                            MovieWriter::GlobalHeaders()))
            return Fail(job, job.sound->Failure());
        if (!job.sound->Stream(&soundStream))
            return Fail(job, QZENC_ERR_MEMORY, "sound stream");
    }

    job.output = std::make_unique<MovieOutput>([this](int type, void* data) { Emit(type, data); },
                                               options_.pictureEvents, options_.pictureIntervalMs);
    if (job.output->Open(job.outPath, &job.part, hasVideo ? &vs : nullptr, job.sound ? &soundStream : nullptr, &stop_))
        return Fail(job, job.output->Failure());
    Emit(ENC_EVENT_OPEN, nullptr);
    return 0;
}

int QZEncoder::FinishStage(Job& job) {
    EncoderProgressInfo last = {};
    if (job.output->Finish(&last))
        return Fail(job, job.output->Failure());
    job.output.reset();
    if (stop_.Raised())
        return Fail(job, QZENC_ERR_STOPPED, "finishing");
    DWORD error = 0;
    if (!job.part.PutInPlace(job.outPath, &error))
        return Fail(job, QZENC_ERR_OUTPUT, "putting the movie in place", SystemErrorText(error));
    job.folder.Release();
    Emit(ENC_EVENT_PROGRESS, &last);
    Emit(ENC_EVENT_END, nullptr);
    return 0;
}

int QZEncoder::Encode() {
    if (stop_.Raised())
        return QZENC_ERR_STOPPED;
    Emit(ENC_EVENT_INIT, nullptr);
    Job job;
    int result = 0;
    // Memory that runs out anywhere fails the run as any failure does (the
    // partial file removed); nothing is thrown through the interface.
    try {
        result = EncodeJob(job);
    } catch (const std::bad_alloc&) {
        result = Fail(job, QZENC_ERR_MEMORY, "run");
    }
    // Every failure comes through Fail, which keeps the failure as it was told.
    if (result != 0 && result != QZENC_ERR_STOPPED) {
        const RunFailure& failure = job.failure;
        EncoderFailureInfo info = {failure.step, result, failure.detail.empty() ? nullptr : failure.detail.c_str()};
        Emit(ENC_EVENT_FAILED, &info);
    }
    return result;
}

int QZEncoder::EncodeJob(Job& job) {
    // One processor gains nothing from more threads; "qzpipeline" decides when given.
    job.overlapped = options_.overlap >= 0 ? options_.overlap == 1 : ProcessorCount() > 1;
    if (int result = OpenStage(job))
        return result;

    Emit(ENC_EVENT_BEGIN, nullptr);
    MovieOutput& output = *job.output;
    output.Begin(job.pictures ? job.pictures->FrameCount() : 0, job.sound ? job.sound->SampleCount() : 0,
                 job.sampleRate);
    std::vector<PieceSource> sources;
    int pictureSource = -1, soundSource = -1;
    // Each side keeps its own failure, with its step.
    if (job.pictures) {
        pictureSource = int(sources.size());
        sources.push_back({[&job](MoviePiece* piece) { return job.pictures->Make(piece); }, &pictures_,
                           &job.pictures->Failure(), "making pictures"});
    }
    if (job.sound) {
        soundSource = int(sources.size());
        sources.push_back({[&job](MoviePiece* piece) { return job.sound->Make(piece); }, &sound_, &job.sound->Failure(),
                           "making sound"});
    }
    NextSourceFn next = [&output, pictureSource, soundSource] {
        switch (output.NextPiece()) {
        case MovieOutput::Next::kPicture: return pictureSource;
        case MovieOutput::Next::kSound: return soundSource;
        default: return -1;
        }
    };
    PieceWriter writer([&output](MoviePiece& piece) { return output.Write(piece); }, &output.Failure(), "writing");
    const RunFailure* failed = nullptr;
    if (int result = MakeAndWrite(cancel_, sources, next, writer, job.overlapped, &failed))
        return failed ? Fail(job, *failed) : Fail(job, result, "writing");
    return FinishStage(job);
}
