// One line of the program's diagnostics on standard output (the refused,
// failure, damaged and missing lines): written whole, in one call, so that
// lines told from several threads never mix, and flushed at once, so that a
// program reading the output hears of it while this one runs.
#pragma once

#include <string>

// Writes the text and a line end.
void WriteOutputLine(const std::string& text);
