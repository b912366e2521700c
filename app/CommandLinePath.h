// The project path that a command line names.
#pragma once

#include <string>

// The command line taken as one path: surrounding blanks dropped, and a text
// wrapped in one pair of double quotes (as Explorer and drag-and-drop pass a
// path with spaces) taken as the path inside them.
std::wstring ProjectPathFromCommandLine(const wchar_t* commandLine);
