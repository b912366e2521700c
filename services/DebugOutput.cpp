/*
 * Builds formatted strings and log-line prefixes, and sends UTF-8 messages to the debugger output
 * and to standard output. Formatting is handed to FormatString, FormatStringV and vsnprintf.
 * DebugPrintf and DebugPrintUtf8 convert UTF-8 to UTF-16 before OutputDebugStringW so that
 * non-ASCII text survives. DebugPrintUtf8 also converts back to the system code page for puts. The
 * module name in the prefix is worked out once and shared by all threads.
 */
#include "services/DebugOutput.h"

#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <vector>

#include "core/PathUtil.h"

namespace {

// 16384 message bytes plus the terminating NUL. Each UTF-8 byte yields at most one UTF-16 unit, so
// a wide buffer of the same count always fits.
const size_t kMessageBytes = 16385;
const size_t kNameCacheBytes = 260;

// The executable's name, asked on the first prefix and kept for the process;
// at most 259 bytes. Static initialisation makes the first call thread-safe.
const std::string& CachedModuleName() {
    static const std::string name = GetModuleNameNoExtension().substr(0, kNameCacheBytes - 1);
    return name;
}

// UTF-8 to UTF-16; empty when the text does not convert.
std::vector<wchar_t> WideOf(const char* text) {
    // With length -1 the count includes the terminator. The vector gets one unit more, and it
    // stays a single NUL when the text does not convert.
    int units = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
    std::vector<wchar_t> wide(units > 0 ? (size_t)units + 1 : 1, L'\0');
    if (units > 0 && MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), units) <= 0)
        wide.assign(1, L'\0');
    return wide;
}

}  // namespace

std::string DebugFormat(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = DebugFormatV(format, args);
    va_end(args);
    return text;
}

std::string DebugFormatV(const char* format, va_list args) { return FormatStringV(format, args); }

std::string DebugLogPrefix() {
    SYSTEMTIME now;
    GetLocalTime(&now);
    char stamp[64] = {};
    // The fixed-width fields keep every stamp at 23 characters, e.g. 2014-03-07 09:05:02.007, well
    // inside the 64-byte buffer.
    FormatIntoBuffer64(stamp, "%04d-%02d-%02d %02d:%02d:%02d.%03d", now.wYear, now.wMonth, now.wDay, now.wHour,
                       now.wMinute, now.wSecond, now.wMilliseconds);
    std::string prefix = stamp;
    prefix += " ";
    prefix += CachedModuleName();
    prefix += "[";
    prefix += FormatString("%d", (int)GetCurrentProcessId());
    prefix += ":";
    prefix += FormatString("%d", (int)GetCurrentThreadId());
    prefix += "] ";
    return prefix;
}

int DebugLog(const char* format, ...) {
    std::string prefix = DebugLogPrefix();
    va_list args;
    va_start(args, format);
    std::string message = FormatStringV(format, args);
    va_end(args);
    // The message is built only to be measured; nothing is output.
    return (int)(prefix.size() + message.size());
}

int FormatIntoBuffer64(char* destination, const char* format, ...) {
    if (!destination || !format)
        return -1;
    va_list args;
    va_start(args, format);
    // vsnprintf returns the length the full text needs, so a result of 64 or more means the text
    // was cut to 63 characters.
    int result = vsnprintf(destination, 64, format, args);
    va_end(args);
    return result;
}

void DebugPrintf(const char* format, ...) {
    char message[kMessageBytes] = {};
    // A NULL format sends an empty line.
    if (format) {
        va_list args;
        va_start(args, format);
        vsnprintf(message, kMessageBytes, format, args);
        va_end(args);
    }
    wchar_t wide[kMessageBytes] = {};
    if (MultiByteToWideChar(CP_UTF8, 0, message, -1, wide, (int)kMessageBytes) <= 0)
        wide[0] = L'\0';
    OutputDebugStringW(wide);
    OutputDebugStringA("\n");
}

void DebugPrintUtf8(const char* text) {
    std::vector<wchar_t> wide = WideOf(text ? text : "");
    OutputDebugStringW(wide.data());
    OutputDebugStringA("\n");

    // Characters missing from the system code page are replaced with that code page's default
    // character.
    int bytes = WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, nullptr, 0, nullptr, nullptr);
    std::vector<char> ansi(bytes > 0 ? (size_t)bytes + 1 : 1, '\0');
    if (bytes > 0 && WideCharToMultiByte(CP_ACP, 0, wide.data(), -1, ansi.data(), bytes, nullptr, nullptr) <= 0)
        ansi.assign(1, '\0');
    puts(ansi.data());
}
