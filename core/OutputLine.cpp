/*
 * Builds the text and line end first, so one fputs writes them together.
 */
#include "core/OutputLine.h"

#include <stdio.h>

void WriteOutputLine(const std::string& text) {
    const std::string line = text + "\n";
    fputs(line.c_str(), stdout);
    fflush(stdout);
}
