// The writer of the multi-source description ("qzmulsrc") handed to the
// encoder library: its groups, track lines and attributes, written from the
// timeline's pieces. UTF-8, tab indentation, CR LF line ends.

#include "engine/ZDDescriptionWriter.h"

#include <algorithm>

#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDString.h"
#include "engine/ConvertSessionLists.h"
#include "engine/ConvertStatusText.h"
#include "engine/TrackValues.h"
#include "engine/ZDTimeline.h"

// Fill media paths are written with forward slashes and are relative to the module directory. A
// piece whose named file is absent, or that names no file, is written with one of these instead.
#define FILL_SILENT_AUDIO "/testvideo/silent.mp2"
#define FILL_BLACK_VIDEO "/testvideo/test.avi"
// Every video group start tag declares this fps, whatever fps its pieces carry.
#define GROUP_FPS 30

namespace {

// If Attach fails, the key counts as missing, so HasKeys reports false for that dictionary.
bool HasKey(CFDictionaryRef dict, const char* key) {
    ZDPlistHelp help;
    return help.Attach(dict, 0) && help.HasKey(key);
}

// The array reference gives N from the static key tables, so no count is passed. The first missing
// key ends the check.
template <size_t N>
bool HasKeys(CFDictionaryRef dict, const char* const (&keys)[N]) {
    for (const char* key : keys) {
        if (!HasKey(dict, key)) {
            return false;
        }
    }
    return true;
}

// Only the value is escaped, not the name; every caller passes a literal name. Example: the value
// a"b gives name="a&quot;b".
std::string Attribute(const char* name, const std::string& value) {
    return std::string(name) + "=\"" + XmlEscapeAttribute(value) + "\"";
}

// Float to a non-negative integer, truncated toward zero.
uint64_t TruncateToCount(float value) { return value > 0 ? (uint64_t)value : 0; }

// A length of total µs after lengths of writtenBefore µs, in milliseconds that
// carry the remainder of the ones before, so truncations do not add up.
std::string LengthText(uint64_t writtenBefore, uint64_t total) {
    // Example with three pieces of 1500 µs each: 1500/1000-0=1, 3000/1000-1=2, 4500/1000-3=1.
    // These sum to 4 ms, matching 4500 µs truncated; truncating each piece alone would give 3. A
    // zero total gives the literal "0", not a formatted time.
    return total == 0 ? std::string("0") : FormatXmlTime((writtenBefore + total) / 1000 - writtenBefore / 1000);
}

// With nothing written before, this is plain truncation to milliseconds, and zero gives "0".
std::string TimeText(uint64_t microseconds) { return LengthText(0, microseconds); }

// Joins a system-code-page folder and a UTF-8 name and gives UTF-8. The join is
// done in the code page when the name survives the trip there, so that a
// non-ASCII folder is converted exactly once; otherwise bytewise in UTF-8.
std::string JoinProjectPath(const std::string& folderAnsi, const std::string& nameUtf8) {
    // Characters the code page lacks are lost here, and the round-trip comparison below detects
    // that.
    std::string nameAnsi = Utf8ToAnsi(nameUtf8.c_str());
    // An empty name always takes this code-page branch.
    if (nameUtf8.empty() || AnsiToUtf8(nameAnsi.c_str()) == nameUtf8) {
        return AnsiToUtf8(PathAppendComponent(folderAnsi, nameAnsi).c_str());
    }
    std::string folder = AnsiToUtf8(folderAnsi.c_str());
    std::string name = nameUtf8;
    // Only one leading backslash is dropped, so the join does not double the separator.
    if (!name.empty() && name[0] == '\\') {
        name.erase(0, 1);
    }
    if (folder.empty()) {
        return name;
    }
    // A separator is added only when the folder is longer than one character and does not already
    // end in one.
    if (folder.back() != '\\' && folder.size() > 1) {
        folder += '\\';
    }
    std::string joined = folder + name;
    // A name that was a lone backslash is empty after the strip, and the trailing separator it
    // leaves is removed here.
    if (joined.size() > 1 && joined.back() == '\\') {
        joined.pop_back();
    }
    return joined;
}

std::string FillMediaPath(const char* relative) {
    std::string component = relative;
    // The component is converted to backslashes, joined with the module directory in the code
    // page, then converted to UTF-8 once.
    StringReplaceChar(component, '/', '\\');
    return AnsiToUtf8(PathAppendComponent(GetModuleDirectory(), component).c_str());
}

}  // namespace

std::string FormatXmlTime(uint64_t milliseconds) { return FormatMilliseconds(milliseconds); }

std::string StringValueToStdString(CFTypeRef value) {
    // Null and non-string values give an empty string rather than failing.
    if (!value || CFGetTypeID(value) != CFStringGetTypeID()) {
        return std::string();
    }
    return ZDStringToStdString(value);
}

std::string XmlEscapeAttribute(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    // The escaping works byte by byte. UTF-8 sequences pass unchanged because none of their bytes
    // equal these ASCII characters.
    for (char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&apos;"; break;
        default: escaped += c; break;
        }
    }
    return escaped;
}

// XmlDocument and GroupText assemble these fixed texts, so changing XmlIndent or XmlLineEnd
// changes every output line.
std::string ZDDescriptionWriter::XmlDeclaration() { return "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>"; }
std::string ZDDescriptionWriter::XmlRootOpen() { return "<qzmulsrc>"; }
std::string ZDDescriptionWriter::XmlRootClose() { return "</qzmulsrc>"; }
std::string ZDDescriptionWriter::XmlGroupClose() { return "</qzgroup>"; }
std::string ZDDescriptionWriter::XmlIndent() { return "\t"; }
std::string ZDDescriptionWriter::XmlLineEnd() { return "\r\n"; }

bool ZDDescriptionWriter::IsValidAudioTrack(CFDictionaryRef dict) {
    static const char* const keys[] = {TRACK_KEY_CHANNELS, TRACK_KEY_SAMPLE_RATE, TRACK_KEY_FILE,
                                       TRACK_KEY_START,    TRACK_KEY_END,         TRACK_KEY_TRACKID};
    // The kind check comes first, so an audio dictionary that has every video key still fails the
    // video check.
    return IsAudioTrack(dict) && HasKeys(dict, keys);
}

bool ZDDescriptionWriter::IsValidVideoTrack(CFDictionaryRef dict) {
    static const char* const keys[] = {TRACK_KEY_WIDTH, TRACK_KEY_HEIGHT, TRACK_KEY_FPS,    TRACK_KEY_FILE,
                                       TRACK_KEY_START, TRACK_KEY_END,    TRACK_KEY_TRACKID};
    return IsVideoTrack(dict) && HasKeys(dict, keys);
}

bool ZDDescriptionWriter::IsValidTrack(CFDictionaryRef dict) {
    // Anything not audio is checked as video, so a dictionary of neither kind fails.
    return IsAudioTrack(dict) ? IsValidAudioTrack(dict) : IsValidVideoTrack(dict);
}

std::string ZDDescriptionWriter::TypeAttribute(CFDictionaryRef dict) {
    std::string type = GetTrackString(dict, TRACK_KEY_TYPE);
    // An empty type gives no attribute at all, and both group opens treat that as failure.
    return type.empty() ? std::string() : Attribute("type", type);
}

std::string ZDDescriptionWriter::WidthAttribute(CFDictionaryRef dict) {
    // The cast to int truncates toward zero, so 1279.9 writes width="1279".
    return Attribute("width", FormatString("%d", (int)GetTrackFloat(dict, TRACK_KEY_WIDTH)));
}

std::string ZDDescriptionWriter::HeightAttribute(CFDictionaryRef dict) {
    return Attribute("height", FormatString("%d", (int)GetTrackFloat(dict, TRACK_KEY_HEIGHT)));
}

std::string ZDDescriptionWriter::FpsAttribute(CFDictionaryRef dict) {
    return Attribute("fps", FormatString("%llu", (unsigned long long)GetTrackULongLong(dict, TRACK_KEY_FPS)));
}

std::string ZDDescriptionWriter::SampleRateAttribute(CFDictionaryRef dict) {
    uint64_t rate = GetTrackULongLong(dict, TRACK_KEY_SAMPLE_RATE);
    // A missing or zero rate writes 44100, and channels below default to 2. These defaults exist
    // only in the text, not in the info dictionary.
    return Attribute("sample_rate", FormatString("%llu", (unsigned long long)(rate ? rate : 44100)));
}

std::string ZDDescriptionWriter::ChannelsAttribute(CFDictionaryRef dict) {
    uint64_t channels = GetTrackULongLong(dict, TRACK_KEY_CHANNELS);
    return Attribute("channels", FormatString("%llu", (unsigned long long)(channels ? channels : 2)));
}

std::string ZDDescriptionWriter::FileAttribute(CFDictionaryRef dict) {
    std::string missing;
    std::string path = PieceFile(dict, &missing);
    // The linear search keeps each missing path once, in first-seen order.
    if (!missing.empty() && std::find(missingFiles.begin(), missingFiles.end(), missing) == missingFiles.end()) {
        missingFiles.push_back(missing);
    }
    return Attribute("file", path);
}

std::string ZDDescriptionWriter::StartAttribute(CFDictionaryRef dict) {
    // "start" is the clip offset into the media file, not the piece's timeline start.
    return Attribute("start", TimeText(GetTrackULongLong(dict, TRACK_KEY_OFFSET)));
}

std::string ZDDescriptionWriter::EndAttribute(CFDictionaryRef dict) { return EndAttribute(dict, 0); }

std::string ZDDescriptionWriter::EndAttribute(CFDictionaryRef dict, uint64_t writtenBefore) {
    // The length comes from the clip "total", not from end minus start.
    return Attribute("end", LengthText(writtenBefore, GetTrackULongLong(dict, TRACK_KEY_TOTAL)));
}

std::string ZDDescriptionWriter::VfAttribute(CFDictionaryRef dict) {
    ZDPlistHelp help;
    if (!help.Attach(dict, 0)) {
        return std::string();
    }
    // Only playpage values 2 and 1 add a transpose filter; any other value adds nothing.
    switch (help.GetInt(TRACK_KEY_PLAYPAGE)) {
    case 2: return Attribute("vf", "transpose=2");
    case 1: return Attribute("vf", "transpose=1");
    default: return std::string();
    }
}

std::string ZDDescriptionWriter::SectionFilePath(CFDictionaryRef piece) {
    std::string missing;
    // The missing path is discarded here, so calls through SectionFilePath never add to
    // MissingFiles.
    return PieceFile(piece, &missing);
}

std::string ZDDescriptionWriter::PieceFile(CFDictionaryRef piece, std::string* missing) {
    std::string name = GetTrackString(piece, TRACK_KEY_FILE);
    StringReplaceChar(name, '/', '\\');
    // The join happens even for an empty or "none" name. It is what comes back for a piece that is
    // neither audio nor video.
    std::string joined = JoinProjectPath(lists.ProjectFolder(), name);
    // The "none" marker is compared without regard to case.
    const bool named = !name.empty() && !StringEqualsNoCase(name, TRACK_FILE_NONE);
    if (named && FileExists(joined.c_str())) {
        return joined;
    }
    // Only a named but absent file is reported; a "none" gap record gets fill media silently.
    if (named) {
        *missing = joined;
    }
    if (IsAudioTrack(piece)) {
        return FillMediaPath(FILL_SILENT_AUDIO);
    }
    if (IsVideoTrack(piece)) {
        return FillMediaPath(FILL_BLACK_VIDEO);
    }
    return joined;
}

CFRef<CFMutableDictionaryRef> ZDDescriptionWriter::MakeVideoGroupInfo(float width, float height, uint64_t fps) {
    CFRef<CFMutableDictionaryRef> info(ZDDictionaryCreateMutable());
    ZDPlistHelp help;
    help.Attach(info, 0);
    help.SetString(TRACK_TYPE_VIDEO, TRACK_KEY_TYPE);
    // TruncateToCount turns a negative or zero size into 0. The fps is stored unchanged.
    help.SetULongLong(TruncateToCount(width), TRACK_KEY_WIDTH);
    help.SetULongLong(TruncateToCount(height), TRACK_KEY_HEIGHT);
    help.SetULongLong(fps, TRACK_KEY_FPS);
    return info;
}

CFRef<CFMutableDictionaryRef> ZDDescriptionWriter::MakeAudioGroupInfo(uint64_t sampleRate, uint64_t channels) {
    CFRef<CFMutableDictionaryRef> info(ZDDictionaryCreateMutable());
    ZDPlistHelp help;
    help.Attach(info, 0);
    help.SetString(TRACK_TYPE_AUDIO, TRACK_KEY_TYPE);
    help.SetULongLong(sampleRate, TRACK_KEY_SAMPLE_RATE);
    help.SetULongLong(channels, TRACK_KEY_CHANNELS);
    return info;
}

std::string ZDDescriptionWriter::VideoGroupOpen(CFDictionaryRef info) {
    static const char* const keys[] = {TRACK_KEY_TYPE, TRACK_KEY_WIDTH, TRACK_KEY_HEIGHT, TRACK_KEY_FPS};
    if (!HasKeys(info, keys)) {
        return std::string();
    }
    std::string type = TypeAttribute(info);
    if (type.empty()) {
        return std::string();
    }
    // The start tag ends in " >", with a space before the bracket, like the track lines' " />".
    return "<qzgroup " + type + " " + WidthAttribute(info) + " " + HeightAttribute(info) + " " + FpsAttribute(info) +
           " >";
}

std::string ZDDescriptionWriter::AudioGroupOpen(CFDictionaryRef info) {
    static const char* const keys[] = {TRACK_KEY_TYPE, TRACK_KEY_SAMPLE_RATE, TRACK_KEY_CHANNELS};
    if (!HasKeys(info, keys)) {
        return std::string();
    }
    std::string type = TypeAttribute(info);
    if (type.empty()) {
        return std::string();
    }
    return "<qzgroup " + type + " " + SampleRateAttribute(info) + " " + ChannelsAttribute(info) + " >";
}

// Gives a piece without a clip "offset" 0 and "total" end - start.
std::string ZDDescriptionWriter::AudioTrackLine(CFMutableDictionaryRef piece) {
    if (!IsValidAudioTrack(piece)) {
        return std::string();
    }
    // SetDefaultClip writes into the caller's dictionary, so the group array is changed in place.
    // Pieces that already carry "offset" and "total" keep them.
    ZDTimeline::SetDefaultClip(piece);
    // Validity requires "start", "end" and "trackid", yet the line itself is built from "offset"
    // and "total".
    return "<qztrack " + FileAttribute(piece) + " " + StartAttribute(piece) + " " + EndOfNextLine(piece) + " />";
}

std::string ZDDescriptionWriter::VideoTrackLine(CFMutableDictionaryRef piece) {
    if (!IsValidVideoTrack(piece)) {
        return std::string();
    }
    ZDTimeline::SetDefaultClip(piece);
    std::string line =
        "<qztrack " + FileAttribute(piece) + " " + StartAttribute(piece) + " " + EndOfNextLine(piece) + " ";
    // Only video lines can carry vf. An empty result adds nothing, leaving one space before "/>".
    std::string vf = VfAttribute(piece);
    if (!vf.empty()) {
        line += vf + " ";
    }
    return line + "/>";
}

std::string ZDDescriptionWriter::WriteVideoGroups(CFArrayRef groups) {
    unsigned int count = ZDArrayGetCount(groups);
    if (count == 0) {
        return std::string();
    }
    // A zero export width or height means none was chosen, so the timeline's size by size mode is
    // used. That size is 0×0 when the scan finds no frame sizes.
    ZDSize chosen = lists.ExportSize();
    float width = chosen.width;
    float height = chosen.height;
    if (width == 0 || height == 0) {
        ZDSize size = ZDTimeline(lists).VideoGroupSize(groups);
        width = size.width;
        height = size.height;
    }
    // The group always declares GROUP_FPS.
    std::string open = VideoGroupOpen(MakeVideoGroupInfo(width, height, GROUP_FPS));
    if (open.empty()) {
        return std::string();
    }
    return GroupText(open, groups, &ZDDescriptionWriter::VideoTrackLine);
}

std::string ZDDescriptionWriter::WriteAudioGroups(CFArrayRef groups) {
    unsigned int count = ZDArrayGetCount(groups);
    if (count == 0) {
        return std::string();
    }
    // The first piece's channels and sample rate speak for the whole group; later pieces are not
    // compared.
    CFDictionaryRef first = (CFDictionaryRef)ZDArrayGetObjectAtIndex(groups, 0);
    uint64_t channels = GetTrackULongLong(first, TRACK_KEY_CHANNELS);
    uint64_t sampleRate = GetTrackULongLong(first, TRACK_KEY_SAMPLE_RATE);
    // A nonzero recording format from the lists wins over the first piece's "format".
    uint32_t format = lists.RecordingFormat();
    if (format == 0) {
        format = (uint32_t)GetTrackULongLong(first, TRACK_KEY_FORMAT);
    }
    std::string open = AudioGroupOpen(MakeAudioGroupInfo(sampleRate, channels));
    if (open.empty()) {
        return std::string();
    }
    // This is stored only once the start tag exists, and with the raw values. A zero rate or
    // channel count is stored as 0 even though the tag shows 44100 or 2.
    lists.StoreAudioSettings(format, channels, sampleRate);

    return GroupText(open, groups, &ZDDescriptionWriter::AudioTrackLine);
}

std::string ZDDescriptionWriter::EndOfNextLine(CFDictionaryRef piece) {
    // The end uses the sum before this piece, and only then is the total added. Swapping the two
    // lines would count the piece in its own end.
    std::string end = EndAttribute(piece, writtenTotal);
    writtenTotal += GetTrackULongLong(piece, TRACK_KEY_TOTAL);
    return end;
}

std::string ZDDescriptionWriter::GroupText(const std::string& open, CFArrayRef groups,
                                           std::string (ZDDescriptionWriter::*lineOf)(CFMutableDictionaryRef)) {
    // The sum is reset per group, so each group's lines count from zero.
    writtenTotal = 0;
    std::string text = XmlIndent() + open + XmlLineEnd();
    unsigned int count = ZDArrayGetCount(groups);
    for (unsigned int i = 0; i < count; i++) {
        CFTypeRef piece = ZDArrayGetObjectAtIndex(groups, i);
        std::string line = (this->*lineOf)((CFMutableDictionaryRef)piece);
        // An invalid piece returns before EndOfNextLine, so it adds nothing to writtenTotal. The
        // next line's end is computed as if that piece were absent.
        if (!line.empty()) {
            text += XmlIndent() + XmlIndent() + line + XmlLineEnd();
        }
    }
    return text + XmlIndent() + XmlGroupClose() + XmlLineEnd();
}

std::string ZDDescriptionWriter::XmlDocument(const std::string& groups) {
    // The groups text is inserted as it is, so it must carry its own indentation and line ends, as
    // GroupText output does. An empty string gives a root with no groups.
    return XmlDeclaration() + XmlLineEnd() + XmlRootOpen() + XmlLineEnd() + groups + XmlRootClose() + XmlLineEnd();
}
