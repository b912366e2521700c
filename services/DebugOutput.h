// Diagnostic output: printf-style formatting into strings, a log-line prefix
// ("2014-03-07 09:05:02.007 app[1234:42] ") and messages written to the
// debugger output. Formats are always the caller's own literal texts; outside
// text goes in as an argument ("%s") or through DebugPrintUtf8.
#pragma once

#include <stdarg.h>

#include <string>

#include "core/StringUtil.h"

// kept: no caller in this program
std::string DebugFormat(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
std::string DebugFormatV(const char* format, va_list args);

// Local time with milliseconds, the executable's name (without folder and
// extension, asked once per process), "[process id:thread id]" and a blank.
std::string DebugLogPrefix();
// The length in bytes of the prefix plus the formatted message; writes nothing.
// kept: no caller in this program
int DebugLog(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);

// vsnprintf into the caller's buffer of 64 bytes; its result.
int FormatIntoBuffer64(char* destination, const char* format, ...) ZD_PRINTF_FORMAT(2, 3);

// The UTF-8 message (cut at 16384 bytes) to the debugger output, then a newline.
// kept: no caller in this program
void DebugPrintf(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
// The UTF-8 text and a newline to the debugger output, and in the system
// code page to standard output with a newline. NULL is an empty text.
// kept: no caller in this program
void DebugPrintUtf8(const char* text);
