// The output file name taken from the file-name field.
#pragma once

#include <string>

// The name in the system code page with every refused file-name character
// ('\' '/' ':' '*' '?' '"' '<' '>' '|') made '_', also one that the conversion
// itself makes (a '?' for a character the code page lacks), so that the name
// never names another folder or a stream.
std::string SafeOutputFileName(const std::wstring& name);
