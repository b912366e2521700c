/*
 * Checks the status-text formatters and the controller's encoder event handlers. Time, byte-size
 * and progress formatting are checked against fixed tables, the end text against real files of
 * known size, and translation against a language pack from the test data folder. The handler test
 * then drives a TestController through init, begin, progress, picture and end. A
 * NotifyWindowRecorder checks which texts, progress values and previews reach the window, and in
 * what order. Tests that change the language set it back to English so later tests read English
 * texts.
 */
#include "engine/ConvertStatusText.h"
#include "engine/ZDConvertController.h"

#include <gtest/gtest.h>

#include "tests/support/NotifyWindowRecorder.h"
#include "services/Localization.h"

// Hours wrap at 24, so 90000000 ms (25 h) shows as 01:00:00.000; the narrow form is compared with
// the wide text widened character by character, which holds for these ASCII texts.
TEST(StatusText, MillisecondsWrapAtADay) {
    struct Case {
        uint64_t ms;
        const wchar_t* text;
    } cases[] = {
        {0, L"00:00:00.000"},        {65250, L"00:01:05.250"},
        {3723004, L"01:02:03.004"},  {90000000, L"01:00:00.000"},  // 25 hours
        {86399999, L"23:59:59.999"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatMillisecondsW(c.ms), c.text) << c.ms;
        EXPECT_EQ(FormatMilliseconds(c.ms), std::string(c.text, c.text + wcslen(c.text))) << c.ms;
    }
}

// The unit is KB below 1048576 bytes, MB below 1073741824 and GB above; 1024000 bytes is still KB
// (1000.00KB), and 3294198 / 1048576 = 3.14159 gives 3.1416MB; fewer decimals are shown as integer
// digits grow.
TEST(StatusText, ByteSizeLadder) {
    struct Case {
        uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "0.0000KB"},
        {1024, "1.0000KB"},
        {1536, "1.5000KB"},
        {10 * 1024, "10.000KB"},
        {1024000, "1000.00KB"},
        {1048576, "1.0000MB"},
        {3294198, "3.1416MB"},
        {12945000, "12.345MB"},
        {200ull * 1048576, "200.00MB"},
        {1073741824ull, "1.0000GB"},
        {20ull * 1073741824ull, "20.000GB"},
        {500ull * 1073741824ull, "500.00GB"},
        {2000ull * 1073741824ull, "2000.00GB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatByteSize(c.bytes), c.text) << c.bytes;
}

TEST(StatusText, EnglishTexts) {
    SetLanguage("en");
    // The init text names the .xml beside the output, the begin text the output itself.
    EXPECT_EQ(MakeInitStatusText("C:\\out\\movie.mp4"), L"Status: Create the \"movie.xml\" File");
    EXPECT_EQ(MakeBeginStatusText("C:\\out\\movie.mp4"), L"Status: Create the \"movie.mp4\" File ...");
    // Time is given in microseconds: 65250000 / 1000 = 65250 ms, shown as 00:01:05.250; frames are
    // padded to ten digits.
    EXPECT_EQ(MakeProgressStatusText(42, 65250000, 3294198, 1957),
              L"Status: Progress = 42.00% , Time = 00:01:05.250, Frames = 0000001957, OutSize = 3.1416MB");
    struct Case {
        int64_t percent;
        const wchar_t* shown;
    } cases[] = {{5, L"5.000% "}, {10, L"10.00% "}, {100, L"100.0% "}, {250, L"100.0% "}, {0, L"0.000% "}};
    for (const Case& c : cases) {
        std::wstring text = MakeProgressStatusText(c.percent, 0, 0, 42);
        EXPECT_EQ(text, std::wstring(L"Status: Progress = ") + c.shown +
                            L", Time = 00:00:00.000, Frames = 0000000042, OutSize = 0.0000KB")
            << c.percent;
    }
}

TEST(StatusText, EndTextMeasuresTheOutputFile) {
    SetLanguage("en");
    testfiles::ScratchFolder folder(L"lumo-endtext");
    // A missing output file measures as zero bytes.
    EXPECT_EQ(MakeEndStatusText(folder.Ansi(L"missing.mp4")),
              L"Status:Export Finished! , Progress = 100.0% , OutSize = 0.0000KB");
    ASSERT_TRUE(testfiles::WriteFileBytes(folder.Wide(L"movie.mp4"), std::string(1536, 'x')));
    EXPECT_EQ(MakeEndStatusText(folder.Ansi(L"movie.mp4")),
              L"Status:Export Finished! , Progress = 100.0% , OutSize = 1.5000KB");
    // At 0x0FFFFFFF bytes and more the size is left out; measured in 64 bits.
    HANDLE big = CreateFileW(folder.Wide(L"big.mp4").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    // The file is extended without writing to 4 GiB + 10 bytes, so only a 64-bit size puts it over
    // the limit.
    ASSERT_NE(big, INVALID_HANDLE_VALUE);
    LARGE_INTEGER size;
    size.QuadPart = 0x100000000LL + 10;  // would read as 10 bytes in 32 bits
    SetFilePointerEx(big, size, nullptr, FILE_BEGIN);
    SetEndOfFile(big);
    CloseHandle(big);
    EXPECT_EQ(MakeEndStatusText(folder.Ansi(L"big.mp4")), L"Status:Export Finished! , Progress = 100.0% ");
}

TEST(StatusText, TranslatedWhereThePackHasTheKey) {
    SetLanguageFolder(std::string(LUMO_SOURCE_DIR) + "\\services\\tests\\data\\language");
    SetLanguage("de");
    EXPECT_EQ(MakeInitStatusText("C:\\out\\movie.mp4"), L"Zustand: Erzeuge die \"movie.xml\" Datei");
    // 1000 µs rounds down to 1 ms here.
    EXPECT_EQ(MakeProgressStatusText(5, 1000, 0, 1),
              L"Zustand: Fortschritt = 5.000% , Zeit = 00:00:00.001, Frames = 0000000001, OutSize = 0.0000KB");
    // "Export Finished!" stays English while the rest is German, so a key the pack lacks falls
    // back to the English text.
    EXPECT_EQ(MakeEndStatusText("C:\\nowhere\\movie.mp4"),
              L"Zustand:Export Finished! , Fortschritt = 100.0% , OutSize = 0.0000KB");
    // An upper-case id, an empty id and unknown ids all fall back to English.
    for (const char* id : {"DE", "", "xx", "fr"}) {
        SetLanguage(id);
        EXPECT_EQ(MakeInitStatusText("C:\\out\\movie.mp4"), L"Status: Create the \"movie.xml\" File") << id;
    }
    SetLanguage("en");
    SetLanguageFolder("");
}

TEST(EncoderEvents, HandlersPostTextsProgressAndPictures) {
    SetLanguage("en");
    NotifyWindowRecorder recorder;
    TestController controller(&recorder);
    controller.SetOutputPath("C:\\out\\movie.mp4");

    EXPECT_EQ(controller.OnEncoderInit(nullptr), 0);
    EXPECT_EQ(controller.OnEncoderOpen(nullptr), 0);
    EXPECT_EQ(controller.OnEncoderBegin(nullptr), 0);
    // 250 percent is shown clamped to 100.0, 3723004000 µs gives 01:02:03.004, and 1536 bytes
    // gives 1.5000KB.
    EXPECT_EQ(controller.OnEncoderProgress(250, 3723004000ull, 1536, 42), 0);
    // A negative percent is passed on unclamped, both in the text (-3.000%) and as the progress
    // value -3.
    EXPECT_EQ(controller.OnEncoderProgress(-3, 0, 0, 0), 0);
    uint8_t pixels[16] = {0x11, 0x22, 0x33, 0x44, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
    // 2 x 2 pixels at 32 bits need exactly 16 bytes; the recorded first pixel has its first and
    // third bytes swapped.
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, 2, 2, pixels, 16), 0);
    // Dropped: too short, no pixels, sizes that are not positive or overflow 32 bits.
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, 2, 2, pixels, 15), 0);
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, 2, 2, nullptr, 16), 0);
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, -2, -2, pixels, 16), 0);
    // 0x10000 x 0x10000 is 2^32 pixels, which overflows 32 bits.
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, 0x10000, 0x10000, pixels, 16), 0);
    // No session: the end posts its text and 100, but no picture.
    EXPECT_EQ(controller.OnEncoderEnd(nullptr), 0);
    recorder.Drain();

    std::vector<std::wstring> statuses = recorder.Statuses();
    ASSERT_EQ(statuses.size(), 5u);
    EXPECT_EQ(statuses[0], L"Status: Create the \"movie.xml\" File");
    EXPECT_EQ(statuses[1], L"Status: Create the \"movie.mp4\" File ...");
    EXPECT_EQ(statuses[2], L"Status: Progress = 100.0% , Time = 01:02:03.004, Frames = 0000000042, OutSize = 1.5000KB");
    EXPECT_EQ(statuses[3],
              L"Status: Progress = -3.000% , Time = 00:00:00.000, Frames = 0000000000, OutSize = 0.0000KB");
    EXPECT_EQ(statuses[4], L"Status:Export Finished! , Progress = 100.0% , OutSize = 0.0000KB");
    // Begin posts 0, the progress calls post 100 and -3, and end posts 100; open posts nothing.
    EXPECT_EQ(recorder.Progress(), (std::vector<long long>{0, 100, -3, 100}));
    std::vector<RecordedPreview> previews = recorder.Previews();
    ASSERT_EQ(previews.size(), 1u);
    EXPECT_EQ(previews[0].width, 2);
    EXPECT_EQ(previews[0].height, 2);
    EXPECT_EQ(previews[0].bitsPerPixel, 32);
    EXPECT_EQ(previews[0].firstPixel, (std::vector<uint8_t>{0x33, 0x22, 0x11, 0x44}));
    // One letter per post: begin posts a status then 0, each progress a status then its percent,
    // the picture one preview, and end a status then 100.
    EXPECT_EQ(recorder.Order(), "SSPSPSPRSP");
}

TEST(EncoderEvents, WithoutAWindowNothingIsPosted) {
    TestController controller(nullptr);
    controller.SetOutputPath("C:\\out\\movie.mp4");
    uint8_t pixels[16] = {};
    EXPECT_EQ(controller.OnEncoderProgress(50, 0, 0, 0), 0);
    EXPECT_EQ(controller.OnEncoderVideoPicture(32, 0, 0, 2, 2, pixels, 16), 0);
    EXPECT_EQ(controller.OnEncoderEnd(nullptr), 0);
    // With no window every handler still returns 0, and posting reports failure.
    EXPECT_FALSE(controller.PostToNotifyWindow(WM_CONVERT_FINISHED, 0, 0));
}
