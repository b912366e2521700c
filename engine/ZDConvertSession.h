// One opened recording project: its Info.plist, the tracks split by kind, the
// lists that its timeline and description writer fill, the export choices
// and, while an export runs, the live encoder objects.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"
#include "core/ZDGeometry.h"
#include "core/ZDMyMutex.h"
#include "common/HeldFolder.h"
#include "engine/SizeMode.h"

class ConvertSessionEvents;
class ConvertSessionLists;
class IQZEnc2;
class myenc2_cb;
struct ZDConvertSessionTestAccess;

class ZDConvertSession {
public:
    ZDConvertSession();
    virtual ~ZDConvertSession();

    ZDConvertSession(const ZDConvertSession&) = delete;
    ZDConvertSession& operator=(const ZDConvertSession&) = delete;

    // Opens the project of an Info.plist (path in the system code page);
    // nullptr when it cannot be read or has no "tracks". An Info.plist whose
    // text the reader refuses is told on standard output (core/RefusedFileLine.h).
    static std::unique_ptr<ZDConvertSession> Create(const char* plistPath);

    // The project as opened: paths in the system code page, and the tracks of
    // each kind in ascending "trackid" (borrowed; fixed once opened).
    const std::string& InfoPlistPath() const { return infoPlistPath; }
    const std::string& ProjectFolder() const { return projectFolder; }
    CFArrayRef AudioTracks() const { return audioTracks; }
    CFArrayRef VideoTracks() const { return videoTracks; }
    CFArrayRef MicrophoneTracks() const { return microphoneTracks; }

    // The owner that receives the encoder events (not owned; nullptr: none).
    void SetDelegate(ConvertSessionEvents* owner) { delegate = owner; }
    // SIZE_MODE_*: the opened project's, or an export's while it builds.
    void SetSizeMode(int32_t mode) { sizeMode = mode; }

    // Multi-source description (UTF-8, CR LF line ends); empty when the
    // project has neither audio nor video.
    void BuildXml(std::string& xml);
    // ranges may be nullptr: the main description's range is used.
    void BuildMicXml(std::string& xml, CFArrayRef ranges);

    // Export choices. ExportSettings is read and written under its lock only;
    // these take it.
    CFMutableDictionaryRef CopyExportSettings();
    void SetExportSize(float width, float height);
    void SetExportMicrophone(bool microphone);
    // Takes the running export's own copy of the settings, which its
    // description builds and its run then read instead of ExportSettings;
    // an empty copy drops it again.
    void UseExportSettings(CFRef<CFMutableDictionaryRef> copy);
    bool HasExportSettingsCopy();
    // "width" and "height", "microphone", of the settings in use.
    ZDSize ExportSize();
    bool ExportMicrophone();

    // Encoder run (on the export's worker thread). outputPath is UTF-8.
    int Export(const std::string& mainXml, const std::string& outputPath, const std::string& micXml);
    int ExportWithoutMic(const std::string& mainXml, const std::string& outputPath);
    // Stops the running encode from another thread; nothing when none runs.
    void Abort();
    // Removes the description files on record, wherever their folder now
    // is; one that cannot be removed yet stays on record.
    void DeleteDescriptionFiles();
    // The running export's failure was told on standard output (by the
    // library's failure event); any thread.
    void NoteFailureTold() { failureTold = true; }

    // Encoder events, forwarded to the delegate; 0 without one.
    int NotifyInit(myenc2_cb* callback);
    int NotifyOpen(myenc2_cb* callback);
    int NotifyBegin(myenc2_cb* callback);
    int NotifyEnd(myenc2_cb* callback);
    int NotifyProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames);
    int NotifyVideoPicture(uint32_t bitsPerPixel, uint32_t pictureNumber, uint32_t timeMs, int32_t width,
                           int32_t height, const uint8_t* pixels, uint32_t length);

    // Typed values of any track dictionary (0, empty or false for a missing dictionary or key).
    static uint64_t GetTrackULongLong(CFDictionaryRef dict, const char* key);
    // kept: no caller in this program
    static float GetTrackFloat(CFDictionaryRef dict, const char* key);
    // kept: no caller in this program
    static bool IsAudioTrack(CFDictionaryRef dict);
    // kept: no caller in this program
    static bool IsVideoTrack(CFDictionaryRef dict);

    // Preview of the video track at that position of the video list (0 =
    // first), or nullptr; the caller owns the bitmap (DeleteObject).
    HBITMAP PreviewBitmap(CFIndex index);

private:
    friend struct ZDConvertSessionTestAccess;
    // The ConvertSessionLists of this session.
    class BuilderLists;
    // Where the encoder reads the descriptions of one run (system code page).
    struct DescriptionPaths {
        std::string main;
        std::string mic;          // empty without a microphone description or when it could not be written
        unsigned long error = 0;  // why the main description could not be written beside the output
    };

    // Opening.
    bool Init(const char* path);
    bool ClassifyTracks();
    static CFTypeRef ArrayItemAt(CFTypeRef array, CFIndex index);

    // The timeline's operations (ZDTimeline), handed on to it.
    // kept: no caller in this program
    CFRef<CFMutableArrayRef> ComputeRange(CFArrayRef video, CFArrayRef audio);
    // kept: no caller in this program
    CFRef<CFMutableArrayRef> ComputeRangeAll(CFArrayRef video, CFArrayRef audio, CFArrayRef microphone);
    // kept: no caller in this program
    void BuildGroups(CFArrayRef video, CFArrayRef audio);
    // kept: no caller in this program
    CFRef<CFMutableArrayRef> ClipAudioSections(CFDictionaryRef range, CFArrayRef list);
    // kept: no caller in this program
    CFRef<CFMutableArrayRef> ClipVideoSections(CFDictionaryRef range, CFArrayRef list);
    // kept: no caller in this program
    bool ClipSection(CFDictionaryRef range, CFMutableDictionaryRef piece, CFDictionaryRef unused);
    // kept: no caller in this program
    CFRef<CFMutableDictionaryRef> MakeAudioGap(uint64_t sampleRate, uint64_t channels, uint64_t start, uint64_t end);
    // kept: no caller in this program
    CFRef<CFMutableDictionaryRef> MakeVideoGap(float width, float height, uint64_t start, uint64_t end);
    // kept: no caller in this program
    ZDSize VideoGroupSize(CFArrayRef list);
    // kept: no caller in this program
    bool SetDefaultClip(CFMutableDictionaryRef piece);

    // The description writer's operations (ZDDescriptionWriter), handed on to it.
    // kept: no caller in this program
    std::string WriteVideoGroups(CFArrayRef groups);
    // kept: no caller in this program
    std::string WriteAudioGroups(CFArrayRef groups);
    // kept: no caller in this program
    CFRef<CFMutableDictionaryRef> MakeVideoGroupInfo(float width, float height, uint64_t fps);
    // kept: no caller in this program
    CFRef<CFMutableDictionaryRef> MakeAudioGroupInfo(uint64_t sampleRate, uint64_t channels);
    // kept: no caller in this program
    std::string VideoGroupOpen(CFDictionaryRef info);
    // kept: no caller in this program
    std::string AudioGroupOpen(CFDictionaryRef info);
    // kept: no caller in this program
    std::string VideoTrackLine(CFMutableDictionaryRef piece);
    // kept: no caller in this program
    std::string AudioTrackLine(CFMutableDictionaryRef piece);
    // kept: no caller in this program
    static bool IsValidTrack(CFDictionaryRef dict);
    // kept: no caller in this program
    static bool IsValidAudioTrack(CFDictionaryRef dict);
    // kept: no caller in this program
    static bool IsValidVideoTrack(CFDictionaryRef dict);
    // UTF-8 path of a piece's media file, or of the fill medium of its kind.
    std::string SectionFilePath(CFDictionaryRef piece);
    // kept: no caller in this program
    std::string TypeAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string WidthAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string HeightAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string FpsAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string SampleRateAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string ChannelsAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string FileAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string StartAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string EndAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    std::string VfAttribute(CFDictionaryRef dict);
    // kept: no caller in this program
    static std::string XmlDeclaration();
    // kept: no caller in this program
    static std::string XmlRootOpen();
    // kept: no caller in this program
    static std::string XmlRootClose();
    // kept: no caller in this program
    static std::string XmlGroupClose();
    // kept: no caller in this program
    static std::string XmlIndent();
    // kept: no caller in this program
    static std::string XmlLineEnd();

    // The stages of one export run.
    DescriptionPaths WriteDescriptionFiles(const std::string& mainXml, const std::string& micXml,
                                           const std::string& output);
    void RegisterForEvents(myenc2_cb* callback);
    // withMic: a microphone description was given (its path may still be empty).
    int RunEncoder(myenc2_cb* callback, const DescriptionPaths& paths, bool withMic, const std::string& output);
    void CleanUpExport(myenc2_cb* callback);

    // The settings the description and the run read: the export's copy, else
    // ExportSettings (exportSettingsLock held by the caller).
    CFMutableDictionaryRef SettingsInUse();
    // "channels" of the settings in use.
    int ExportChannels();
    // Stores the audio values of a written group in the settings in use and in ExportSettings.
    void StoreAudioSettings(uint32_t format, uint64_t channels, uint64_t sampleRate);

    // The project's fields are set when it is opened and only read
    // afterwards; the lists of groups are built by BuildXml and BuildMicXml on
    // the thread that runs them (the worker during an export, the UI thread
    // otherwise, never both: the controller's OpenProject and CloseProject refuse
    // while an export runs).
    std::string infoPlistPath;                  // system code page, as given to Create
    std::string projectFolder;                  // infoPlistPath without its last component
    CFRef<CFDictionaryRef> root;                // parsed Info.plist
    CFTypeRef tracks = nullptr;                 // root's "tracks", borrowed
    CFRef<CFMutableArrayRef> audioTracks;       // "audio" tracks, ascending "trackid"
    CFRef<CFMutableArrayRef> videoTracks;       // "video" tracks, ascending "trackid"
    CFRef<CFMutableArrayRef> microphoneTracks;  // "microphone" tracks, ascending "trackid"
    CFRef<CFMutableArrayRef> rangeList;         // range records, filled on the first description build
    CFRef<CFMutableArrayRef> audioGroups;       // clipped pieces and gap records
    CFRef<CFMutableArrayRef> videoGroups;
    CFRef<CFMutableArrayRef> microphoneGroups;
    // The files the last builds' pieces name and that are not there (UTF-8),
    // told by the export that uses them.
    std::vector<std::string> missingMainFiles;
    std::vector<std::string> missingMicFiles;
    int32_t sizeMode = SIZE_MODE_NONE;
    ConvertSessionEvents* delegate = nullptr;  // the owner (the controller), not owned
    // What the timeline and the description writer work through: the range
    // list, the groups, the size mode, the project folder and (under
    // exportSettingsLock) the settings; a BuilderLists made with the session,
    // used by the thread that builds.
    std::unique_ptr<ConvertSessionLists> builderLists;

    // Guards ExportSettings and the running export's copy of it.
    ZDMyMutex exportSettingsLock;
    // The export choices.
    CFRef<CFMutableDictionaryRef> ExportSettings;
    // The running export's copy: taken before its worker starts, dropped by
    // the worker at its end; else empty.
    CFRef<CFMutableDictionaryRef> exportSettingsCopy;

    // The running export, set and cleared by Export on the worker thread.
    // kept: written, read by nothing
    myenc2_cb* liveCallback = nullptr;  // its callback, else nullptr
    // Guards liveEncoder, its Stop and its destruction against each other,
    // and createdDescriptionFiles and descriptionFolder.
    ZDMyMutex liveEncoderLock;
    // Its encoder, else nullptr; a view of the instance the run holds.
    IQZEnc2* liveEncoder = nullptr;
    // Description files (system code page) on record: the export's, and
    // earlier ones that could not be removed yet.
    std::vector<std::string> createdDescriptionFiles;
    // The output's folder while description files of it are on record, so
    // that they are removed even after it was moved.
    HeldFolder descriptionFolder;
    // Whether the running export's failure was told; cleared when it starts.
    std::atomic<bool> failureTold{false};
};

// Sorting of track lists by "trackid" (low 32 bits, unsigned).
CFRef<CFMutableArrayRef> SortTracksByTrackId(CFTypeRef array, bool descending);
CFComparisonResult CompareTrackIds(const void* a, const void* b);
CFComparisonResult TrackIdSortCallback(const void* a, const void* b, void* context);
CFComparisonResult CompareUInt32(uint32_t a, uint32_t b);
// kept: no caller in this program
CFComparisonResult CompareInt32(int32_t a, int32_t b);
// kept: no caller in this program
CFComparisonResult CompareCFStrings(CFStringRef a, CFStringRef b);
