// The line on standard output that tells why a file the program reads was
// refused: a project's Info.plist, the language list or a language pack whose
// text the property-list reader does not take. It has the form of the
// export's failure lines, one line per refusal:
//   refused <file>: <error text>
// <file> is the path as the program holds it (system code page), or in UTF-8
// for a path the code page cannot name; <error text> is the reader's, with
// the line and column where it gives them, or what else refused the file.
#pragma once

#include <string>

void WriteRefusedFileLine(const char* file, const std::string& errorText);
