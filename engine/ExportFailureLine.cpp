#include "engine/ExportFailureLine.h"

#include <stdio.h>

#include <string>

namespace {

// ": " and the detail, or nothing for none.
std::string DetailPart(const char* detail) { return detail && *detail ? std::string(": ") + detail : std::string(); }

}  // namespace

void WriteExportFailureLine(const void* session, const void* callback, const char* step, int code, const char* detail) {
    printf("failed %p, this %p: %s, code %d%s\n", session, callback, step ? step : "", code,
           DetailPart(detail).c_str());
    fflush(stdout);
}

void WriteDamagedPieceLine(const void* session, const void* callback, const char* file, const char* detail) {
    printf("damaged %p, this %p: %s%s\n", session, callback, file ? file : "", DetailPart(detail).c_str());
    fflush(stdout);
}
