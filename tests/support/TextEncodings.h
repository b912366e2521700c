// Text files in the forms editors and tools leave them in: UTF-8 and UTF-16
// in either byte order, with and without a byte-order mark, the XML
// declaration naming what the editor kept or wrote. Windows Notepad's
// "Unicode" (UTF-16LE with a mark), "Unicode big endian" and "UTF-8 with BOM"
// change only the bytes: the declaration the file had stays, even one naming
// ISO-8859-1. Beside them what tools do to such a file: a blank line before
// the declaration, a line feed appended by an 8-bit tool, a character cut in
// two by a truncating copy. A table of the forms, so that a test writes one
// file in each and reads them all alike: to the values of the UTF-8 form, or
// refused with the reader's error.
#pragma once

#include <windows.h>

#include <string>

namespace textencodings {

// What a truncating tool does to the first character outside the Basic
// Multilingual Plane (the text must hold one): it keeps only its first unit
// (UTF-16: a lone high surrogate; UTF-8: a lead byte alone), or loses that
// first unit (a lone low surrogate; continuation bytes alone).
enum class Cut { None, KeepsFirstUnit, LosesFirstUnit };

struct FileEncoding {
    const char* name;
    bool utf16;
    bool bigEndian;
    bool mark;             // the encoding's byte-order mark comes first
    const char* declares;  // what an XML declaration naming UTF-8 names in the file
    bool blankLineFirst;   // a blank line (CR LF) before the declaration, after the mark
    const char* appended;  // 8-bit bytes a tool appended to the file
    Cut cut;               // see Cut
    const char* refusal;   // part of the reader's error text; nullptr: the form reads
};

// The form with a character cut by a truncating tool, and the error it gets.
constexpr FileEncoding WithCut(FileEncoding form, const char* name, Cut cut, const char* refusal) {
    form.name = name;
    form.cut = cut;
    form.refusal = refusal;
    return form;
}

// Forms the tests also name on their own.
inline constexpr FileEncoding kNotepadUnicode = {
    .name = "UTF-16LE with a mark, still declaring UTF-8 (Notepad's \"Unicode\")",
    .utf16 = true,
    .bigEndian = false,
    .mark = true,
    .declares = "UTF-8",
    .blankLineFirst = false,
    .appended = "",
    .cut = Cut::None,
    .refusal = nullptr};
inline constexpr FileEncoding kNotepadUnicodeCut =
    WithCut(kNotepadUnicode, "Notepad's \"Unicode\" with a character cut to its high surrogate", Cut::KeepsFirstUnit,
            "Ill-formed UTF-16: lone high surrogate");

// A text holding a character outside the Basic Multilingual Plane, for the
// forms that cut one: "🎬 Стоп" ("🎬" is U+1F3AC, D83C DFAC in UTF-16).
inline constexpr char kWideCharacterText[] = "\xf0\x9f\x8e\xac \xd0\xa1\xd1\x82\xd0\xbe\xd0\xbf";

inline constexpr FileEncoding kFileEncodings[] = {
    {"UTF-8", false, false, false, "UTF-8", false, "", Cut::None, nullptr},
    {"UTF-16LE with a mark", true, false, true, "UTF-16", false, "", Cut::None, nullptr},
    {"UTF-16LE without a mark", true, false, false, "UTF-16", false, "", Cut::None, nullptr},
    {"UTF-16BE with a mark", true, true, true, "UTF-16", false, "", Cut::None, nullptr},
    {"UTF-16BE without a mark", true, true, false, "UTF-16", false, "", Cut::None, nullptr},
    kNotepadUnicode,
    {"UTF-16LE without a mark, still declaring UTF-8", true, false, false, "UTF-8", false, "", Cut::None, nullptr},
    {"UTF-16BE with a mark, still declaring UTF-8 (Notepad's \"Unicode big endian\")", true, true, true, "UTF-8", false,
     "", Cut::None, nullptr},
    {"UTF-16BE without a mark, still declaring UTF-8", true, true, false, "UTF-8", false, "", Cut::None, nullptr},
    {"UTF-8 with a mark (Notepad's \"UTF-8 with BOM\")", false, false, true, "UTF-8", false, "", Cut::None, nullptr},
    {"UTF-8 with a mark, still declaring ISO-8859-1 (\"UTF-8 with BOM\" of a Latin-1 file)", false, false, true,
     "ISO-8859-1", false, "", Cut::None, nullptr},
    {"UTF-8 with a mark, still declaring US-ASCII", false, false, true, "US-ASCII", false, "", Cut::None, nullptr},
    {"UTF-8 with a mark, still declaring windows-1252", false, false, true, "windows-1252", false, "", Cut::None,
     nullptr},
    {"UTF-8 with a mark, still declaring UTF-16", false, false, true, "UTF-16", false, "", Cut::None, nullptr},
    {"Notepad's \"Unicode\" with a blank line before the declaration", true, false, true, "UTF-8", true, "", Cut::None,
     nullptr},
    {"Notepad's \"Unicode big endian\" with a blank line before the declaration", true, true, true, "UTF-8", true, "",
     Cut::None, nullptr},
    {"Notepad's \"UTF-8 with BOM\" with a blank line before the declaration", false, false, true, "UTF-8", true, "",
     Cut::None, nullptr},
    {"Notepad's \"Unicode\" and a line feed appended by an 8-bit tool", true, false, true, "UTF-8", false, "\n",
     Cut::None, nullptr},
    {"Notepad's \"Unicode big endian\" and a carriage return appended by an 8-bit tool", true, true, true, "UTF-8",
     false, "\r", Cut::None, nullptr},
    {"UTF-16LE without a mark and a line feed appended by an 8-bit tool", true, false, false, "UTF-8", false, "\n",
     Cut::None, nullptr},
    // Refused.
    {"UTF-8 still declaring UTF-16 (a UTF-16 file saved as UTF-8 without a mark)", false, false, false, "UTF-16", false,
     "", Cut::None, "encoding specified in XML declaration is incorrect"},
    kNotepadUnicodeCut,
    {"UTF-16BE without a mark, a character that lost its high surrogate", true, true, false, "UTF-8", false, "",
     Cut::LosesFirstUnit, "Ill-formed UTF-16: lone low surrogate"},
    {"UTF-8 with a character cut to its lead byte", false, false, false, "UTF-8", false, "", Cut::KeepsFirstUnit,
     "not well-formed (invalid token)"},
    {"Notepad's \"UTF-8 with BOM\" with a character that lost its lead byte", false, false, true, "UTF-8", false, "",
     Cut::LosesFirstUnit, "not well-formed (invalid token)"},
};

// Applies a cut to the first character outside the Basic Multilingual Plane
// of a text of units (UTF-16 units or UTF-8 bytes); isLead tells its first
// unit, units its length in units.
template <typename Text, typename IsLead>
void CutFirstWideCharacter(Text& text, Cut cut, IsLead isLead, size_t units) {
    for (size_t at = 0; cut != Cut::None && at < text.size(); at++) {
        if (!isLead(text[at]))
            continue;
        if (cut == Cut::KeepsFirstUnit)
            text.erase(at + 1, units - 1);
        else
            text.erase(at, 1);
        return;
    }
}

// The UTF-8 text in the form: its declaration naming UTF-8 names what the
// form declares, then the bytes of the encoding, the mark first.
inline std::string Encode(const std::string& utf8, const FileEncoding& encoding) {
    std::string text = utf8;
    const std::string declared = "encoding=\"UTF-8\"";
    size_t at = text.find(declared);
    if (at != std::string::npos)
        text.replace(at, declared.size(), std::string("encoding=\"") + encoding.declares + "\"");
    if (encoding.blankLineFirst)
        text.insert(0, "\r\n");
    if (!encoding.utf16) {
        CutFirstWideCharacter(
            text, encoding.cut, [](char c) { return (unsigned char)c >= 0xF0; }, 4);
        return (encoding.mark ? "\xEF\xBB\xBF" : "") + text + encoding.appended;
    }
    std::wstring units;
    int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), nullptr, 0);
    units.resize(size_t(n));
    MultiByteToWideChar(CP_UTF8, 0, text.data(), (int)text.size(), units.data(), n);
    CutFirstWideCharacter(
        units, encoding.cut, [](wchar_t u) { return u >= 0xD800 && u <= 0xDBFF; }, 2);
    if (encoding.mark)
        units.insert(units.begin(), L'\xFEFF');
    std::string bytes;
    for (wchar_t unit : units) {
        char low = char(unit & 0xFF), high = char((unit >> 8) & 0xFF);
        bytes += encoding.bigEndian ? high : low;
        bytes += encoding.bigEndian ? low : high;
    }
    return bytes + encoding.appended;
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
