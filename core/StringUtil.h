// Narrow-string utilities: formatting, case, pieces, search, split and join.
// They work on bytes and decode no encoding, so they serve UTF-8 and
// system-code-page text alike. Positions and lengths are 32-bit; a search
// gives -1 when nothing is found.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

#if defined(__GNUC__)
#define ZD_PRINTF_FORMAT(fmt, args) __attribute__((format(gnu_printf, fmt, args)))
#else
#define ZD_PRINTF_FORMAT(fmt, args)
#endif

// Formatting (C99 vsnprintf rules). A null format gives an empty text.
std::string FormatString(const char* format, ...) ZD_PRINTF_FORMAT(1, 2);
std::string FormatStringV(const char* format, va_list args);
// kept: no caller in this program
std::string StringAppendingFormat(const std::string& base, const char* format, ...) ZD_PRINTF_FORMAT(2, 3);
// "999  B", "1.50 KB", "100.0 KB", "1.00 MB", ... (1000 or more steps up by 1024).
// kept: no caller in this program
std::string ByteSizeText(int64_t bytes);

// Case (ASCII letters only) and comparison.
void StringToUpper(std::string& text);
// kept: no caller in this program
void StringToLower(std::string& text);
bool StringEqualsNoCase(const std::string& a, const std::string& b);
// kept: no caller in this program
bool StringHasPrefix(const std::string& text, const std::string& prefix, bool caseSensitive);
// kept: no caller in this program
bool StringHasSuffix(const std::string& text, const std::string& suffix, bool caseSensitive);

// Pieces and edits.
std::string StringLeft(const std::string& text, int32_t count);
std::string StringRight(const std::string& text, int32_t count);
// kept: no caller in this program
std::string StringMid(const std::string& text, int32_t position, int32_t length);
int32_t StringErase(std::string& text, int32_t position, int32_t count);
// kept: no caller in this program
int32_t StringInsertCString(std::string& text, int32_t position, const char* insertion);
int32_t StringInsert(std::string& text, int32_t position, const std::string& insertion);
// kept: no caller in this program
void StringClear(std::string& text);
// kept: no caller in this program
bool StringIsEmpty(const std::string& text);
std::string& StringTrimLeft(std::string& text);
std::string& StringTrimRight(std::string& text);
// kept: no caller in this program
std::string& StringTrim(std::string& text);
// kept: no caller in this program
void StripTrailingNewlines(std::string& text);

// Search and replace.
// kept: no caller in this program
int32_t StringFind(const std::string& text, const std::string& needle);
int32_t StringFindFrom(const std::string& text, const std::string& needle, int32_t start);
// kept: no caller in this program
int32_t StringFindCString(const std::string& text, const char* needle);
int32_t StringFindCStringFrom(const std::string& text, const char* needle, int32_t start);
int32_t StringReplaceChar(std::string& text, char target, char replacement);
int32_t StringReplaceAll(std::string& text, const std::string& target, const std::string& replacement);
// Position of the closing byte that matches an opening one before start, or -1.
// kept: no caller in this program
int32_t FindMatchingBracket(const std::string& text, char opening, char closing, int32_t start);
// Offset of a lower-case word at the start of a word of a UTF-8 text, or -1.
// kept: no caller in this program
int32_t FindWordUtf8(const char* text, const char* word);
// 1 for an ASCII letter, 2 for a two-byte letter U+00C0..U+02AF, else -1.
int32_t Utf8LetterLength(const char* p);

// Splitting and joining.
int32_t StringSplit(const std::string& text, const std::string& separator, std::vector<std::string>& pieces);
// kept: no caller in this program
std::vector<std::string> StringSplitLimit(const std::string& text, const std::string& separator, int32_t maxPieces);
int32_t StringSplitLimitInto(const std::string& text, const std::string& separator, int32_t maxPieces,
                             std::vector<std::string>& pieces);
// kept: no caller in this program
std::string StringJoin(const std::vector<std::string>& items, const std::string& separator);
void StringJoinInto(const std::vector<std::string>& items, const std::string& separator, std::string& out);

// Tests and text makers.
// kept: no caller in this program
bool StringIsInteger(const std::string& text);
// kept: no caller in this program
bool StringIsUnsignedInteger(const std::string& text);
// 36 characters: 8-4-4-4-12 upper-case hexadecimal digits.
// kept: no caller in this program
void RandomHexText(std::string& out);
// One argument quoted for a Windows command line (CommandLineToArgvW rules).
// kept: no caller in this program
std::string QuoteCommandLineArgument(const std::string& argument);
