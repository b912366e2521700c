// One stretch of one recorded stream, described as tracks of a project's
// Info.plist. Times are microseconds on the owner's clock, 0 meaning not set;
// paths and folders are system code page. The section's lock guards every
// field of the section and of its subclasses; the owner may call from any
// thread.
//
// A section whose stream keeps one format writes one file and is one track.
// When the format changes while it runs (a new codec packet for video, a
// second Open with another format for audio), or the stream is opened or the
// section started again after Stop closed its file, the file written so far
// is closed and kept and the section goes on in a new file. Every file that
// holds packets is then a track of its own, described in the format it was
// recorded in: it starts where its clock places its first written packet on
// the owner's clock (an audio section's first file at Start, never after
// that packet) and lasts until the next file's start, the last one until the
// section's end (a video section's one frame after it, for which its newest
// picture is shown), so the files follow one another without a hole.
// CopyDescriptions hands the owner all of them; their trackids are
// the section's trackid, trackid + 1, ... (GetTrackCount of them), so an
// owner that numbers its sections when it collects them gives each the next
// free trackid and counts on by GetTrackCount.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <stdint.h>

#include <memory>
#include <string>
#include <vector>

#include "core/CFRef.h"
#include "core/ZDMyMutex.h"

class ZDPlistHelp;
struct ZDBaseSectionTestAccess;

#define SECTION_TYPE_AUDIO 1
#define SECTION_TYPE_BLACK 2
#define SECTION_TYPE_VIDEO 3
// The end Start assumes until packets arrive.
#define SECTION_PROVISIONAL_END_US 500000ULL
// The frame rate a video track describes ("fps").
#define SECTION_VIDEO_FPS 30
#define SECTION_FILE_NAME_FORMAT "Section%s.XXXXXX.%s"
// The folder under the temporary folder where section files are made when
// the owner names none.
#define DEFAULT_SECTION_DIRECTORY L"Lumovane Sections"

class ZDBaseSection {
public:
    virtual ~ZDBaseSection();
    ZDBaseSection(const ZDBaseSection&) = delete;
    ZDBaseSection& operator=(const ZDBaseSection&) = delete;

    // The base does nothing: false.
    // kept: no caller in this program
    virtual bool Start(uint64_t time);
    // kept: no caller in this program
    virtual bool Stop(uint64_t time);
    // stop - start when both are set, else 0.
    // kept: no caller in this program
    virtual uint64_t GetDuration();

    // A new unique file path "Section<stamp>.<6 letters>.<extension>" in the
    // new-file directory; empty when no unique name could be made.
    std::string MakeTempFileName(const char* extension);

    // Every track of the section in recording order (see above): a new array
    // of new track dictionaries that the caller releases.
    // kept: no caller in this program
    CFMutableArrayRef CopyDescriptions();
    // How many tracks CopyDescriptions gives: 1, more after a format change.
    // kept: no caller in this program
    int GetTrackCount();

    // Set by the owner before Start, or when it collects the tracks.
    // kept: no caller in this program
    void SetTrackId(int64_t trackid);
    // Removed from the path in the description's "file".
    // kept: no caller in this program
    void SetBaseFolder(const std::string& folder);
    // Where new files are made; empty: DefaultSectionDirectory().
    // kept: no caller in this program
    void SetNewFileDirectory(const std::string& folder);

protected:
    friend struct ZDBaseSectionTestAccess;
    explicit ZDBaseSection(int type);

    // Under the lock: started, start = time, end = time + SECTION_PROVISIONAL_END_US.
    void StartTimes(uint64_t time);
    // Under the lock: a time after the start becomes the end.
    void UpdateEnd(uint64_t time);
    // Under the lock: stop = time when started and time is after the start,
    // else the end.
    void ApplyStopRule(uint64_t time);
    // Under the lock: an end before the start becomes the start.
    void CheckEnd();
    // Under the lock: the path relative to the base folder as "file".
    void SetRelativeFile(ZDPlistHelp& help, const std::string& filePath);
    // Under the lock: a packet was taken for the current file at time;
    // firstUnitUs: the owner's time at which the file's clock places the
    // file's first packet, 0 while it places none. The file starts there
    // (without it, at its first packet's time, never before the section's
    // start), never before the file written before it.
    void NoteWritten(uint64_t time, uint64_t firstUnitUs);
    // Under the lock: the current file holds packets; it is kept as a track
    // of its own, and a new path is made for what follows.
    void FinishFile(const char* extension);
    // Under the lock, at Start: a running writer keeps the file it writes;
    // otherwise a new file is made, and one that holds packets (closed by
    // Stop) is kept as a track of its own.
    void StartFile(bool writerRunning, const char* extension);
    // Under the lock: the described start and trackid of the current file.
    uint64_t FileStart() const;
    int64_t FileTrackId() const { return trackid + (int64_t)finishedFiles.size(); }
    // Under the lock: an earlier file of the section was closed and kept.
    bool HasFinishedFiles() const { return !finishedFiles.empty(); }
    // Under the lock: a new description of the newest track.
    CFMutableDictionaryRef DescribeNewestTrack();
    // Closes and releases a section's writer: CloseOutput, Close, Release.
    template <class Writer>
    struct WriterClose {
        // false when the file could not be finished (CloseOutput failed).
        static bool Finish(Writer* writer) {
            const bool finished = writer->CloseOutput() == 0;
            writer->Close();
            Writer::Release(writer);
            return finished;
        }
        void operator()(Writer* writer) const { Finish(writer); }
    };
    // A section's writer; reset takes it out of the section first, then
    // closes and releases it.
    template <class Writer>
    using WriterRef = std::unique_ptr<Writer, WriterClose<Writer>>;
    // Under the lock: takes the writer out of the section, closes and
    // releases it. A file that could not be finished (its index unwritten)
    // stays on disk and a track; the next Stop reports it.
    template <class Writer>
    void CloseWriter(WriterRef<Writer>& writer) {
        if (writer && !WriterClose<Writer>::Finish(writer.release()))
            unfinishedFile = true;
    }
    // Under the lock, for Stop's result: false when a file closed since the
    // last Stop could not be finished.
    bool TakeFilesFinished();
    // A copy of a field, read under the lock.
    template <class T>
    T ReadLocked(const T& field) {
        ZDMyMutexLocker locker(lock);
        return field;
    }
    // A field set under the lock.
    template <class T>
    void WriteLocked(T& field, const T& value) {
        ZDMyMutexLocker locker(lock);
        field = value;
    }
    // A new track dictionary of the current file that Describe fills under the lock.
    CFMutableDictionaryRef MakeDescription();
    virtual void Describe(ZDPlistHelp& help) {}
    // Under the lock: "type" and "class".
    void DescribeKind(ZDPlistHelp& help, const char* trackType);
    // Under the lock: "start" and "end" of the current file, an end before
    // the start becoming the start.
    void DescribeTimes(ZDPlistHelp& help);

    int type;
    int started = 0;
    int64_t trackid = 0;
    uint64_t end = 0;
    uint64_t stop = 0;
    uint64_t start = 0;
    // Guards every field of the section and of its subclasses.
    ZDMyMutex lock;
    std::string path;
    std::string baseFolder;
    std::string newFileDirectory;

    // The current file holds a packet; the owner's time at which its clock
    // places its first one.
    bool fileWritten = false;
    uint64_t firstWriteTime = 0;
    // The section's first file starts at its first written packet (video:
    // the file's time zero); otherwise at Start, or at its first packet when
    // Start was called again after that.
    bool firstFileStartsAtFirstWrite = false;
    // How long the newest written packet lasts: the last track ends that long
    // after the section's end (video: one frame at SECTION_VIDEO_FPS).
    uint64_t newestPacketLength = 0;
    // A file closed since the last Stop could not be finished.
    bool unfinishedFile = false;

private:
    // An earlier file of the section, closed and kept as a track.
    struct FinishedFile {
        CFRef<CFMutableDictionaryRef> description;  // as it was when closed
        std::string path;
        uint64_t start = 0;
    };
    size_t TrackCount() const;
    // The end of the section's last track, which starts at from: the
    // newest packet's time (the end) plus the packet's length.
    uint64_t LastTrackEnd(uint64_t from) const;
    CFMutableDictionaryRef DescribeTrack(size_t index);

    std::vector<FinishedFile> finishedFiles;
};

// The default folder for section files (made through the wide API under the
// temporary folder), as system code page; empty when it cannot be made.
std::string DefaultSectionDirectory();
