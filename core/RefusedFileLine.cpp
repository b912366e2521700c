#include "core/RefusedFileLine.h"

#include <stdio.h>

void WriteRefusedFileLine(const char* file, const std::string& errorText) {
    printf("refused %s: %s\n", file ? file : "", errorText.c_str());
    fflush(stdout);
}
