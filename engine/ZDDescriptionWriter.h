// The writer of the multi-source description ("qzmulsrc") handed to the
// encoder library: its groups, track lines, attributes and media paths,
// written from the timeline's pieces. UTF-8, tab indentation, CR LF line ends;
// an attribute is name="value".
#pragma once

#include <stdint.h>

#include <string>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"

class ConvertSessionLists;

class ZDDescriptionWriter {
public:
    // Reads the project folder, the recording's format, the size mode and the
    // export size of the lists, and stores each audio group's values through
    // them (borrowed).
    explicit ZDDescriptionWriter(ConvertSessionLists& owner) : lists(owner) {}

    // A whole group: its start tag, one line a piece (pieces that give no line
    // left out), its end tag; empty for an empty list or a group that cannot
    // be opened. The video group takes the export size, else the timeline's
    // group size; the audio group stores its format, channels and sample rate
    // in the export settings.
    std::string WriteVideoGroups(CFArrayRef groups);
    std::string WriteAudioGroups(CFArrayRef groups);
    // A group's attribute dictionary (width and height truncated to integers).
    static CFRef<CFMutableDictionaryRef> MakeVideoGroupInfo(float width, float height, uint64_t fps);
    static CFRef<CFMutableDictionaryRef> MakeAudioGroupInfo(uint64_t sampleRate, uint64_t channels);
    // A group's start tag; empty when a key of the info is missing.
    static std::string VideoGroupOpen(CFDictionaryRef info);
    static std::string AudioGroupOpen(CFDictionaryRef info);
    // A piece's track element, empty for one that lacks a key of its kind;
    // a piece without a clip gets "offset" 0 and "total" end - start. Its
    // "end" carries the remainder of the lines this writer wrote before it in
    // the same group (see EndAttribute).
    std::string VideoTrackLine(CFMutableDictionaryRef piece);
    std::string AudioTrackLine(CFMutableDictionaryRef piece);
    // kept: no caller in this program
    static bool IsValidTrack(CFDictionaryRef dict);
    static bool IsValidAudioTrack(CFDictionaryRef dict);
    static bool IsValidVideoTrack(CFDictionaryRef dict);
    // UTF-8 path of a piece's media file, or of the fill medium of its kind.
    std::string SectionFilePath(CFDictionaryRef piece);
    // The UTF-8 paths of the files that the pieces written so far name and
    // that are not there (each once, in the order written): their lines name
    // the fill medium instead.
    const std::vector<std::string>& MissingFiles() const { return missingFiles; }
    // The attributes of the group start tags and the track elements.
    static std::string TypeAttribute(CFDictionaryRef dict);
    static std::string WidthAttribute(CFDictionaryRef dict);
    static std::string HeightAttribute(CFDictionaryRef dict);
    static std::string FpsAttribute(CFDictionaryRef dict);
    static std::string SampleRateAttribute(CFDictionaryRef dict);
    static std::string ChannelsAttribute(CFDictionaryRef dict);
    std::string FileAttribute(CFDictionaryRef dict);
    static std::string StartAttribute(CFDictionaryRef dict);
    static std::string EndAttribute(CFDictionaryRef dict);
    // The "end" of a piece after lines whose totals sum to writtenBefore µs:
    // (writtenBefore + total) / 1000 - writtenBefore / 1000 ms, "0" for a
    // total of 0. The encoder library places each piece at the sum of the
    // lengths before it, so the piece starts within a millisecond of
    // writtenBefore however many lines come before it.
    static std::string EndAttribute(CFDictionaryRef dict, uint64_t writtenBefore);
    static std::string VfAttribute(CFDictionaryRef dict);
    // The fixed texts of a document.
    static std::string XmlDeclaration();
    static std::string XmlRootOpen();
    static std::string XmlRootClose();
    static std::string XmlGroupClose();
    static std::string XmlIndent();
    static std::string XmlLineEnd();
    // A whole description around the groups' text.
    static std::string XmlDocument(const std::string& groups);

private:
    // A group: its open line, then one line a piece (lineOf; empty lines left
    // out), then its close.
    std::string GroupText(const std::string& open, CFArrayRef groups,
                          std::string (ZDDescriptionWriter::*lineOf)(CFMutableDictionaryRef));
    // The "end" attribute of the next line of the group; adds the piece's
    // total to writtenTotal.
    std::string EndOfNextLine(CFDictionaryRef piece);
    // SectionFilePath; *missing: the path of the file the piece names when
    // it is not there (left as it is otherwise).
    std::string PieceFile(CFDictionaryRef piece, std::string* missing);

    ConvertSessionLists& lists;
    // Sum of the "total" (µs) of the lines written so far in the group being
    // written; GroupText starts it at 0 for each group.
    uint64_t writtenTotal = 0;
    std::vector<std::string> missingFiles;
};

// "%02d:%02d:%02d.%03d" of milliseconds; the hours wrap at 24.
std::string FormatXmlTime(uint64_t milliseconds);
// The UTF-8 text of a CF string value, empty for anything else.
// kept: no caller in this program
std::string StringValueToStdString(CFTypeRef value);
// Text with &, <, >, " and ' replaced by their XML entities.
std::string XmlEscapeAttribute(const std::string& text);
