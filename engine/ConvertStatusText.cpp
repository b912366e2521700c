/*
 * Builds the localized status texts of an export from the output path and the encoder's progress
 * numbers, along with the time and byte-size formats they use. Every text opens with the localized
 * "Status:" and joins translated words with fixed punctuation. The end text reads the output
 * file's size from disk at the moment it is built.
 */
#include "engine/ConvertStatusText.h"

#include <windows.h>

#include <CoreFoundation/CoreFoundation.h>

#include "core/PathUtil.h"
#include "common/ScopedHandle.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "services/Localization.h"
#include "services/WideFormat.h"

namespace {

// Files at or above this size get no OutSize part in the end text.
const int64_t kEndSizeLimit = 0x0FFFFFFF;

std::wstring Loc(CFStringRef key) { return GetLocalizedWString(key); }

// Fewer decimals are shown as the number grows: 5 gives "5.000% ", 42 gives "42.00% " and exactly
// 100 gives "100.0% ".
const wchar_t* PercentFormat(double p) {
    if (p == 100.0)
        return L"%00.1lf%% ";
    return p < 10.0 ? L"%00.3lf%% " : L"%00.2lf%% ";
}

}  // namespace

std::wstring MakeInitStatusText(const std::string& outputPath) {
    // The start text names an .xml file built from the output's last path component with its
    // extension replaced.
    std::string name = PathAppendExtension(PathDeleteExtension(PathLastComponent(outputPath)), "xml");
    return FormatWString(L"%s %s \"%s\" %s", Loc(CFSTR("Status:")).c_str(), Loc(CFSTR("Create the")).c_str(),
                         AnsiToWide(name.c_str()).c_str(), Loc(CFSTR("File")).c_str());
}

std::wstring MakeBeginStatusText(const std::string& outputPath) {
    std::string name = PathLastComponent(outputPath);
    return FormatWString(L"%s %s \"%s\" %s ...", Loc(CFSTR("Status:")).c_str(), Loc(CFSTR("Create the")).c_str(),
                         AnsiToWide(name.c_str()).c_str(), Loc(CFSTR("File")).c_str());
}

std::wstring MakeProgressStatusText(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames) {
    std::wstring s = FormatWString(L"%s ", Loc(CFSTR("Status:")).c_str());
    s += FormatWString(L"%s = ", Loc(CFSTR("Progress")).c_str());
    // Values above 100 are shown as 100, while negative ones are not raised.
    float p = (float)percent;
    if (p > 100.0f)
        p = 100.0f;
    s += FormatWString(PercentFormat(p), (double)p);
    s += L", ";
    s += FormatWString(L"%s = ", Loc(CFSTR("Time")).c_str());
    // Microseconds are cut down to milliseconds, and the clock text wraps hours at 24.
    s += FormatWString(L"%s", FormatMillisecondsW(timeUs / 1000).c_str());
    s += L", ";
    s += FormatWString(L"%s = ", Loc(CFSTR("Frames")).c_str());
    // Frames are zero-padded to ten digits, so 42 shows as 0000000042.
    s += FormatWString(L"%010lld", (long long)frames);
    s += L", ";
    s += FormatWString(L"%s = ", Loc(CFSTR("OutSize")).c_str());
    s += FormatWString(L"%s", AnsiToWide(FormatByteSize(bytes).c_str()).c_str());
    return s;
}

std::wstring MakeEndStatusText(const std::string& outputPath) {
    std::wstring s = FormatWString(L"%s%s", Loc(CFSTR("Status:")).c_str(), Loc(CFSTR("Export Finished! ")).c_str());
    s += L", ";
    s += FormatWString(L"%s = ", Loc(CFSTR("Progress")).c_str());
    s += FormatWString(L"%00.1lf%% ", 100.0);
    // A file that cannot be opened counts as size 0, which is shown as "0.0000KB".
    int64_t size = OutputFileSize(outputPath);
    // The limit, 0x0FFFFFFF bytes, is one byte under 256 MiB; at or above it, the size part is
    // left out.
    if (size < kEndSizeLimit) {
        s += L", ";
        s += FormatWString(L"%s = ", Loc(CFSTR("OutSize")).c_str());
        s += FormatWString(L"%s", AnsiToWide(FormatByteSize((uint64_t)size).c_str()).c_str());
    }
    return s;
}

std::wstring MakeFailedStatusText() {
    return FormatWString(L"%s%s", Loc(CFSTR("Status:")).c_str(), Loc(CFSTR("Export Failed!")).c_str());
}

std::wstring FormatMillisecondsW(uint64_t ms) { return AnsiToWide(FormatMilliseconds(ms).c_str()); }

std::string FormatMilliseconds(uint64_t ms) {
    // For example, 3723004 ms gives "01:02:03.004", and a day or more starts the hours again from
    // 00.
    return FormatString("%02d:%02d:%02d.%03d", (int)(ms / 1000 / 60 / 60 % 24), (int)(ms / 1000 / 60 % 60),
                        (int)(ms / 1000 % 60), (int)(ms % 1000));
}

// The size formats keep their doubled zero flag, which changes nothing in the
// text but draws the compiler's format warning.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
std::string FormatByteSize(uint64_t bytes) {
    static const char* const kGB2 = "%00.2lfGB";
    static const char* const kGB3 = "%00.3lfGB";
    static const char* const kGB4 = "%00.4lfGB";
    static const char* const kMB2 = "%00.2lfMB";
    static const char* const kMB3 = "%00.3lfMB";
    static const char* const kMB4 = "%00.4lfMB";
    static const char* const kKB2 = "%00.2lfKB";
    static const char* const kKB3 = "%00.3lfKB";
    static const char* const kKB4 = "%00.4lfKB";
    // Units are binary: 5242880 bytes is 5 MB and prints "5.0000MB", and 1536 bytes prints
    // "1.5000KB". Decimals drop from four to two as the integer part grows. The MB range ends at
    // 1024, where GB begins, and from 1000 GB on two decimals are kept.
    double kb = (double)bytes / 1024.0;
    double mb = kb / 1024.0;
    double gb = mb / 1024.0;
    if (gb >= 1000)
        return FormatString(kGB2, gb);
    if (gb >= 1 && gb < 10)
        return FormatString(kGB4, gb);
    if (gb >= 10 && gb < 100)
        return FormatString(kGB3, gb);
    if (gb >= 100 && gb < 1000)
        return FormatString(kGB2, gb);
    if (mb >= 1 && mb < 10)
        return FormatString(kMB4, mb);
    if (mb >= 10 && mb < 100)
        return FormatString(kMB3, mb);
    if (mb >= 100 && mb < 1024)
        return FormatString(kMB2, mb);
    if (kb <= 1)
        return FormatString(kKB4, kb);
    if (kb >= 1 && kb < 10)
        return FormatString(kKB4, kb);
    if (kb >= 10 && kb < 100)
        return FormatString(kKB3, kb);
    return FormatString(kKB2, kb);
}
#pragma GCC diagnostic pop

int64_t OutputFileSize(const std::string& path) {
    std::wstring wide = AnsiToWide(path.c_str());
    // An empty wide path gives size 0 without opening anything.
    if (wide.empty())
        return 0;
    // The sharing flags let the size be read while another handle still writes the file, or even
    // deletes it.
    ScopedHandle file(CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return 0;
    LARGE_INTEGER size;
    // A failed size query returns 0, the same as an empty file.
    return GetFileSizeEx(file.Get(), &size) ? (int64_t)size.QuadPart : 0;
}
