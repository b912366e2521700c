// C strings in malloc blocks: conversions between UTF-16 and the system code
// page or UTF-8, printf-style formatting into a block of the needed size, and
// their frees. Every block returned belongs to the caller (free, or the Free
// functions below).
#pragma once

#include <stdarg.h>
#include <stddef.h>

#include "core/StringUtil.h"

// 0 with the new block in *out; -1 for a null argument or when malloc fails.
// Text the code page cannot hold becomes its substitute character.
int ConvertWideToAnsiCString(const wchar_t* text, char** out);
// kept: no caller in this program
int ConvertWideToUtf8CString(const wchar_t* text, char** out);
// Converts exactly byteCount bytes; a leading byte-order mark is dropped.
int ConvertAnsiToWideCString(const char* bytes, size_t byteCount, wchar_t** out);
// kept: no caller in this program
int ConvertUtf8ToWideCString(const char* bytes, size_t byteCount, wchar_t** out);
// The block, or nullptr for nullptr input or any failure.
char* WideToAnsiCString(const wchar_t* text);
// kept: no caller in this program
wchar_t* AnsiToWideCString(const char* text);

// kept: no caller in this program
void SafeFree(void* block);
// Free the block *pointer (when both are not nullptr) and set *pointer to nullptr.
void FreeCString(char** pointer);
// kept: no caller in this program
void FreeAnsiCString(char** pointer);
// kept: no caller in this program
void FreeUtf8CString(void** pointer);
// kept: no caller in this program
void FreeWideCString(wchar_t** pointer);

// The formatted text in a block of exactly its size (cut at an embedded zero);
// nullptr for a null format or when no block can be had. In the wide forms "%s"
// takes a wide string (Microsoft semantics).
// kept: no caller in this program
char* FormatCString(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
char* FormatCStringV(const char* format, va_list args);
// kept: no caller in this program
wchar_t* FormatWCString(const wchar_t* format, ...);
wchar_t* FormatWCStringV(const wchar_t* format, va_list args);

// strnlen / wcsnlen; 0 for nullptr.
// kept: no caller in this program
size_t CStringLengthBounded(const char* text, size_t bound);
// kept: no caller in this program
size_t WCStringLengthBounded(const wchar_t* text, size_t bound);

// kept: no caller in this program
void SleepMilliseconds(unsigned int milliseconds);
