/*
 * Keeps a section's times, file paths and track list for its subclasses, which call StartTimes,
 * StartFile, UpdateEnd, NoteWritten, ApplyStopRule, FinishFile and CloseWriter under the section's
 * lock. CopyDescriptions, GetTrackCount and DescribeNewestTrack turn the finished files plus the
 * current one into track dictionaries. A finished file keeps the description made when it was
 * closed; DescribeTrack rewrites only its trackid, file, start and end, the end being the next
 * file's start. Paths come from MakeTempFileName, which reserves a unique name and then deletes
 * the probe file.
 */
#include "media/ZDBaseSection.h"

#include <io.h>
#include <windows.h>

#include <vector>

#include "core/CFRef.h"
#include "core/FileUtil.h"
#include "core/PathUtil.h"
#include "core/StringUtil.h"
#include "core/TextConvert.h"
#include "core/ZDArray.h"
#include "core/ZDDictionary.h"
#include "core/ZDPlistHelp.h"
#include "core/ZDString.h"
#include "core/CFConversions.h"
#include "core/TrackKeys.h"
#include "media/UniqueFile.h"

ZDBaseSection::ZDBaseSection(int sectionType) : type(sectionType) {}

ZDBaseSection::~ZDBaseSection() {
    path.clear();
    baseFolder.clear();
    newFileDirectory.clear();
}

bool ZDBaseSection::Start(uint64_t time) { return false; }

bool ZDBaseSection::Stop(uint64_t time) { return false; }

uint64_t ZDBaseSection::GetDuration() {
    // Under the lock too: the times are written by other threads.
    ZDMyMutexLocker locker(lock);
    return stop && start ? stop - start : 0;
}

void ZDBaseSection::SetTrackId(int64_t firstTrackId) { WriteLocked(trackid, firstTrackId); }

void ZDBaseSection::SetBaseFolder(const std::string& folder) { WriteLocked(baseFolder, folder); }

void ZDBaseSection::SetNewFileDirectory(const std::string& folder) { WriteLocked(newFileDirectory, folder); }

void ZDBaseSection::StartTimes(uint64_t time) {
    started = 1;
    start = time;
    end = time + SECTION_PROVISIONAL_END_US;
}

// Packet times replace the provisional end even when earlier: start 1000, end 501000, a packet at
// 101000 sets end 101000; 0 (unset) and times at or before start are ignored.
void ZDBaseSection::UpdateEnd(uint64_t time) {
    if (time && time > start)
        end = time;
}

// Example: started at 1000, Stop(0) or Stop(900) gives stop = end, Stop(5000) gives 5000.
void ZDBaseSection::ApplyStopRule(uint64_t time) { stop = started && time && time > start ? time : end; }

void ZDBaseSection::CheckEnd() {
    // Also an end that wrapped past the clock's end when Start added the
    // provisional length.
    if (end < start)
        end = start;
}

// Every occurrence of baseFolder is removed through CF strings; only when that fails or leaves
// under two characters is the same removal done on the narrow string.
void ZDBaseSection::SetRelativeFile(ZDPlistHelp& help, const std::string& filePath) {
    if (baseFolder.empty()) {
        help.SetString(filePath.c_str(), TRACK_KEY_FILE);
        return;
    }
    CFRef<CFStringRef> full(CFStringFromStdString(filePath));
    CFRef<CFStringRef> base(CFStringFromStdString(baseFolder));
    CFRef<CFStringRef> none(CFStringFromStdString(std::string()));
    CFRef<CFStringRef> relative;
    if (full && base && none)
        relative.reset(ZDStringCreateByReplacingOccurrences(full, base, none));
    if (relative && CFStringGetLength(relative) >= 2) {
        help.SetCFString(relative, TRACK_KEY_FILE);
        return;
    }
    std::string narrow = filePath;
    StringReplaceAll(narrow, baseFolder, "");
    help.SetString(narrow.c_str(), TRACK_KEY_FILE);
}

// Describe runs under the lock because subclasses read their fields there; Clear detaches the
// helper so the caller gets the only reference.
CFMutableDictionaryRef ZDBaseSection::MakeDescription() {
    CFMutableDictionaryRef description = ZDDictionaryCreateMutable();
    ZDPlistHelp help;
    help.Attach(description, 0);
    {
        ZDMyMutexLocker locker(lock);
        Describe(help);
    }
    help.Clear();
    return description;
}

void ZDBaseSection::DescribeKind(ZDPlistHelp& help, const char* trackType) {
    help.SetString(trackType, TRACK_KEY_TYPE);
    help.SetString(TRACK_CLASS_MIRRORING, TRACK_KEY_CLASS);
}

void ZDBaseSection::DescribeTimes(ZDPlistHelp& help) {
    const uint64_t from = FileStart();
    help.SetULongLong(from, TRACK_KEY_START);
    CheckEnd();
    // A file with packets ends one packet length after the newest one; an empty file ends at its
    // end, held to its start.
    help.SetULongLong(fileWritten ? LastTrackEnd(from) : (end < from ? from : end), TRACK_KEY_END);
}

uint64_t ZDBaseSection::LastTrackEnd(uint64_t from) const {
    const uint64_t newest = end < from ? from : end;
    // Saturates instead of wrapping: end UINT64_MAX - 10 plus a length of 33333 gives UINT64_MAX.
    return newest > UINT64_MAX - newestPacketLength ? UINT64_MAX : newest + newestPacketLength;
}

void ZDBaseSection::NoteWritten(uint64_t time, uint64_t firstUnitUs) {
    // Once the file holds a packet, a later call without a clock time keeps the first time, but
    // one with a clock time replaces it.
    if (fileWritten && !firstUnitUs)
        return;
    uint64_t first = firstUnitUs ? firstUnitUs : time > start ? time : start;
    // Holding the start at the previous file's start keeps the tracks in recording order.
    if (!finishedFiles.empty() && first < finishedFiles.back().start)
        first = finishedFiles.back().start;
    fileWritten = true;
    firstWriteTime = first;
}

uint64_t ZDBaseSection::FileStart() const {
    // Never after the file's first packet, also when Start was called again
    // while the file was written.
    if (fileWritten && (firstFileStartsAtFirstWrite || !finishedFiles.empty() || firstWriteTime < start))
        return firstWriteTime;
    return start;
}

bool ZDBaseSection::TakeFilesFinished() {
    // Reports and clears in one step, so each unfinished file is reported by one Stop only.
    const bool finished = !unfinishedFile;
    unfinishedFile = false;
    return finished;
}

void ZDBaseSection::FinishFile(const char* extension) {
    FinishedFile file;
    // The description is made before fileWritten is cleared and the path replaced, since Describe
    // reads both; the lock is taken again here, which the recursive mutex allows.
    file.description.reset(MakeDescription());
    file.path = path;
    file.start = FileStart();
    finishedFiles.push_back(std::move(file));
    fileWritten = false;
    firstWriteTime = 0;
    path = MakeTempFileName(extension);
}

void ZDBaseSection::StartFile(bool writerRunning, const char* extension) {
    if (writerRunning)
        return;
    if (fileWritten)
        FinishFile(extension);
    else
        path = MakeTempFileName(extension);
}

size_t ZDBaseSection::TrackCount() const {
    // The current file is a track unless it follows finished ones and holds nothing.
    return finishedFiles.size() + (finishedFiles.empty() || fileWritten ? 1 : 0);
}

CFMutableDictionaryRef ZDBaseSection::DescribeTrack(size_t index) {
    if (index >= finishedFiles.size())
        return MakeDescription();
    const FinishedFile& file = finishedFiles[index];
    CFMutableDictionaryRef description = ZDDictionaryCreateMutableCopy(file.description);
    // Until the next file's first packet, the last one until the section's end.
    uint64_t next;
    if (index + 1 < finishedFiles.size()) {
        next = finishedFiles[index + 1].start;
    } else if (fileWritten) {
        next = FileStart();
    } else {
        CheckEnd();
        next = LastTrackEnd(file.start);
    }
    ZDPlistHelp help;
    help.Attach(description, 0);
    // Tracks are numbered from the section's trackid in recording order: index 2 gets trackid + 2.
    help.SetLongLong(trackid + (int64_t)index, TRACK_KEY_TRACKID);
    SetRelativeFile(help, file.path);
    help.SetULongLong(file.start, TRACK_KEY_START);
    help.SetULongLong(next < file.start ? file.start : next, TRACK_KEY_END);
    help.Clear();
    return description;
}

CFMutableArrayRef ZDBaseSection::CopyDescriptions() {
    CFMutableArrayRef tracks = ZDArrayCreateMutable();
    ZDMyMutexLocker locker(lock);
    const size_t count = TrackCount();
    for (size_t i = 0; i < count; i++) {
        CFRef<CFMutableDictionaryRef> track(DescribeTrack(i));
        ZDArrayAppendObject(tracks, track.get());
    }
    return tracks;
}

int ZDBaseSection::GetTrackCount() {
    ZDMyMutexLocker locker(lock);
    return (int)TrackCount();
}

CFMutableDictionaryRef ZDBaseSection::DescribeNewestTrack() {
    ZDMyMutexLocker locker(lock);
    // TrackCount is at least 1 in every case, so the index is never negative.
    return DescribeTrack(TrackCount() - 1);
}

std::string ZDBaseSection::MakeTempFileName(const char* extension) {
    std::string directory;
    {
        // Only the read of the folder is locked; creating the folder and the file happens outside
        // the section's lock.
        ZDMyMutexLocker locker(lock);
        directory = newFileDirectory;
    }
    if (directory.empty())
        directory = DefaultSectionDirectory();
    if (directory.empty())
        return std::string();
    const std::string utf8Directory = AnsiToUtf8(directory.c_str());
    if (!FileExists(utf8Directory.c_str()))
        MakeDirectory(utf8Directory.c_str());
    const char* ext = extension ? extension : "";
    std::string name = FormatString(SECTION_FILE_NAME_FORMAT, FormatDateTimeStamp(nullptr).c_str(), ext);
    std::string pattern = PathAppendComponent(directory, name);

    std::vector<char> writable(pattern.begin(), pattern.end());
    writable.push_back('\0');
    int descriptor;
    {
        ZDMyMutexLocker locker(SectionNameLock);
        // The suffix length counts the dot before the extension: ".m4a" is 4, leaving "XXXXXX"
        // just before it.
        descriptor = CreateUniqueFile(writable.data(), (int)strlen(ext) + 1);
    }
    std::string result = writable.data();  // emptied when no name was made
    if (descriptor >= 0) {
        // Only the name is kept: the probe file goes again.
        _close(descriptor);
        RemoveFile(AnsiToUtf8(result.c_str()).c_str());
    }
    return result;
}

std::string DefaultSectionDirectory() {
    wchar_t temp[MAX_PATH + 1] = {};
    // GetTempPathW returns 0 on failure, or a size above MAX_PATH when the buffer is too small;
    // both give no folder.
    DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    if (n == 0 || n > MAX_PATH)
        return std::string();
    std::wstring folder = std::wstring(temp) + DEFAULT_SECTION_DIRECTORY;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return std::string();
    std::string narrow = WideToAnsi(folder.c_str());
    // The code-page name is used only if converting it back gives the same wide folder, so no
    // character was lost.
    if (!narrow.empty() && AnsiToWide(narrow.c_str()) == folder)
        return narrow;
    // The code page cannot spell the folder: its short name can.
    wchar_t shortPath[MAX_PATH + 1] = {};
    DWORD s = GetShortPathNameW(folder.c_str(), shortPath, MAX_PATH + 1);
    if (s == 0 || s > MAX_PATH)
        return std::string();
    narrow = WideToAnsi(shortPath);
    // The short name gets the same round-trip check; failing it, no folder is returned.
    return AnsiToWide(narrow.c_str()) == shortPath ? narrow : std::string();
}
