/*
 * Cleans the name, narrows it, widens it back and cleans again, so a '?' the narrowing puts in
 * also becomes '_'.
 */
#include "app/OutputFileName.h"

#include "app/CEditFileName.h"
#include "core/TextConvert.h"

namespace {

std::wstring WithoutRefused(std::wstring name) {
    for (wchar_t& c : name) {
        if (CEditFileName::IsInvalidFileNameChar(c))
            c = L'_';
    }
    return name;
}

}  // namespace

std::string SafeOutputFileName(const std::wstring& name) {
    std::string ansi = WideToAnsi(WithoutRefused(name).c_str());
    std::wstring back = AnsiToWide(ansi.c_str());
    std::wstring cleaned = WithoutRefused(back);
    // For a character the code page lacks, "a?" comes back and "a_" is cleaned, so "a_" is
    // returned.
    return cleaned == back ? ansi : WideToAnsi(cleaned.c_str());
}
