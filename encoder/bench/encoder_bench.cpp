// encoder_bench: export timing of qzencoder2.dll on a made-up recording.
//
//   encoder_bench make <folder> [seconds]
//       writes <folder>\video.mov (1280x720 H.264, moving noise, 30 fps) and
//       <folder>\audio.m4a (AAC stereo 44.1 kHz tone) of that many seconds
//       (default 60)
//   encoder_bench export <folder> [repeats] [WxH] [serial|overlapped]
//       exports a project that plays those two files `repeats` times back to
//       back (default 1) at WxH (default 1280x720) with the converter's
//       options to <folder>\export.mp4 (one thread or two when asked, else
//       the library's choice), then prints "result=<n> seconds=<wall>
//       peak_working_set_mb=<n> peak_private_mb=<n> movie_seconds=<n>"
//   encoder_bench stop <folder>
//       starts the same export of the recording played ten times, calls Stop
//       two seconds after the encode began, then prints
//       "result=<n> stop_latency_ms=<time from Stop until Run returned>"
#include <windows.h>

#include <psapi.h>
#include <stdio.h>
#include <stdlib.h>

#include <atomic>
#include <string>
#include <thread>

#include "qzencoder2/IQZEnc2.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/support/TestFiles.h"

namespace {

std::string TimeText(int64_t us) {
    uint64_t ms = uint64_t(us) / 1000;
    char buf[32];
    snprintf(buf, sizeof buf, "%02d:%02d:%02d.%03d", int(ms / 3600000 % 24), int(ms / 60000 % 60), int(ms / 1000 % 60),
             int(ms % 1000));
    return buf;
}

int Make(const std::string& folder, double seconds) {
    mediafixtures::VideoFixture v;
    v.width = 1280;
    v.height = 720;
    v.pattern = mediafixtures::VideoPattern::Moving;
    v.spans = {{seconds, mediafixtures::Rgb{40, 90, 160}}};
    if (!mediafixtures::MakeVideoMov(folder + "\\video.mov", v)) {
        fprintf(stderr, "cannot write %s\\video.mov\n", folder.c_str());
        return 1;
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
        if (type == ENC_EVENT_PROGRESS && data)
            lastPercent = static_cast<EncoderProgressInfo*>(data)->percent;
        return 0;
    }
    std::atomic<bool> begun{false};
    int64_t lastPercent = 0;
};

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
    LARGE_INTEGER freq;
    QueryPerformanceFrequency(&freq);
    return double(to.QuadPart - from.QuadPart) / double(freq.QuadPart);
}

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

// A new encoder set up with the converter's options to export the made files
// `repeats` times back to back at width x height; NULL when the description
// cannot be written.
IQZEnc2* PrepareExport(const std::string& folder, int repeats, int width, int height, IQZEnc2_CB* callback,
                       const char* pipeline = nullptr) {
    int64_t us = int64_t(MadeSeconds(folder) * 1e6);
    std::string video, audio;
    for (int i = 0; i < repeats; i++) {
        video += "\t\t<qztrack file=\"" + folder + "\\video.mov\" start=\"0\" end=\"" + TimeText(us) + "\" />\r\n";
        audio += "\t\t<qztrack file=\"" + folder + "\\audio.m4a\" start=\"0\" end=\"" + TimeText(us) + "\" />\r\n";
    }
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n<qzmulsrc>\r\n"
        "\t<qzgroup type=\"video\" width=\"1280\" height=\"720\" fps=\"30\" >\r\n" +
        video +
        "\t</qzgroup>\r\n"
        "\t<qzgroup type=\"audio\" sample_rate=\"44100\" channels=\"2\" >\r\n" +
        audio + "\t</qzgroup>\r\n</qzmulsrc>\r\n";
    std::string xmlPath = folder + "\\export.xml";
    if (!testfiles::WriteFileBytes(xmlPath, xml, CP_ACP))
        return nullptr;
    std::string size = std::to_string(width) + "x" + std::to_string(height);
    std::string output = folder + "\\export.mp4";
    const char* options[][2] = {
        {"f", "qzmulsrc"},
        {"i", xmlPath.c_str()},
        {"acodec", "libfaac"},
        {"ac", "2"},
        {"s", size.c_str()},
        {"qzvideopic_cb", "1"},
        {"qzvideopic_cb_interval", "500"},
        {"c:v", "libx264"},
        {"preset", "ultrafast"},
        {"profile:v", "baseline"},
        {"level", "30"},
        {"crf", "20"},
        {"threads", "0"},
        {"", output.c_str()},
    };
    qzenc2_init();
    IQZEnc2* enc = Create_IQZEnc2();
    enc->SetCallback(callback);
    enc->Open();
    for (const auto& o : options)
        enc->SetOption(o[0], o[1]);
    if (pipeline)
        enc->SetOption("qzpipeline", pipeline);
    return enc;
}

int Export(const std::string& folder, int repeats, int width, int height, const char* pipeline) {
    Progress progress;
    IQZEnc2* enc = PrepareExport(folder, repeats, width, height, &progress, pipeline);
    if (!enc)
        return 1;
    LARGE_INTEGER t0, t1;
    QueryPerformanceCounter(&t0);
    int result = enc->Run();
    QueryPerformanceCounter(&t1);
    enc->Close();
    Destroy_IQZEnc2(enc);
    PROCESS_MEMORY_COUNTERS pmc = {};
    pmc.cb = sizeof pmc;
    GetProcessMemoryInfo(GetCurrentProcess(), &pmc, sizeof pmc);
    printf("result=%d seconds=%.2f peak_working_set_mb=%.1f peak_private_mb=%.1f movie_seconds=%.0f\n", result,
           Seconds(t0, t1), pmc.PeakWorkingSetSize / 1048576.0, pmc.PeakPagefileUsage / 1048576.0,
           MadeSeconds(folder) * repeats);
    return result == 0 ? 0 : 1;
}

// How long Run takes to give up after Stop in the middle of an export.
int StopLatency(const std::string& folder) {
    Progress progress;
    IQZEnc2* enc = PrepareExport(folder, 10, 1280, 720, &progress);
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
    if (argc >= 3 && strcmp(argv[1], "make") == 0) {
        double seconds = argc >= 4 ? atof(argv[3]) : 60;
        int r = Make(argv[2], seconds);
        if (r == 0)
            testfiles::WriteFileBytes(std::string(argv[2]) + "\\seconds.txt", std::to_string(seconds) + "\n", CP_ACP);
        return r;
    }
    if (argc >= 3 && strcmp(argv[1], "export") == 0) {
        int repeats = argc >= 4 ? atoi(argv[3]) : 1;
        int w = 1280, h = 720;
        if (argc >= 5 && sscanf(argv[4], "%dx%d", &w, &h) != 2)
            return 2;
        const char* pipeline = nullptr;
        if (argc >= 6)
            pipeline = strcmp(argv[5], "serial") == 0 ? "0" : strcmp(argv[5], "overlapped") == 0 ? "1" : "";
        if (pipeline && !*pipeline)
            return 2;
        return Export(argv[2], repeats > 0 ? repeats : 1, w, h, pipeline);
    }
    if (argc >= 3 && strcmp(argv[1], "stop") == 0)
        return StopLatency(argv[2]);
    fprintf(stderr,
            "usage: encoder_bench make <folder> [seconds] | export <folder> [repeats] [WxH] [serial|overlapped] | "
            "stop <folder>\n");
    return 2;
}
