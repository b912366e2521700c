#include "core/AnsiPath.h"

#include <vector>

#include "core/TextConvert.h"

namespace {

bool HeldByCodePage(const std::wstring& wide, std::string& ansi) {
    ansi = WideToAnsi(wide.c_str());
    return AnsiToWide(ansi.c_str()) == wide;
}

std::vector<std::wstring> Names(const std::wstring& path) {
    std::vector<std::wstring> names(1);
    for (wchar_t c : path) {
        if (c == L'\\')
            names.emplace_back();
        else
            names.back() += c;
    }
    return names;
}

std::wstring ShortForm(const wchar_t* path, ShortPathNameFunction shortPathName) {
    DWORD units = shortPathName(path, nullptr, 0);
    if (units == 0)
        return std::wstring();
    std::wstring form(units, L'\0');
    DWORD length = shortPathName(path, &form[0], units);
    // A path renamed in between may need more room: it is not named at all.
    if (length == 0 || length >= units)
        return std::wstring();
    form.resize(length);
    return form;
}

}  // namespace

bool CodePageHolds(const std::wstring& text) {
    std::string ansi;
    return HeldByCodePage(text, ansi);
}

std::string WideToAnsiPath(const wchar_t* path) { return WideToAnsiPathVia(path, GetShortPathNameW); }

std::string WideToAnsiPathVia(const wchar_t* path, ShortPathNameFunction shortPathName) {
    if (!path || !*path)
        return std::string();
    std::wstring wide = path;
    std::string ansi;
    if (HeldByCodePage(wide, ansi))
        return ansi;
    std::wstring shortForm = shortPathName ? ShortForm(path, shortPathName) : std::wstring();
    if (shortForm.empty())
        return std::string();
    // Only the names the code page cannot hold take their short form, so that
    // the others (an "Info.plist" among them) keep the names they have.
    std::vector<std::wstring> longNames = Names(wide), shortNames = Names(shortForm);
    std::wstring mixed = shortForm;
    if (longNames.size() == shortNames.size()) {
        mixed.clear();
        for (size_t i = 0; i < longNames.size(); i++) {
            if (i)
                mixed += L'\\';
            mixed += CodePageHolds(longNames[i]) ? longNames[i] : shortNames[i];
        }
    }
    return HeldByCodePage(mixed, ansi) ? ansi : std::string();
}
