#include "core/RefusedFileLine.h"

#include "core/OutputLine.h"

void WriteRefusedFileLine(const char* file, const std::string& errorText) {
    WriteOutputLine(std::string("refused ") + (file ? file : "") + ": " + errorText);
}
