// Everything a test's process writes to standard output for a while, read
// back from a file.
#pragma once

#include <fcntl.h>
#include <io.h>
#include <stdio.h>

#include <string>

#include "tests/support/TestFiles.h"

// Everything written to standard output between construction and Text().
class StdoutCapture {
public:
    explicit StdoutCapture(const std::wstring& file) : path(file) {
        fflush(stdout);
        saved = _dup(_fileno(stdout));
        int fd = _wopen(path.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0600);
        _dup2(fd, _fileno(stdout));
        _close(fd);
    }
    ~StdoutCapture() { Restore(); }
    std::string Text() {
        Restore();
        return testfiles::ReadFileBytes(path);
    }

private:
    void Restore() {
        if (saved < 0)
            return;
        fflush(stdout);
        _dup2(saved, _fileno(stdout));
        _close(saved);
        saved = -1;
    }
    std::wstring path;
    int saved = -1;
};
