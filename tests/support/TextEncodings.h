// Text files in the forms an editor saves them in: UTF-8, and UTF-16 in
// either byte order with and without a byte-order mark, its XML declaration
// rewritten to name UTF-16 or kept as it was. Windows Notepad's "Unicode"
// (UTF-16LE with a mark) and "Unicode big endian" change only the bytes: a
// declaration naming UTF-8 stays. A table of the forms, so that a test writes
// one file in each and reads them all alike.
#pragma once

#include <windows.h>

#include <string>

namespace textencodings {

struct FileEncoding {
    const char* name;
    bool utf16;
    bool bigEndian;
    bool mark;
    bool keepsDeclaration;  // an XML declaration naming UTF-8 stays as it is
};

inline constexpr FileEncoding kFileEncodings[] = {
    {"UTF-8", false, false, false, false},
    {"UTF-16LE with a mark", true, false, true, false},
    {"UTF-16LE without a mark", true, false, false, false},
    {"UTF-16BE with a mark", true, true, true, false},
    {"UTF-16BE without a mark", true, true, false, false},
    {"UTF-16LE with a mark, still declaring UTF-8 (Notepad's \"Unicode\")", true, false, true, true},
    {"UTF-16LE without a mark, still declaring UTF-8", true, false, false, true},
    {"UTF-16BE with a mark, still declaring UTF-8 (Notepad's \"Unicode big endian\")", true, true, true, true},
    {"UTF-16BE without a mark, still declaring UTF-8", true, true, false, true},
};

// The UTF-8 text as the bytes of the encoding; an XML declaration naming
// UTF-8 names UTF-16 in a UTF-16 form, unless the form keeps it.
inline std::string Encode(const std::string& utf8, const FileEncoding& encoding) {
    if (!encoding.utf16)
        return utf8;
    std::string text = utf8;
    const std::string declared = "encoding=\"UTF-8\"";
    size_t at = text.find(declared);
    if (at != std::string::npos && !encoding.keepsDeclaration)
        text.replace(at, declared.size(), "encoding=\"UTF-16\"");
    std::wstring units;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    units.resize(size_t(n));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), units.data(), n);
    if (encoding.mark)
        units.insert(units.begin(), L'\xFEFF');
    std::string bytes;
    for (wchar_t unit : units) {
        char low = char(unit & 0xFF), high = char((unit >> 8) & 0xFF);
        bytes += encoding.bigEndian ? high : low;
        bytes += encoding.bigEndian ? low : high;
    }
    return bytes;
}

// The text with every LF made CR LF, as a Windows editor saves it.
inline std::string WithCrLf(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += '\r';
        out += c;
    }
    return out;
}

}  // namespace textencodings
