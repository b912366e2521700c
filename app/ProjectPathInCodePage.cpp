/*
 * Narrows the path with WideToAnsiPath, but a plist file whose own name the code page cannot hold
 * becomes its narrowed folder plus "\Info.plist".
 */
#include "app/ProjectPathInCodePage.h"

#include "core/AnsiPath.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"

std::string ProjectPathInCodePage(const std::wstring& path) {
    const size_t slash = path.rfind(L'\\');
    const std::wstring name = slash == std::wstring::npos ? path : path.substr(slash + 1);
    const size_t dot = name.rfind(L'.');
    const bool plist =
        dot != std::wstring::npos && StringEqualsNoCase(WideToUtf8(name.substr(dot + 1).c_str()), "plist");
    if (!plist || slash == std::wstring::npos || CodePageHolds(name))
        return WideToAnsiPath(path.c_str());
    const std::string folder = WideToAnsiPath(path.substr(0, slash).c_str());
    // A folder that cannot be narrowed gives an empty string, never a bare "\Info.plist".
    return folder.empty() ? std::string() : folder + "\\Info.plist";
}
