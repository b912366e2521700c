// ZDConvertSession's description writer operations and typed track values,
// handed on to ZDDescriptionWriter over the session's lists and to the track
// value functions.

#include "engine/ZDConvertSession.h"

#include "engine/TrackValues.h"
#include "engine/ZDDescriptionWriter.h"

// A new writer over *builderLists is made for each call and is gone on return, so MissingFiles
// cannot be read from it afterwards; BuildXml keeps one writer for both group kinds and reads
// MissingFiles from it.
std::string ZDConvertSession::WriteVideoGroups(CFArrayRef groups) {
    return ZDDescriptionWriter(*builderLists).WriteVideoGroups(groups);
}

std::string ZDConvertSession::WriteAudioGroups(CFArrayRef groups) {
    return ZDDescriptionWriter(*builderLists).WriteAudioGroups(groups);
}

// MakeVideoGroupInfo, MakeAudioGroupInfo and the group openers need no session lists and are
// handed on without a writer object.
CFRef<CFMutableDictionaryRef> ZDConvertSession::MakeVideoGroupInfo(float width, float height, uint64_t fps) {
    return ZDDescriptionWriter::MakeVideoGroupInfo(width, height, fps);
}

CFRef<CFMutableDictionaryRef> ZDConvertSession::MakeAudioGroupInfo(uint64_t sampleRate, uint64_t channels) {
    return ZDDescriptionWriter::MakeAudioGroupInfo(sampleRate, channels);
}

std::string ZDConvertSession::VideoGroupOpen(CFDictionaryRef info) { return ZDDescriptionWriter::VideoGroupOpen(info); }

std::string ZDConvertSession::AudioGroupOpen(CFDictionaryRef info) { return ZDDescriptionWriter::AudioGroupOpen(info); }

// Takes the piece mutable, as ZDDescriptionWriter::VideoTrackLine does, and needs *builderLists
// for it.
std::string ZDConvertSession::VideoTrackLine(CFMutableDictionaryRef piece) {
    return ZDDescriptionWriter(*builderLists).VideoTrackLine(piece);
}

std::string ZDConvertSession::AudioTrackLine(CFMutableDictionaryRef piece) {
    return ZDDescriptionWriter(*builderLists).AudioTrackLine(piece);
}

bool ZDConvertSession::IsValidTrack(CFDictionaryRef dict) { return ZDDescriptionWriter::IsValidTrack(dict); }

bool ZDConvertSession::IsValidAudioTrack(CFDictionaryRef dict) { return ZDDescriptionWriter::IsValidAudioTrack(dict); }

bool ZDConvertSession::IsValidVideoTrack(CFDictionaryRef dict) { return ZDDescriptionWriter::IsValidVideoTrack(dict); }

// The file is found through the writer over *builderLists; PreviewBitmap uses this path and gives
// no bitmap when no file is there.
std::string ZDConvertSession::SectionFilePath(CFDictionaryRef piece) {
    return ZDDescriptionWriter(*builderLists).SectionFilePath(piece);
}

std::string ZDConvertSession::TypeAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::TypeAttribute(dict); }

std::string ZDConvertSession::WidthAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::WidthAttribute(dict); }

std::string ZDConvertSession::HeightAttribute(CFDictionaryRef dict) {
    return ZDDescriptionWriter::HeightAttribute(dict);
}

std::string ZDConvertSession::FpsAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::FpsAttribute(dict); }

std::string ZDConvertSession::SampleRateAttribute(CFDictionaryRef dict) {
    return ZDDescriptionWriter::SampleRateAttribute(dict);
}

std::string ZDConvertSession::ChannelsAttribute(CFDictionaryRef dict) {
    return ZDDescriptionWriter::ChannelsAttribute(dict);
}

// Like SectionFilePath, FileAttribute needs a writer over the session lists; the other attribute
// helpers read only the dictionary.
std::string ZDConvertSession::FileAttribute(CFDictionaryRef dict) {
    return ZDDescriptionWriter(*builderLists).FileAttribute(dict);
}

std::string ZDConvertSession::StartAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::StartAttribute(dict); }

std::string ZDConvertSession::EndAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::EndAttribute(dict); }

std::string ZDConvertSession::VfAttribute(CFDictionaryRef dict) { return ZDDescriptionWriter::VfAttribute(dict); }

// BuildXml and BuildMicXml build the whole document with ZDDescriptionWriter::XmlDocument from the
// group text; these pieces come from the same writer.
std::string ZDConvertSession::XmlDeclaration() { return ZDDescriptionWriter::XmlDeclaration(); }

std::string ZDConvertSession::XmlRootOpen() { return ZDDescriptionWriter::XmlRootOpen(); }

std::string ZDConvertSession::XmlRootClose() { return ZDDescriptionWriter::XmlRootClose(); }

std::string ZDConvertSession::XmlGroupClose() { return ZDDescriptionWriter::XmlGroupClose(); }

std::string ZDConvertSession::XmlIndent() { return ZDDescriptionWriter::XmlIndent(); }

// WriteNewFile writes the text byte for byte and expects lines already ended with CR LF, so line
// ends are not converted on the way to disk.
std::string ZDConvertSession::XmlLineEnd() { return ZDDescriptionWriter::XmlLineEnd(); }

// These four hand on to the global functions of the same names; the :: prefix is needed, since an
// unqualified call inside the member would name the member itself and call it again without end.
uint64_t ZDConvertSession::GetTrackULongLong(CFDictionaryRef dict, const char* key) {
    return ::GetTrackULongLong(dict, key);
}

float ZDConvertSession::GetTrackFloat(CFDictionaryRef dict, const char* key) { return ::GetTrackFloat(dict, key); }

bool ZDConvertSession::IsAudioTrack(CFDictionaryRef dict) { return ::IsAudioTrack(dict); }

bool ZDConvertSession::IsVideoTrack(CFDictionaryRef dict) { return ::IsVideoTrack(dict); }
