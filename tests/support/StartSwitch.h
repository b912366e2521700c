// A test program that its own tests start again in a role of their own: the
// command line "<program> <switch> <argument>" names the role.
#pragma once

#include <windows.h>
#include <shellapi.h>

#include <string>

namespace startswitch {

// True when the program was started with the switch first; the argument
// after it goes to *argument.
inline bool StartedWith(const wchar_t* name, std::wstring* argument) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    bool started = argv && argc >= 3 && wcscmp(argv[1], name) == 0;
    if (started)
        *argument = argv[2];
    LocalFree(argv);
    return started;
}

}  // namespace startswitch
