// Shared helpers of the encoder tests: a scratch folder, description texts in
// the engine's exact layout, an event recorder and a one-call export.
#pragma once

#include <windows.h>

#include <stdint.h>

#include <string>
#include <utility>
#include <vector>

#include "qzencoder2/IQZEnc2.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/ConverterOptions.h"
#include "tests/support/TestFiles.h"

namespace enctest {

// A fresh folder under the temporary folder, removed with its files; its
// files are named in UTF-8, as the encoder library takes paths.
class ScratchDir : public testfiles::ScratchFolder {
public:
    ScratchDir() : ScratchFolder(L"qzenc_test") {}
    std::string File(const std::string& name) const { return Utf8() + "\\" + name; }
};

// The fill media the build puts beside the executables.
std::string SilentFillPath();
std::string BlackFillPath();

// "HH:MM:SS.mmm" of microseconds, "0" for 0, as the description writer gives it.
std::string TimeText(int64_t us);

struct TrackLine {
    TrackLine(std::string f, int64_t start, int64_t length, std::string filter = std::string())
        : file(std::move(f)), startUs(start), lengthUs(length), vf(std::move(filter)) {}

    std::string file;
    int64_t startUs = 0;
    int64_t lengthUs = 0;
    std::string vf;  // e.g. "transpose=1"; empty for none
};

// A description document; groups are left out when they have no tracks.
std::string MulsrcText(int width, int height, const std::vector<TrackLine>& video, int sampleRate, int channels,
                       const std::vector<TrackLine>& audio);

// Records every event, with the thread it came on.
class EventLog : public IQZEnc2_CB {
public:
    struct Picture {
        int width = 0, height = 0;
        uint32_t length = 0;
        mediafixtures::Rgb centre;
    };

    int OnEvent(int type, void* data) override;

    std::vector<int> types;
    std::vector<EncoderProgressInfo> progress;
    std::vector<Picture> pictures;
    std::vector<DWORD> threads;
    // ENC_EVENT_FAILED's step and code, in order.
    std::vector<std::pair<std::string, int>> failures;
    // ENC_EVENT_DAMAGED's file and detail, in order.
    std::vector<std::pair<std::string, std::string>> damaged;
    bool Has(int type) const;
};

using OptionList = converteroptions::OptionPairs;

// The pairs the converter sends for one input and a frame size.
OptionList EngineOptions(const std::string& description, const std::string& output, int width, int height,
                         int channels = 2);

// Create, SetCallback, Open, the pairs, Run, Close, Destroy; Run's result.
int RunEncoder(const OptionList& options, EventLog* log = nullptr);

}  // namespace enctest
