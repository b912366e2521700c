// One opened recording project: its Info.plist, the tracks split by kind, the
// timeline built from them, the multi-source description, the export choices
// and, while an export runs, the live encoder objects.
#pragma once

#include <windows.h>
#include <stdint.h>

#include <string>
#include <vector>

#include <CoreFoundation/CoreFoundation.h>

#include "core/TrackKeys.h"
#include "core/ZDGeometry.h"
#include "core/ZDMyMutex.h"

class ConvertSessionEvents;
class IQZEnc2;
class myenc2_cb;

// Smallest hole that becomes a gap record; largest audio hole that lengthens the piece before it.
#define GAP_MIN_US 1000000ULL
// "trackid" of the gap records.
#define GAP_TRACKID_BLACK_VIDEO (-1LL)
#define GAP_TRACKID_SILENT_AUDIO (-2LL)
// A piece starting at or above this is passed over; a length at or above it is broken.
#define GAP_START_LIMIT 0x7FFFFFFFFFFFFFFFULL

// Size modes: how the video group picture size is chosen when no export size is set.
#define SIZE_MODE_NONE 0
#define SIZE_MODE_EXPORT 1   // while an export builds its description
#define SIZE_MODE_OPENED 2   // once the project is opened: the widest piece
#define SIZE_MODE_TALLEST 4  // the tallest piece

class ZDConvertSession {
public:
    ZDConvertSession();
    virtual ~ZDConvertSession();

    ZDConvertSession(const ZDConvertSession&) = delete;
    ZDConvertSession& operator=(const ZDConvertSession&) = delete;

    // Opening (project session). infoPlistPath is in the system code page.
    static ZDConvertSession* Create(const char* infoPlistPath);
    bool Init(const char* infoPlistPath);
    bool ClassifyTracks();
    static CFTypeRef ArrayItemAt(CFTypeRef array, CFIndex index);

    // Timeline: range, clipping and gap records. Results marked new belong to the caller.
    CFMutableArrayRef ComputeRange(CFArrayRef video, CFArrayRef audio);  // new, or NULL for two empty lists
    CFMutableArrayRef ComputeRangeAll(CFArrayRef video, CFArrayRef audio, CFArrayRef microphone);  // new
    void BuildGroups(CFArrayRef video, CFArrayRef audio);
    CFMutableArrayRef ClipAudioSections(CFDictionaryRef range, CFArrayRef list);  // new
    CFMutableArrayRef ClipVideoSections(CFDictionaryRef range, CFArrayRef list);  // new
    bool ClipSection(CFDictionaryRef range, CFMutableDictionaryRef piece, CFDictionaryRef unused);
    CFMutableDictionaryRef MakeAudioGap(uint64_t sampleRate, uint64_t channels, uint64_t start,
                                        uint64_t end);                                             // new
    CFMutableDictionaryRef MakeVideoGap(float width, float height, uint64_t start, uint64_t end);  // new
    ZDSize VideoGroupSize(CFArrayRef list);
    bool SetDefaultClip(CFMutableDictionaryRef piece);

    // Multi-source description (UTF-8, CR LF line ends).
    void BuildXml(std::string& xml);
    // ranges may be NULL: the range of audio, video and microphone together is used.
    void BuildMicXml(std::string& xml, CFArrayRef ranges);
    std::string WriteVideoGroups(CFArrayRef groups);
    std::string WriteAudioGroups(CFArrayRef groups);
    CFMutableDictionaryRef MakeVideoGroupInfo(float width, float height, uint64_t fps);  // new
    CFMutableDictionaryRef MakeAudioGroupInfo(uint64_t sampleRate, uint64_t channels);   // new
    std::string VideoGroupOpen(CFDictionaryRef info);
    std::string AudioGroupOpen(CFDictionaryRef info);
    std::string VideoTrackLine(CFMutableDictionaryRef piece);
    std::string AudioTrackLine(CFMutableDictionaryRef piece);
    // UTF-8 path of a piece's media file, or of the fill medium of its kind.
    std::string SectionFilePath(CFDictionaryRef piece);

    static uint64_t GetTrackULongLong(CFDictionaryRef dict, const char* key);
    static float GetTrackFloat(CFDictionaryRef dict, const char* key);
    static bool IsAudioTrack(CFDictionaryRef dict);
    static bool IsVideoTrack(CFDictionaryRef dict);
    static bool IsValidTrack(CFDictionaryRef dict);
    static bool IsValidAudioTrack(CFDictionaryRef dict);
    static bool IsValidVideoTrack(CFDictionaryRef dict);

    // Encoder run (on the export's worker thread). outputPath is UTF-8.
    int Export(const std::string& mainXml, const std::string& outputPath, const std::string& micXml);
    int ExportWithoutMic(const std::string& mainXml, const std::string& outputPath);
    // Stops the running encode from another thread; nothing when none runs.
    void Abort();
    // Removes the description files that the current or last export created.
    void DeleteDescriptionFiles();
    // True while an export's encoder exists.
    bool IsExportRunning();
    // True while description files of the current or last export are on record.
    bool HasDescriptionFiles();

    // Export choices. ExportSettings is read and written under its lock only;
    // these take it.
    // A new mutable copy of ExportSettings (the caller releases it).
    CFMutableDictionaryRef CopyExportSettings();
    void SetExportSize(float width, float height);
    void SetExportMicrophone(bool microphone);
    // While an export builds its descriptions and runs, it reads its own copy
    // of the settings (NULL: ExportSettings again). The copy is retained.
    void UseExportSettings(CFMutableDictionaryRef copy);

    // Encoder events, forwarded to the delegate; 0 without one.
    int NotifyInit(myenc2_cb* callback);
    int NotifyOpen(myenc2_cb* callback);
    int NotifyBegin(myenc2_cb* callback);
    int NotifyEnd(myenc2_cb* callback);
    int NotifyProgress(int64_t percent, uint64_t timeUs, uint64_t bytes, int64_t frames);
    int NotifyVideoPicture(uint32_t bitsPerPixel, uint32_t pictureNumber, uint32_t timeMs, int32_t width,
                           int32_t height, const uint8_t* pixels, uint32_t length);

    // Preview of the video track at that position of the video list (0 = first), or NULL.
    HBITMAP PreviewBitmap(CFIndex index);

    // Fields. The project's fields are set when it is opened and only read
    // afterwards; the lists of groups are built by BuildXml and BuildMicXml on
    // the thread that runs them (the worker during an export, the UI thread
    // otherwise, never both: OpenProject and CloseProject wait for no export).
    std::string infoPlistPath;                  // system code page, as given to Create
    std::string projectFolder;                  // infoPlistPath without its last component
    CFDictionaryRef root = NULL;                // parsed Info.plist, owned
    CFTypeRef tracks = NULL;                    // root's "tracks", borrowed
    CFMutableArrayRef audioTracks = NULL;       // "audio" tracks, ascending "trackid"
    CFMutableArrayRef videoTracks = NULL;       // "video" tracks, ascending "trackid"
    CFMutableArrayRef microphoneTracks = NULL;  // "microphone" tracks, ascending "trackid"
    // The export choices; read and written with exportSettingsLock held (the
    // members above take it).
    CFMutableDictionaryRef ExportSettings = NULL;
    ZDMyMutex exportSettingsLock;
    CFMutableArrayRef rangeList = NULL;    // range records, filled on the first description build
    CFMutableArrayRef audioGroups = NULL;  // clipped pieces and gap records
    CFMutableArrayRef videoGroups = NULL;
    CFMutableArrayRef microphoneGroups = NULL;
    int32_t sizeMode = SIZE_MODE_NONE;
    ConvertSessionEvents* delegate = NULL;  // the owner (the controller), not owned

private:
    // One-line pieces of the description and its attributes.
    std::string TypeAttribute(CFDictionaryRef dict);
    std::string WidthAttribute(CFDictionaryRef dict);
    std::string HeightAttribute(CFDictionaryRef dict);
    std::string FpsAttribute(CFDictionaryRef dict);
    std::string SampleRateAttribute(CFDictionaryRef dict);
    std::string ChannelsAttribute(CFDictionaryRef dict);
    std::string FileAttribute(CFDictionaryRef dict);
    std::string StartAttribute(CFDictionaryRef dict);
    std::string EndAttribute(CFDictionaryRef dict);
    std::string VfAttribute(CFDictionaryRef dict);
    static std::string XmlDeclaration();
    static std::string XmlRootOpen();
    static std::string XmlRootClose();
    static std::string XmlGroupClose();
    static std::string XmlIndent();
    static std::string XmlLineEnd();
    // A whole description around the groups' text.
    static std::string XmlDocument(const std::string& groups);
    // A group: its open line, then one line a piece (lineOf; empty lines left
    // out), then its close.
    std::string GroupText(const std::string& open, CFArrayRef groups,
                          std::string (ZDConvertSession::*lineOf)(CFMutableDictionaryRef));
    // Fills rangeList with the range of video and audio when it is still empty.
    void FillRangeList(CFArrayRef video, CFArrayRef audio);

    // The running export, set and cleared by Export on the worker thread.
    myenc2_cb* liveCallback = NULL;  // its callback, else NULL
    // Guards liveEncoder, its Stop and its destruction against each other,
    // and createdDescriptionFiles.
    ZDMyMutex liveEncoderLock;
    IQZEnc2* liveEncoder = NULL;  // its encoder, else NULL
    // Description files (system code page) made by the export, removed after it.
    std::vector<std::string> createdDescriptionFiles;

    // The running export's copy of the settings, owned by its worker thread; else NULL.
    CFMutableDictionaryRef exportSettingsCopy = NULL;
    // The settings the description and the run read: the export's copy, else
    // ExportSettings (then with exportSettingsLock held by the caller).
    CFMutableDictionaryRef SettingsInUse();
    // "width" and "height", and "channels", of the settings in use.
    ZDSize ExportSize();
    int ExportChannels();
    // Stores the audio values of a written group in the settings in use and in ExportSettings.
    void StoreAudioSettings(uint32_t format, uint64_t channels, uint64_t sampleRate);
};

// Sorting of track lists by "trackid" (low 32 bits, unsigned).
CFMutableArrayRef SortTracksByTrackId(CFTypeRef array, bool descending);  // new
CFComparisonResult CompareTrackIds(const void* a, const void* b);
CFComparisonResult TrackIdSortCallback(const void* a, const void* b, void* context);
CFComparisonResult CompareUInt32(uint32_t a, uint32_t b);
CFComparisonResult CompareInt32(int32_t a, int32_t b);
CFComparisonResult CompareCFStrings(CFStringRef a, CFStringRef b);

// "%02d:%02d:%02d.%03d" of milliseconds; the hours wrap at 24.
std::string FormatXmlTime(uint64_t milliseconds);
// The UTF-8 text of a CF string value, empty for anything else.
std::string StringValueToStdString(CFTypeRef value);
// Text with &, <, >, " and ' replaced by their XML entities.
std::string XmlEscapeAttribute(const std::string& text);
