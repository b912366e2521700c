/*
 * Keeps a section's times and picture size without any picture data. Start, Stop and WriteFrame
 * each hold the section's lock while base helpers set or move the start and end. Describe fills a
 * video track entry with no file, the stored size, the times and a fixed frame rate.
 */
#include "media/ZDBlackSection.h"

#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"

ZDBlackSection::ZDBlackSection() : ZDBaseSection(SECTION_TYPE_BLACK) {}

ZDBlackSection::ZDBlackSection(int sectionType) : ZDBaseSection(sectionType) {}

ZDBlackSection::~ZDBlackSection() = default;

bool ZDBlackSection::Start(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    StartTimes(time);
    return true;
}

bool ZDBlackSection::Stop(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    ApplyStopRule(time);
    return true;
}

// Frame contents and sizes are ignored; only the time moves the end.
int ZDBlackSection::WriteFrame(const ZDBaseBuffer*, const ZDBaseBuffer*, uint32_t, uint32_t, uint64_t time) {
    ZDMyMutexLocker locker(lock);
    UpdateEnd(time);
    return 1;
}

void ZDBlackSection::SetSize(uint32_t newWidth, uint32_t newHeight) {
    ZDMyMutexLocker locker(lock);
    width = newWidth;
    height = newHeight;
}

CFMutableDictionaryRef ZDBlackSection::CopyDescription() { return DescribeNewestTrack(); }

void ZDBlackSection::Describe(ZDPlistHelp& help) {
    DescribeKind(help, TRACK_TYPE_VIDEO);
    help.SetString(TRACK_FILE_NONE, TRACK_KEY_FILE);
    help.SetLongLong(FileTrackId(), TRACK_KEY_TRACKID);
    help.SetFloat((float)width, TRACK_KEY_WIDTH);
    help.SetFloat((float)height, TRACK_KEY_HEIGHT);
    DescribeTimes(help);
    help.SetULongLong(SECTION_VIDEO_FPS, TRACK_KEY_FPS);
}
