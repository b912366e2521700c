/*
 * Turns an FFmpeg error code or a Windows system error code into readable text, each through its
 * own library's lookup.
 */
#include "common/ErrorText.h"

#include <windows.h>

extern "C" {
#include <libavutil/error.h>
}

std::string FFmpegErrorText(int error) {
    char text[AV_ERROR_MAX_STRING_SIZE] = {0};
    av_strerror(error, text, sizeof text);
    return text;
}

std::string SystemErrorText(unsigned long error) {
    char* text = nullptr;
    DWORD n =
        FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                       nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), (LPSTR)&text, 0, nullptr);
    // When the system has no message, text stays null and n is 0, so the result is an empty
    // string.
    std::string message(text ? text : "", n);
    LocalFree(text);
    // System messages end with a line break; trimming trailing line ends and spaces lets the text
    // sit inside a sentence.
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
        message.pop_back();
    return message;
}
