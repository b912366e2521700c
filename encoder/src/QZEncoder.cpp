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
#include "MovieWriter.h"
#include "MulsrcDescription.h"
#include "PathText.h"
#include "VideoSequence.h"

namespace {

constexpr uint64_t kProgressIntervalMs = 500;

bool LoadDescription(const std::string& ansiPath, MulsrcDescription* out) {
    std::string text;
    return ReadWholeFile(AnsiToWide(ansiPath), &text) && ParseMulsrcText(text, out);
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
    return 0;
}

void QZEncoder::Emit(int type, void* data) {
    if (callback_)
        callback_->OnEvent(type, data);
}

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
    sws_scale(rgba_, picture->data, picture->linesize, 0, h, dst, dstStride);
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

int QZEncoder::Encode() {
    if (stop_.Raised())
        return QZENC_ERR_STOPPED;
    Emit(ENC_EVENT_INIT, nullptr);
    if (options_.inputs.empty() || options_.inputs[0].empty() || options_.output.empty())
        return QZENC_ERR_STATE;

    MulsrcDescription main, mic;
    if (!LoadDescription(options_.inputs[0], &main))
        return QZENC_ERR_DESCRIPTION;
    if (options_.inputs.size() > 1 && !options_.inputs[1].empty() && !LoadDescription(options_.inputs[1], &mic))
        return QZENC_ERR_DESCRIPTION;
    bool hasVideo = HasTracks(main.video);
    bool hasMainAudio = HasTracks(main.audio);
    // The microphone is heard when it is merged in, or when it is the only sound.
    bool hasMic = HasTracks(mic.audio) && (options_.mergeAudio || !hasMainAudio);
    if (!hasVideo && !hasMainAudio && !hasMic)
        return QZENC_ERR_DESCRIPTION;

    MovieVideoSettings vs;
    vs.width = options_.width > 0 ? options_.width : main.video.width & ~1;
    vs.height = options_.height > 0 ? options_.height : main.video.height & ~1;
    vs.preset = options_.preset;
    vs.profile = options_.profile;
    vs.crf = options_.crf;
    vs.level = options_.level;
    vs.threads = options_.threads;
    if (hasVideo && (vs.width < 2 || vs.height < 2))
        return QZENC_ERR_DESCRIPTION;
    MovieAudioSettings as;
    as.sampleRate = AacSampleRate(hasMainAudio ? main.audio.sampleRate : mic.audio.sampleRate);
    as.channels = options_.audioChannels;

    std::unique_ptr<VideoSequence> video;
    if (hasVideo) {
        video = std::make_unique<VideoSequence>(main.video, vs.width, vs.height, &stop_);
        if (!video->Init())
            return QZENC_ERR_ENCODE;
    }
    std::unique_ptr<AudioSequence> audio, micAudio;
    if (hasMainAudio) {
        audio = std::make_unique<AudioSequence>(main.audio, as.sampleRate, as.channels, &stop_);
        if (!audio->Init())
            return QZENC_ERR_ENCODE;
    }
    if (hasMic) {
        micAudio = std::make_unique<AudioSequence>(mic.audio, as.sampleRate, as.channels, &stop_);
        if (!micAudio->Init())
            return QZENC_ERR_ENCODE;
    }
    bool hasAudio = audio || micAudio;

    // The movie is made under a temporary name beside the output and renamed
    // at the end, so a failed run never touches a file already at the path.
    std::wstring outPath = AnsiToWide(options_.output);
    std::wstring partPath = outPath + L".qzpart";
    auto writer = std::make_unique<MovieWriter>();
    auto fail = [&](int code) {
        writer.reset();
        DeleteFileW(partPath.c_str());
        return stop_.Raised() ? QZENC_ERR_STOPPED : code;
    };
    if (!writer->Open(WideToUtf8(partPath), hasVideo ? &vs : nullptr, hasAudio ? &as : nullptr, &stop_))
        return fail(QZENC_ERR_OUTPUT);
    Emit(ENC_EVENT_OPEN, nullptr);

    const int64_t frames = video ? video->FrameCount() : 0;
    const int64_t samples = std::max(audio ? audio->SampleCount() : 0, micAudio ? micAudio->SampleCount() : 0);
    const int64_t totalUs = std::max(frames * 1000000 / VideoSequence::kFps, samples * 1000000 / as.sampleRate);
    const int frameSize = writer->AudioFrameSize();
    AVFrame* sound = nullptr;
    AVFrame* micSound = nullptr;
    auto freeSound = [&]() {
        av_frame_free(&sound);
        av_frame_free(&micSound);
    };
    if (hasAudio) {
        sound = AllocAudioFrame(as.sampleRate, as.channels, frameSize);
        micSound = AllocAudioFrame(as.sampleRate, as.channels, frameSize);
        if (!sound || !micSound) {
            freeSound();
            return fail(QZENC_ERR_ENCODE);
        }
    }

    Emit(ENC_EVENT_BEGIN, nullptr);
    int64_t frame = 0, sample = 0;
    uint64_t lastProgress = GetTickCount64(), lastPicture = 0;
    int result = 0;
    while (frame < frames || sample < samples) {
        if (stop_.Raised()) {
            result = QZENC_ERR_STOPPED;
            break;
        }
        // Whichever stream is behind in movie time goes next.
        bool videoNext = frame < frames && (sample >= samples || frame * as.sampleRate <= sample * VideoSequence::kFps);
        if (videoNext) {
            const AVFrame* picture = video->Picture(frame);
            if (!picture) {
                result = QZENC_ERR_STOPPED;
                break;
            }
            if (!writer->WriteVideo(picture, frame)) {
                result = QZENC_ERR_ENCODE;
                break;
            }
            uint64_t now = GetTickCount64();
            if (options_.pictureEvents && (frame == 0 || now - lastPicture >= uint64_t(options_.pictureIntervalMs))) {
                lastPicture = now;
                SendPicture(picture, frame);
            }
            frame++;
        } else {
            int n = int(std::min<int64_t>(frameSize, samples - sample));
            if (av_frame_make_writable(sound) < 0) {
                result = QZENC_ERR_ENCODE;
                break;
            }
            sound->nb_samples = n;
            float* const* planes = reinterpret_cast<float* const*>(sound->data);
            bool ok = true;
            if (audio) {
                ok = audio->Read(planes, 0, n);
            } else {
                for (int c = 0; c < as.channels; c++)
                    memset(planes[c], 0, size_t(n) * sizeof(float));
            }
            if (ok && micAudio) {
                ok = micAudio->Read(reinterpret_cast<float* const*>(micSound->data), 0, n);
                if (ok)
                    MixInto(sound, micSound, as.channels, n);
            }
            if (!ok) {
                // A read gives up when stopped; otherwise it is a real failure.
                result = stop_.Raised() ? QZENC_ERR_STOPPED : QZENC_ERR_ENCODE;
                break;
            }
            if (!writer->WriteAudio(sound)) {
                result = QZENC_ERR_ENCODE;
                break;
            }
            sample += n;
        }
        uint64_t now = GetTickCount64();
        if (now - lastProgress >= kProgressIntervalMs) {
            lastProgress = now;
            EncoderProgressInfo info = {};
            info.timeUs = uint64_t(std::max(frame * 1000000 / VideoSequence::kFps, sample * 1000000 / as.sampleRate));
            info.percent = totalUs > 0 ? int64_t(info.timeUs * 100 / uint64_t(totalUs)) : 0;
            info.bytesWritten = uint64_t(writer->BytesWritten());
            info.frames = writer->FramesWritten();
            Emit(ENC_EVENT_PROGRESS, &info);
        }
    }
    freeSound();
    if (result != 0)
        return fail(result);
    if (!writer->Finish())
        return fail(QZENC_ERR_ENCODE);
    EncoderProgressInfo info = {};
    info.percent = 100;
    info.timeUs = uint64_t(totalUs);
    info.bytesWritten = uint64_t(writer->BytesWritten());
    info.frames = writer->FramesWritten();
    writer.reset();
    if (stop_.Raised())
        return fail(QZENC_ERR_STOPPED);
    if (!MoveFileExW(partPath.c_str(), outPath.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_COPY_ALLOWED))
        return fail(QZENC_ERR_OUTPUT);
    Emit(ENC_EVENT_PROGRESS, &info);
    Emit(ENC_EVENT_END, nullptr);
    return 0;
}
