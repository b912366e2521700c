// Every failed export tells on standard output, in one line, the step that
// failed, its code and the text of the error beneath: the encoder library's
// steps (through its failure event) and the engine's own. The library here is
// its test build (FaultPoint.h), which fails on purpose where nothing real can.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>

#include "engine/EncoderLibrary.h"
#include "engine/ZDConvertController.h"
#include "engine/tests/StdoutCapture.h"
#include "encoder/src/FaultPoint.h"
#include "encoder/src/QZEncoder.h"
#include "services/Localization.h"
#include "tests/mediafixtures/MediaFixtures.h"
#include "tests/support/MappedFile.h"
#include "tests/support/NotifyWindowRecorder.h"
#include "tests/support/SampleProjects.h"

using namespace mediafixtures;
using sampleprojects::Track;

namespace {

const int kExportWaitMs = 180000;

IQZEnc2* CreateTestEncoder() { return new QZEncoder(); }
void DestroyTestEncoder(IQZEnc2* encoder) { delete static_cast<QZEncoder*>(encoder); }

// The failure lines among what was written: "failed ..., this ...: " cut off.
std::vector<std::string> FailureLines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("failed ", 0) != 0)
            continue;
        size_t told = line.find(": ");
        lines.push_back(told == std::string::npos ? line : line.substr(told + 2));
    }
    return lines;
}

class ExportFailureLines : public ::testing::Test, protected ProjectFolders {
protected:
    ExportFailureLines() : ProjectFolders(L"lumo-failure-lines") {}
    void SetUp() override {
        SetEncoderFactory(&CreateTestEncoder, &DestroyTestEncoder);
        SetLanguage("en");
    }
    void TearDown() override {
        SetFaultPoint(nullptr);
        SetEncoderFactory(nullptr, nullptr);
    }

    // Exports the project to movie (system code page) and gives what the
    // export wrote to standard output.
    std::string Export(const std::string& movie) {
        NotifyWindowRecorder recorder;
        TestController controller(&recorder);
        StdoutCapture capture(scratch.Wide(L"stdout.txt"));
        bool ended =
            OpenForExport(controller, project, 320, 240, false, movie) && controller.ExportToTheEnd(kExportWaitMs);
        std::string text = capture.Text();
        EXPECT_TRUE(ended);
        return text;
    }
};

}  // namespace

// One row per step: what is done to the export, and the line it gives. A
// full disk is the output's failure, whether the movie cannot be begun
// (every write of its file fails as the system's does on a disk with no room
// left), or is found full while the movie is written or at its end, in the
// system's own words.
TEST_F(ExportFailureLines, EachFailedStepIsToldOnceWithItsCodeAndCause) {
    ASSERT_TRUE(sampleprojects::MakeLongProject(project, 2.0));
    const std::string folderAtPath = output + "\\folder.mp4";
    ASSERT_TRUE(CreateDirectoryA(folderAtPath.c_str(), nullptr));
    const std::string blocker = output + "\\blocked";
    ASSERT_TRUE(testfiles::WriteFileBytes(blocker, "a file where the folder should be", CP_ACP));
    const std::string mapped = output + "\\mapped.mp4";
    ASSERT_TRUE(testfiles::WriteFileBytes(mapped, "the earlier movie", CP_ACP));

    const struct {
        const char* what;
        std::string movie;
        const char* fault;  // the test build's failing point, or none
        std::string told;   // the line from the step on; empty: no line
        bool withDetail;    // told is followed by ": " and the system's text
    } rows[] = {
        {"the output check", folderAtPath, nullptr, "output, code -3: a folder stands at the path", false},
        // The description has nowhere to go: the output's folder is a file,
        // and the temporary folder is inside it.
        {"the descriptions", blocker + "\\movie.mp4", nullptr, "writing the descriptions, code -4", true},
        {"making pictures", output + "\\pictures.mp4", "making pictures", "making pictures, code -6", false},
        {"making sound", output + "\\sound.mp4", "making sound", "making sound, code -4: Invalid argument", false},
        // A disk with no room at all: the movie cannot even be begun. Then
        // disks that fill up while the movie is written, or at its end.
        {"a full disk", output + "\\full.mp4", "full disk", "output, code -3: No space left on device", false},
        {"writing", output + "\\written.mp4", "writing", "writing, code -3: No space left on device", false},
        {"finishing", output + "\\finished.mp4", "finishing", "finishing, code -3: No space left on device", false},
        // Another program has the earlier movie mapped: it cannot be
        // replaced, which only the final rename finds.
        {"putting the movie in place", mapped, nullptr, "putting the movie in place, code -3", true},
        {"a run that works", output + "\\movie.mp4", nullptr, "", false},
    };
    wchar_t oldTmp[MAX_PATH] = {0};
    const DWORD hadTmp = GetEnvironmentVariableW(L"TMP", oldTmp, MAX_PATH);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        SetFaultPoint(row.fault);
        if (row.movie.rfind(blocker, 0) == 0)
            SetEnvironmentVariableW(L"TMP", testfiles::Wide(blocker + "\\temp\\", CP_ACP).c_str());
        std::unique_ptr<mappedfile::MappedFile> view;
        if (row.movie == mapped) {
            view = std::make_unique<mappedfile::MappedFile>(testfiles::Wide(mapped, CP_ACP));
            ASSERT_TRUE(view->Ready());
        }

        std::vector<std::string> lines = FailureLines(Export(row.movie));
        view.reset();
        SetEnvironmentVariableW(L"TMP", hadTmp ? oldTmp : nullptr);
        SetFaultPoint(nullptr);
        if (row.told.empty()) {
            EXPECT_TRUE(lines.empty()) << lines[0];
            continue;
        }
        ASSERT_EQ(lines.size(), 1u);
        if (row.withDetail) {
            EXPECT_EQ(lines[0].rfind(row.told + ": ", 0), 0u) << lines[0];
            EXPECT_GT(lines[0].size(), row.told.size() + 2) << lines[0];
        } else {
            EXPECT_EQ(lines[0], row.told);
        }
    }
    EXPECT_EQ(testfiles::ReadFileBytes(mapped, CP_ACP), "the earlier movie");
    EXPECT_EQ(testfiles::ReadFileBytes(blocker, CP_ACP), "a file where the folder should be");
}
