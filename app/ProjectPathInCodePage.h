// A project path from the user (the open dialog, the command line) in the
// system code page.
#pragma once

#include <string>

// The path narrowed as WideToAnsiPath narrows it, with one difference: a file
// with the extension "plist" stands for its folder's Info.plist, so one whose
// own name the code page cannot hold, whose short name has lost the extension
// ("録画.plist" becomes "__~~~IQG.PLI"), is named as that folder's
// "Info.plist". Empty when the path cannot be named in the code page.
std::string ProjectPathInCodePage(const std::wstring& path);
