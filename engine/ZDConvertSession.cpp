// Opening a project: Info.plist, its tracks split by kind and ordered by "trackid".

#include "engine/ZDConvertSession.h"

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/RefusedFileLine.h"
#include "core/TextConvert.h"
#include "core/TrackKeys.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDObjectValue.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDPropertyList.h"
#include "core/ZDString.h"
#include "engine/ConvertSessionLists.h"
#include "engine/TrackValues.h"

// The session's lists as its timeline and description writer see them.
class ZDConvertSession::BuilderLists final : public ConvertSessionLists {
public:
    // Holds a reference only; the session owns this object through builderLists, so it never
    // outlives the session.
    explicit BuilderLists(ZDConvertSession& owner) : session(owner) {}

    CFMutableArrayRef RangeList() override { return session.rangeList; }
    CFMutableArrayRef AudioGroups() override { return session.audioGroups; }
    CFMutableArrayRef VideoGroups() override { return session.videoGroups; }
    int32_t SizeMode() override { return session.sizeMode; }
    const std::string& ProjectFolder() override { return session.projectFolder; }
    // Read from the root Info.plist's format key on each call, not cached.
    uint32_t RecordingFormat() override { return (uint32_t)GetTrackULongLong(session.root, TRACK_KEY_FORMAT); }
    ZDSize ExportSize() override { return session.ExportSize(); }
    void StoreAudioSettings(uint32_t format, uint64_t channels, uint64_t sampleRate) override {
        session.StoreAudioSettings(format, channels, sampleRate);
    }

private:
    ZDConvertSession& session;
};

// Only the reference is stored here, so no session field is read before it is set.
ZDConvertSession::ZDConvertSession() : builderLists(std::make_unique<BuilderLists>(*this)) {}

ZDConvertSession::~ZDConvertSession() = default;

std::unique_ptr<ZDConvertSession> ZDConvertSession::Create(const char* path) {
    if (!path) {
        return nullptr;
    }
    // The UTF-8 form serves the file check and the reader; the session keeps the path as given.
    std::string utf8 = AnsiToUtf8(path);
    if (!FileExists(utf8.c_str())) {
        return nullptr;
    }
    std::string refusal;
    CFRef<CFPropertyListRef> plist(ZDPropertyListCreateFromFile(utf8.c_str(), &refusal));
    if (!plist) {
        // A refusal is reported only when the reader gave a reason; any other read failure returns
        // nullptr without output.
        if (!refusal.empty()) {
            WriteRefusedFileLine(path, refusal);
        }
        return nullptr;
    }
    CFTypeRef tracksValue = nullptr;
    // A top level that is not a dictionary, or one without TRACKS_KEY, refuses the project.
    if (CFGetTypeID(plist) == CFDictionaryGetTypeID()) {
        ZDPlistHelp help;
        help.Attach(plist, 0);
        tracksValue = help.GetObject(TRACKS_KEY);
    }
    if (!tracksValue) {
        return nullptr;
    }
    std::unique_ptr<ZDConvertSession> session(new ZDConvertSession());
    if (!session->Init(path)) {
        return nullptr;
    }
    // root takes ownership of the parsed plist, and tracks is a borrowed pointer into it, valid
    // only while root holds it.
    session->root.reset((CFDictionaryRef)plist.release());
    session->tracks = tracksValue;
    // Needs tracks set and the lists made by Init.
    session->ClassifyTracks();
    return session;
}

bool ZDConvertSession::Init(const char* path) {
    if (!path || !*path) {
        return false;
    }
    infoPlistPath = path;
    projectFolder = PathDeleteLastComponent(infoPlistPath);
    CFRef<CFMutableArrayRef>* lists[] = {&audioTracks, &videoTracks, &microphoneTracks, &rangeList,
                                         &audioGroups, &videoGroups, &microphoneGroups};
    for (CFRef<CFMutableArrayRef>* list : lists) {
        // Every list starts as an empty array, never null, so later appends and ZDArraySetArray
        // always have a target.
        list->reset(ZDArrayCreateMutable());
    }
    ZDMyMutexLocker lock(exportSettingsLock);
    ExportSettings.reset(ZDDictionaryCreateMutable());
    return true;
}

CFMutableDictionaryRef ZDConvertSession::CopyExportSettings() {
    ZDMyMutexLocker lock(exportSettingsLock);
    // The caller owns the returned dictionary; without settings, a new empty one is returned.
    return ExportSettings ? CFDictionaryCreateMutableCopy(kCFAllocatorDefault, 0, ExportSettings)
                          : ZDDictionaryCreateMutable();
}

void ZDConvertSession::SetExportSize(float width, float height) {
    ZDMyMutexLocker lock(exportSettingsLock);
    ZDPlistHelp settings;
    // Writes ExportSettings only, so a running export, which reads its own copy, keeps its size.
    settings.Attach(ExportSettings, 0);
    settings.SetFloat(width, EXPORT_KEY_WIDTH);
    settings.SetFloat(height, EXPORT_KEY_HEIGHT);
}

void ZDConvertSession::SetExportMicrophone(bool microphone) {
    ZDMyMutexLocker lock(exportSettingsLock);
    ZDPlistHelp settings;
    settings.Attach(ExportSettings, 0);
    settings.SetBool(microphone ? 1 : 0, EXPORT_KEY_MICROPHONE);
}

void ZDConvertSession::UseExportSettings(CFRef<CFMutableDictionaryRef> copy) {
    ZDMyMutexLocker lock(exportSettingsLock);
    // An empty CFRef drops the copy, and SettingsInUse falls back to ExportSettings.
    exportSettingsCopy = std::move(copy);
}

bool ZDConvertSession::HasExportSettingsCopy() {
    ZDMyMutexLocker lock(exportSettingsLock);
    return (bool)exportSettingsCopy;
}

CFMutableDictionaryRef ZDConvertSession::SettingsInUse() {
    // Takes no lock; every caller in this file holds exportSettingsLock.
    return exportSettingsCopy ? exportSettingsCopy.get() : ExportSettings.get();
}

ZDSize ZDConvertSession::ExportSize() {
    ZDMyMutexLocker lock(exportSettingsLock);
    ZDPlistHelp settings;
    settings.Attach(SettingsInUse(), 0);
    return ZDSizeMake(settings.GetFloat(EXPORT_KEY_WIDTH), settings.GetFloat(EXPORT_KEY_HEIGHT));
}

bool ZDConvertSession::ExportMicrophone() {
    ZDMyMutexLocker lock(exportSettingsLock);
    ZDPlistHelp settings;
    settings.Attach(SettingsInUse(), 0);
    return settings.GetBool(EXPORT_KEY_MICROPHONE) != 0;
}

int ZDConvertSession::ExportChannels() {
    ZDMyMutexLocker lock(exportSettingsLock);
    ZDPlistHelp settings;
    settings.Attach(SettingsInUse(), 0);
    return settings.GetInt(EXPORT_KEY_CHANNELS);
}

void ZDConvertSession::StoreAudioSettings(uint32_t format, uint64_t channels, uint64_t sampleRate) {
    ZDMyMutexLocker lock(exportSettingsLock);
    // Both dictionaries receive the values, so they survive when the export's copy is dropped; a
    // missing copy is skipped.
    CFMutableDictionaryRef targets[] = {exportSettingsCopy, ExportSettings};
    for (CFMutableDictionaryRef target : targets) {
        if (!target) {
            continue;
        }
        ZDPlistHelp settings;
        settings.Attach(target, 0);
        settings.SetULongLong(format, EXPORT_KEY_FORMAT);
        settings.SetULongLong(channels, EXPORT_KEY_CHANNELS);
        settings.SetULongLong(sampleRate, EXPORT_KEY_SAMPLE_RATE);
    }
}

bool ZDConvertSession::ClassifyTracks() {
    CFRef<CFMutableArrayRef> audio(ZDArrayCreateMutable());
    CFRef<CFMutableArrayRef> video(ZDArrayCreateMutable());
    CFRef<CFMutableArrayRef> microphone(ZDArrayCreateMutable());
    // Dictionary values come in no set order, which is why each kind is sorted afterwards.
    CFRef<CFArrayRef> values(ZDDictionaryCopyAllValues(tracks));
    unsigned int count = ZDArrayGetCount(values);
    for (unsigned int i = 0; i < count; i++) {
        CFTypeRef track = ZDArrayGetObjectAtIndex(values, i);
        // Entries that are not dictionaries or lack a type string are skipped, and unknown types
        // are dropped.
        if (!track || CFGetTypeID(track) != CFDictionaryGetTypeID()) {
            continue;
        }
        ZDPlistHelp help;
        help.Attach(track, 0);
        CFTypeRef type = help.GetCFString(TRACK_KEY_TYPE);
        if (!type) {
            continue;
        }
        // Exact comparison: "Audio" is not "audio".
        std::string text = ZDStringToStdString(type);
        if (text == TRACK_TYPE_AUDIO) {
            ZDArrayAppendObject(audio, track);
        } else if (text == TRACK_TYPE_VIDEO) {
            ZDArrayAppendObject(video, track);
        } else if (text == TRACK_TYPE_MICROPHONE) {
            ZDArrayAppendObject(microphone, track);
        }
    }

    CFMutableArrayRef temporary[] = {audio, video, microphone};
    CFMutableArrayRef target[] = {audioTracks, videoTracks, microphoneTracks};
    for (int i = 0; i < 3; i++) {
        // The sorted results are copied into the existing member arrays, so the arrays AudioTracks
        // and the others hand out stay the same objects.
        ZDArraySetArray(target[i], SortTracksByTrackId(temporary[i], false));
    }
    // Always true.
    return true;
}

CFTypeRef ZDConvertSession::ArrayItemAt(CFTypeRef array, CFIndex index) {
    // Null, a non-array or a negative index gives nullptr, as does an index at or past the count.
    if (!array || CFGetTypeID(array) != CFArrayGetTypeID() || index < 0) {
        return nullptr;
    }
    if (index >= CFArrayGetCount((CFArrayRef)array)) {
        return nullptr;
    }
    return CFArrayGetValueAtIndex((CFArrayRef)array, index);
}

CFRef<CFMutableArrayRef> SortTracksByTrackId(CFTypeRef array, bool descending) {
    if (!array || CFGetTypeID(array) != CFArrayGetTypeID()) {
        return CFRef<CFMutableArrayRef>(ZDArrayCreateMutable());
    }
    // A single element is copied without sorting; empty and longer arrays go through the sorted
    // copy.
    if (ZDArrayGetCount(array) == 1) {
        return CFRef<CFMutableArrayRef>(ZDArrayCreateMutableCopy(array));
    }
    int flag = descending ? 1 : 0;
    // The direction travels as a CFNumber context that TrackIdSortCallback reads; the CFRef
    // releases it after the sort returns.
    CFRef<CFNumberRef> context(CFNumberCreate(kCFAllocatorDefault, kCFNumberIntType, &flag));
    return CFRef<CFMutableArrayRef>(ZDArrayCreateSortedCopy(array, TrackIdSortCallback, (void*)context.get()));
}

CFComparisonResult CompareTrackIds(const void* a, const void* b) {
    // Made once, kept for the life of the process.
    static CFStringRef key = ZDStringCreateWithCString(TRACK_KEY_TRACKID, ZD_UTF8_STRING_ENCODING);
    int64_t idA = ZDObjectGetLongLongValue(ZDDictionaryGetValue((CFTypeRef)a, key));
    int64_t idB = ZDObjectGetLongLongValue(ZDDictionaryGetValue((CFTypeRef)b, key));
    // Only the low 32 bits are compared, unsigned: -1 becomes 0xFFFFFFFF and sorts after 5, and
    // 0x100000002 compares as 2.
    return CompareUInt32((uint32_t)(uint64_t)idA, (uint32_t)(uint64_t)idB);
}

CFComparisonResult TrackIdSortCallback(const void* a, const void* b, void* context) {
    int descending = 0;
    // A missing context or one that is not a CFNumber leaves the order ascending.
    if (context && CFGetTypeID((CFTypeRef)context) == CFNumberGetTypeID()) {
        CFNumberGetValue((CFNumberRef)context, kCFNumberIntType, &descending);
    }
    // Descending order just swaps the arguments.
    return descending ? CompareTrackIds(b, a) : CompareTrackIds(a, b);
}

CFComparisonResult CompareUInt32(uint32_t a, uint32_t b) {
    if (a < b) {
        return kCFCompareLessThan;
    }
    // Equal ids compare equal, so the order of ties is left to the sort.
    return a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult CompareInt32(int32_t a, int32_t b) {
    if (a < b) {
        return kCFCompareLessThan;
    }
    return a > b ? kCFCompareGreaterThan : kCFCompareEqualTo;
}

CFComparisonResult CompareCFStrings(CFStringRef a, CFStringRef b) { return CFStringCompare(a, b, 0); }
