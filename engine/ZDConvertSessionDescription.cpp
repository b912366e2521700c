// The description builds: the project's pieces laid on the timeline, then
// written as the multi-source description; the main document with one video
// and one audio group, the microphone document with one audio group.

#include "engine/ZDConvertSession.h"

#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "engine/ZDDescriptionWriter.h"
#include "engine/ZDTimeline.h"

void ZDConvertSession::BuildXml(std::string& xml) {
    xml.clear();
    ZDArrayRemoveAll(audioGroups);
    ZDArrayRemoveAll(videoGroups);
    missingMainFiles.clear();
    if (ZDArrayGetCount(audioTracks) == 0 && ZDArrayGetCount(videoTracks) == 0) {
        return;
    }
    CFRef<CFMutableArrayRef> audio(ZDArrayCreateMutableCopy(audioTracks));
    CFRef<CFMutableArrayRef> video(ZDArrayCreateMutableCopy(videoTracks));
    ZDTimeline timeline(*builderLists);
    timeline.FillRangeList(video, audio);
    timeline.BuildGroups(video, audio);

    ZDDescriptionWriter writer(*builderLists);
    std::string groups;
    if (ZDArrayGetCount(videoGroups) != 0) {
        groups += writer.WriteVideoGroups(videoGroups);
    }
    if (ZDArrayGetCount(audioGroups) != 0) {
        groups += writer.WriteAudioGroups(audioGroups);
    }
    xml = ZDDescriptionWriter::XmlDocument(groups);
    missingMainFiles = writer.MissingFiles();
}

void ZDConvertSession::BuildMicXml(std::string& xml, CFArrayRef ranges) {
    xml.clear();
    ZDArrayRemoveAll(microphoneGroups);
    missingMicFiles.clear();
    unsigned int micCount = ZDArrayGetCount(microphoneTracks);
    if (micCount == 0 || (ZDArrayGetCount(audioTracks) == 0 && ZDArrayGetCount(videoTracks) == 0)) {
        return;
    }
    CFRef<CFMutableArrayRef> microphone(ZDArrayCreateMutable());
    for (unsigned int i = 0; i < micCount; i++) {
        CFRef<CFMutableDictionaryRef> copy(ZDDictionaryCreateMutableCopy(ZDArrayGetObjectAtIndex(microphoneTracks, i)));
        ZDPlistHelp help;
        help.Attach(copy, 0);
        help.SetString(TRACK_TYPE_AUDIO, TRACK_KEY_TYPE);
        ZDArrayAppendObject(microphone, copy);
    }

    // The microphone is laid on the main document's range, so that it starts
    // together with the movie's audio and video.
    if (ZDArrayGetCount(ranges) == 0) {
        ZDTimeline(*builderLists).FillRangeList(videoTracks, audioTracks);
        ranges = rangeList;
    }
    unsigned int rangeCount = ZDArrayGetCount(ranges);
    for (unsigned int i = 0; i < rangeCount; i++) {
        CFDictionaryRef range = (CFDictionaryRef)ZDArrayGetObjectAtIndex(ranges, i);
        ZDArrayAppendArray(microphoneGroups, ZDTimeline::ClipAudioSections(range, microphone));
    }

    // No microphone piece falls inside the range: no microphone input at all.
    if (ZDArrayGetCount(microphoneGroups) == 0) {
        return;
    }
    ZDDescriptionWriter writer(*builderLists);
    xml = ZDDescriptionWriter::XmlDocument(writer.WriteAudioGroups(microphoneGroups));
    missingMicFiles = writer.MissingFiles();
}
