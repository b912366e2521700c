/*
 * Converts between UTF-16 and either the system code page or UTF-8 with the Win32 conversion
 * calls. Each conversion first asks for the size, then fills a zeroed malloc block. Formatting
 * goes through the GrowingFormat helpers, and CopyToBlock copies the result into a block of
 * exactly its size. The Free functions release a block and clear the caller's pointer, so a second
 * call does nothing.
 */
#include "core/CStringUtil.h"

#include <windows.h>

#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <wchar.h>

#include <string>

#include "core/GrowingFormat.h"

namespace {

// Starting capacity handed to GrowingWideFormat: 0x8000 is 32768 wide characters.
const size_t kFirstWideCapacity = 0x8000;  // wide characters, terminator included

int ConvertFromWide(UINT codePage, const wchar_t* text, char** out) {
    if (!text || !out)
        return -1;
    // The length -1 makes the count include the terminator: L"ab" gives n = 3, in a block of 4
    // bytes.
    int n = WideCharToMultiByte(codePage, 0, text, -1, nullptr, 0, nullptr, nullptr);
    // A failed size query still succeeds with an empty string. Only null arguments or a failed
    // calloc give -1.
    if (n <= 0) {
        char* empty = (char*)calloc(1, 1);
        if (!empty)
            return -1;
        *out = empty;
        return 0;
    }
    char* block = (char*)calloc((size_t)n + 1, 1);
    if (!block)
        return -1;
    // The fill call's result is not checked; because calloc zeroed the block, a failure leaves
    // empty text.
    WideCharToMultiByte(codePage, 0, text, -1, block, n, nullptr, nullptr);
    block[n] = '\0';
    *out = block;
    return 0;
}

int ConvertToWide(UINT codePage, const char* bytes, size_t byteCount, wchar_t** out) {
    if (!bytes || !out || byteCount > INT_MAX)
        return -1;
    wchar_t* block = nullptr;
    // No byte count of 0 reaches the call. With an explicit count no terminator is counted, so one
    // extra unit is allocated for it.
    int n = byteCount ? MultiByteToWideChar(codePage, 0, bytes, (int)byteCount, nullptr, 0) : 0;
    if (n > 0) {
        block = (wchar_t*)calloc((size_t)n + 1, sizeof(wchar_t));
        if (!block)
            return -1;
        // A failed fill drops the block, and the code below substitutes an empty string.
        if (MultiByteToWideChar(codePage, 0, bytes, (int)byteCount, block, n) == 0) {
            free(block);
            block = nullptr;
        } else {
            block[n] = L'\0';
        }
    }
    if (!block) {
        block = (wchar_t*)calloc(1, sizeof(wchar_t));
        if (!block)
            return -1;
    }
    // wcslen counts the mark itself, so shifting that many units from block+1 moves the rest and
    // its terminator: [FEFF,'a',0] becomes ['a',0].
    if (block[0] == 0xFEFF)
        memmove(block, block + 1, wcslen(block) * sizeof(wchar_t));
    *out = block;
    return 0;
}

// The text up to its first zero in a malloc block of exactly its size.
template <typename Char>
Char* CopyToBlock(const std::basic_string<Char>& text) {
    size_t n = 0;
    // Counting stops at the first zero, so an embedded zero cuts the text there.
    while (n < text.size() && text[n])
        n++;
    Char* block = (Char*)malloc((n + 1) * sizeof(Char));
    if (!block)
        return nullptr;
    memcpy(block, text.data(), n * sizeof(Char));
    block[n] = 0;
    return block;
}

// Frees a malloc block held by *pointer and clears the pointer.
template <typename T>
void FreeAndClear(T** pointer) {
    // A null pointer, or a pointer to null, is left alone.
    if (pointer && *pointer) {
        free(*pointer);
        *pointer = nullptr;
    }
}

}  // namespace

int ConvertWideToAnsiCString(const wchar_t* text, char** out) { return ConvertFromWide(CP_ACP, text, out); }

int ConvertWideToUtf8CString(const wchar_t* text, char** out) { return ConvertFromWide(CP_UTF8, text, out); }

int ConvertAnsiToWideCString(const char* bytes, size_t byteCount, wchar_t** out) {
    return ConvertToWide(CP_ACP, bytes, byteCount, out);
}

int ConvertUtf8ToWideCString(const char* bytes, size_t byteCount, wchar_t** out) {
    return ConvertToWide(CP_UTF8, bytes, byteCount, out);
}

char* WideToAnsiCString(const wchar_t* text) {
    char* block = nullptr;
    // Any nonzero result leaves block as nullptr, which is what is returned.
    return ConvertWideToAnsiCString(text, &block) == 0 ? block : nullptr;
}

wchar_t* AnsiToWideCString(const char* text) {
    wchar_t* block = nullptr;
    if (!text)
        return nullptr;
    // strlen leaves out the terminator; ConvertToWide writes its own.
    return ConvertAnsiToWideCString(text, strlen(text), &block) == 0 ? block : nullptr;
}

void SafeFree(void* block) {
    if (block)
        free(block);
}

void FreeCString(char** pointer) { FreeAndClear(pointer); }

void FreeAnsiCString(char** pointer) { FreeCString(pointer); }

void FreeUtf8CString(void** pointer) { FreeAndClear(pointer); }

void FreeWideCString(wchar_t** pointer) { FreeAndClear(pointer); }

char* FormatCString(const char* format, ...) {
    va_list args;
    va_start(args, format);
    char* text = FormatCStringV(format, args);
    va_end(args);
    return text;
}

char* FormatCStringV(const char* format, va_list args) {
    if (!format)
        return nullptr;
    // The formatted std::string is temporary; only its copy up to the first zero survives.
    return CopyToBlock(FormatStringV(format, args));
}

wchar_t* FormatWCString(const wchar_t* format, ...) {
    va_list args;
    va_start(args, format);
    wchar_t* text = FormatWCStringV(format, args);
    va_end(args);
    return text;
}

wchar_t* FormatWCStringV(const wchar_t* format, va_list args) {
    if (!format)
        return nullptr;
    // The wide text is built from kFirstWideCapacity up, then copied into an exact-size block.
    return CopyToBlock(GrowingWideFormat(format, args, kFirstWideCapacity));
}

// Counts at most bound characters, so text without a terminator inside the bound returns bound.
size_t CStringLengthBounded(const char* text, size_t bound) { return text ? strnlen(text, bound) : 0; }

size_t WCStringLengthBounded(const wchar_t* text, size_t bound) { return text ? wcsnlen(text, bound) : 0; }

// Sleep comes from the Win32 API, and its wait is given in milliseconds.
void SleepMilliseconds(unsigned int milliseconds) { Sleep(milliseconds); }
