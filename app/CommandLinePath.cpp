/*
 * Turns a raw command line into a single path.
 */
#include "app/CommandLinePath.h"

std::wstring ProjectPathFromCommandLine(const wchar_t* commandLine) {
    std::wstring text = commandLine ? commandLine : L"";
    size_t first = text.find_first_not_of(L" \t");
    if (first == std::wstring::npos)
        return std::wstring();
    size_t last = text.find_last_not_of(L" \t");
    text = text.substr(first, last - first + 1);
    // Quotes are removed only when the only other quote is the last character: "a b" becomes a b,
    // but "a" "b" stays as it is.
    if (text.size() >= 2 && text.front() == L'"' && text.back() == L'"' && text.find(L'"', 1) == text.size() - 1)
        text = text.substr(1, text.size() - 2);
    return text;
}
