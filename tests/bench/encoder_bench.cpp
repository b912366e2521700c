// encoder_bench: export timing of qzencoder2.dll on made-up recordings.
//
//   encoder_bench make <folder> [seconds] [WxH ...]
//       writes <folder>\video-WxH.mov (H.264, moving noise, 30 fps) for each
//       size given (default 1280x720) and <folder>\audio.m4a (AAC stereo
//       44.1 kHz tone), each of that many seconds (default 60)
//   encoder_bench export <folder> <source WxH> [repeats] [WxH] [serial|overlapped]
//       exports a project that plays video-<source WxH>.mov and audio.m4a
//       `repeats` times back to back (default 1) at WxH (default 1280x720)
//       with the converter's options to <folder>\export.mp4 (one thread or
//       overlapped when asked, else the library's choice), then prints
//       "result=<n> seconds=<wall> peak_working_set_mb=<n> peak_private_mb=<n>
//       movie_seconds=<n>"
//   encoder_bench x264 <pictures file> <WxH>
//       encodes the raw yuv420p pictures of the file (made beforehand, for
//       instance by ffmpeg from the same source with the same fit) with our
//       libx264 and the converter's video options, packets thrown away: the
//       encoder alone (and a read of each picture), the limit of an export.
//       Prints "result=<n> seconds=<wall> pictures=<n> packets=<n>
//       peak_working_set_mb=<n>"
//   encoder_bench stop <folder> <source WxH>
//       starts the export of that recording played ten times, calls Stop two
//       seconds after the encode began, then prints
//       "result=<n> stop_latency_ms=<time from Stop until Run returned>"
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/buffer.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
}

#include "encoder/src/FFmpegHolders.h"
#include "encoder/src/H264Level.h"
#include "qzencoder2/IQZEnc2.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/support/ConverterOptions.h"
#include "tests/support/TestFiles.h"

namespace {

constexpr int kFps = 30;

std::string TimeText(int64_t us) {
    uint64_t ms = uint64_t(us) / 1000;
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(ms / 3600000 % 24), int(ms / 60000 % 60), int(ms / 1000 % 60),
             int(ms % 1000));
    return buf;
}

bool ParseSize(const char* text, int* w, int* h) { return sscanf(text, "%dx%d", w, h) == 2 && *w > 0 && *h > 0; }

std::string VideoName(const std::string& folder, const std::string& size) {
    return folder + "\\video-" + size + ".mov";
}

int Make(const std::string& folder, double seconds, int sizes, char** size) {
    for (int i = 0; i < sizes; i++) {
        int width = 0, height = 0;
        if (!ParseSize(size[i], &width, &height))
            return 2;
        std::string path = VideoName(folder, size[i]);
        if (!mediafixtures::MakeMovingVideoMov(path, width, height, seconds, mediafixtures::Rgb{40, 90, 160})) {
            fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    if (!mediafixtures::MakeToneM4a(folder + "\\audio.m4a", mediafixtures::AudioCodec::Aac, seconds, 440)) {
        fprintf(stderr, "cannot write %s\\audio.m4a\n", folder.c_str());
        return 1;
    }
    return 0;
}

struct Progress : IQZEnc2_CB {
    int OnEvent(int type, void* data) override {
        if (type == ENC_EVENT_BEGIN)
            begun = true;
        return 0;
    }
    std::atomic<bool> begun{false};
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

PROCESS_MEMORY_COUNTERS MemoryCounters() {
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    return pmc;
}

double PeakWorkingSetMb() { return MemoryCounters().PeakWorkingSetSize / 1048576.0; }

// The length of the made files, from the length the make step wrote.
double MadeSeconds(const std::string& folder) {
    double seconds = 60;
    if (FILE* f = fopen((folder + "\\seconds.txt").c_str(), "r")) {
        if (fscanf(f, "%lf", &seconds) != 1)
            seconds = 60;
        fclose(f);
    }
    return seconds;
}

// A new encoder set up with the converter's options to export the made
// recording of the source size `repeats` times back to back at width x
// height; NULL when the description cannot be written.
IQZEnc2* PrepareExport(const std::string& folder, const std::string& source, int repeats, int width, int height,
                       IQZEnc2_CB* callback, const char* pipeline = nullptr) {
    int sourceWidth = 0, sourceHeight = 0;
    if (!ParseSize(source.c_str(), &sourceWidth, &sourceHeight))
        return nullptr;
    int64_t us = int64_t(MadeSeconds(folder) * 1e6);
    std::string video, audio;
    for (int i = 0; i < repeats; i++) {
        video +=
            "\t\t<qztrack file=\"" + VideoName(folder, source) + "\" start=\"0\" end=\"" + TimeText(us) + "\" />\r\n";
        audio += "\t\t<qztrack file=\"" + folder + "\\audio.m4a\" start=\"0\" end=\"" + TimeText(us) + "\" />\r\n";
    }
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n\t<qzgroup type=\"video\" width=\"" +
        std::to_string(sourceWidth) + "\" height=\"" + std::to_string(sourceHeight) + "\" fps=\"30\" >\r\n" + video +
        "\t</qzgroup>\r\n"
        "\t<qzgroup type=\"audio\" sample_rate=\"44100\" channels=\"2\" >\r\n" +
        audio + "\t</qzgroup>\r\n</qzmulsrc>\r\n";
    std::string xmlPath = folder + "\\export.xml";
    if (!testfiles::WriteFileBytes(xmlPath, xml, CP_ACP))
        return nullptr;
    qzenc2_init();
    IQZEnc2* enc = Create_IQZEnc2();
    enc->SetCallback(callback);
    enc->Open();
    for (const auto& [key, value] :
         converteroptions::ConverterOptions({xmlPath, "", true, 2, width, height, folder + "\\export.mp4"}))
        enc->SetOption(key.c_str(), value.c_str());
    if (pipeline)
        enc->SetOption("qzpipeline", pipeline);
    return enc;
}

int Export(const std::string& folder, const std::string& source, int repeats, int width, int height,
           const char* pipeline) {
    Progress progress;
    IQZEnc2* enc = PrepareExport(folder, source, repeats, width, height, &progress, pipeline);
    if (!enc)
        return 1;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    int result = enc->Run();
    QueryPerformanceCounter(&t1);
    enc->Close();
    Destroy_IQZEnc2(enc);
    PROCESS_MEMORY_COUNTERS pmc = MemoryCounters();
    printf("result=%d seconds=%.2f peak_working_set_mb=%.1f peak_private_mb=%.1f movie_seconds=%.0f\n", result,
           Seconds(t0, t1), pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0,
           MadeSeconds(folder) * repeats);
    return result == 0 ? 0 : 1;
}

// The pictures of a raw yuv420p file, read one after the other into
// buffers that the encoder hands back once it has copied them.
class RawPictures {
public:
    RawPictures() = default;
    RawPictures(const RawPictures&) = delete;
    RawPictures& operator=(const RawPictures&) = delete;
    ~RawPictures() {
        av_buffer_pool_uninit(&pool_);
        if (file_ != INVALID_HANDLE_VALUE)
            CloseHandle(file_);
    }

    bool Open(const std::string& path, size_t pictureBytes) {
        file_ = CreateFileW(testfiles::Wide(path, CP_ACP).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
        LARGE_INTEGER size;
        if (file_ == INVALID_HANDLE_VALUE || !GetFileSizeEx(file_, &size) || size.QuadPart < int64_t(pictureBytes))
            return false;
        count_ = int64_t(size.QuadPart / int64_t(pictureBytes));
        bytes_ = pictureBytes;
        pool_ = av_buffer_pool_init(bytes_, nullptr);
        return pool_ != nullptr;
    }

    int64_t Count() const { return count_; }
    // The next picture's bytes in a buffer of the pool; NULL when it cannot be read.
    AVBufferRef* Next() {
        AVBufferRef* buffer = av_buffer_pool_get(pool_);
        DWORD got = 0;
        if (buffer && (!ReadFile(file_, buffer->data, DWORD(bytes_), &got, nullptr) || got != bytes_))
            av_buffer_unref(&buffer);
        return buffer;
    }

private:
    HANDLE file_ = INVALID_HANDLE_VALUE;
    AVBufferPool* pool_ = nullptr;
    int64_t count_ = 0;
    size_t bytes_ = 0;
};


int X264Alone(const std::string& path, int width, int height) {
    RawPictures pictures;
    int pictureBytes = av_image_get_buffer_size(AV_PIX_FMT_YUV420P, width, height, 1);
    if (pictureBytes <= 0 || !pictures.Open(path, size_t(pictureBytes))) {
        fprintf(stderr, "cannot map %s\n", path.c_str());
        return 1;
    }
    // As the library's movie writer sets libx264 up for the converter's options.
    const AVCodec* codec = avcodec_find_encoder_by_name("libx264");
    CodecContextPtr enc(codec ? avcodec_alloc_context3(codec) : nullptr);
    PacketPtr pkt(av_packet_alloc());
    FramePtr frame(av_frame_alloc());
    if (!enc || !pkt || !frame)
        return 1;
    enc->width = width;
    enc->height = height;
    enc->pix_fmt = AV_PIX_FMT_YUV420P;
    enc->sample_aspect_ratio = AVRational{1, 1};
    enc->time_base = AVRational{1, kFps};
    enc->framerate = AVRational{kFps, 1};
    enc->thread_count = 0;
    enc->level = H264LevelFor(30, width, height, kFps);
    enc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    Dictionary opts;
    av_dict_set(opts.Address(), "preset", "ultrafast", 0);
    av_dict_set(opts.Address(), "profile", "baseline", 0);
    av_dict_set(opts.Address(), "crf", "20", 0);
    int result = avcodec_open2(enc.get(), codec, opts.Address());
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    int64_t packets = 0;
    for (int64_t i = 0; result >= 0 && i <= pictures.Count(); i++) {
        const AVFrame* sent = nullptr;
        if (i < pictures.Count()) {
            av_frame_unref(frame.get());
            frame->format = AV_PIX_FMT_YUV420P;
            frame->width = width;
            frame->height = height;
            frame->pts = i;
            frame->buf[0] = pictures.Next();
            if (!frame->buf[0])
                return 1;
            av_image_fill_arrays(frame->data, frame->linesize, frame->buf[0]->data, AV_PIX_FMT_YUV420P, width, height,
                                 1);
            sent = frame.get();
        }
        result = avcodec_send_frame(enc.get(), sent);
        while (result >= 0) {
            int got = avcodec_receive_packet(enc.get(), pkt.get());
            if (got == AVERROR(EAGAIN) || got == AVERROR_EOF)
                break;
            result = got;
            packets++;
            av_packet_unref(pkt.get());
        }
    }
    QueryPerformanceCounter(&t1);
    printf("result=%d seconds=%.2f pictures=%lld packets=%lld peak_working_set_mb=%.1f\n", result < 0 ? result : 0,
           Seconds(t0, t1), (long long)pictures.Count(), (long long)packets, PeakWorkingSetMb());
    return result < 0 ? 1 : 0;
}

// How long Run takes to give up after Stop in the middle of an export.
int StopLatency(const std::string& folder, const std::string& source) {
    Progress progress;
    IQZEnc2* enc = PrepareExport(folder, source, 10, 1280, 720, &progress);
    if (!enc)
        return 1;
    LARGE_INTEGER stopped = {};
    std::thread stopper([&] {
        while (!progress.begun)
            Sleep(5);
        Sleep(2000);
        QueryPerformanceCounter(&stopped);
        enc->Stop();
    });
    int result = enc->Run();
    LARGE_INTEGER returned;
    QueryPerformanceCounter(&returned);
    stopper.join();
    enc->Close();
    Destroy_IQZEnc2(enc);
    printf("result=%d stop_latency_ms=%.0f\n", result, Seconds(stopped, returned) * 1000.0);
    return result != 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    av_log_set_level(AV_LOG_ERROR);
    if (argc >= 3 && strcmp(argv[1], "make") == 0) {
        double seconds = argc >= 4 ? atof(argv[3]) : 60;
        char defaultSize[] = "1280x720";
        char* defaultSizes[] = {defaultSize};
        int r = argc >= 5 ? Make(argv[2], seconds, argc - 4, argv + 4) : Make(argv[2], seconds, 1, defaultSizes);
        if (r == 0)
            testfiles::WriteFileBytes(std::string(argv[2]) + "\\seconds.txt", std::to_string(seconds) + "\n", CP_ACP);
        return r;
    }
    if (argc >= 4 && strcmp(argv[1], "export") == 0) {
        int repeats = argc >= 5 ? atoi(argv[4]) : 1;
        int w = 1280, h = 720;
        if (argc >= 6 && !ParseSize(argv[5], &w, &h))
            return 2;
        const char* pipeline = nullptr;
        if (argc >= 7)
            pipeline = strcmp(argv[6], "serial") == 0 ? "0" : strcmp(argv[6], "overlapped") == 0 ? "1" : "";
        if (pipeline && !*pipeline)
            return 2;
        return Export(argv[2], argv[3], repeats > 0 ? repeats : 1, w, h, pipeline);
    }
    if (argc >= 4 && strcmp(argv[1], "x264") == 0) {
        int w = 0, h = 0;
        if (!ParseSize(argv[3], &w, &h))
            return 2;
        return X264Alone(argv[2], w, h);
    }
    if (argc >= 4 && strcmp(argv[1], "stop") == 0)
        return StopLatency(argv[2], argv[3]);
    fprintf(stderr,
            "usage: encoder_bench make <folder> [seconds] [WxH ...] | export <folder> <source WxH> [repeats] [WxH] "
            "[serial|overlapped] | x264 <pictures file> <WxH> | stop <folder> <source WxH>\n");
    return 2;
}
