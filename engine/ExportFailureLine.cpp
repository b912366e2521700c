#include "engine/ExportFailureLine.h"

#include <stdio.h>

void WriteExportFailureLine(const void* session, const void* callback, const char* step, int code, const char* detail) {
    bool withDetail = detail && *detail;
    printf("failed %p, this %p: %s, code %d%s%s\n", session, callback, step ? step : "", code, withDetail ? ": " : "",
           withDetail ? detail : "");
}
