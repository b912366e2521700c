#include "media/ZDVideoSection.h"

#include <string.h>

#include "core/ZDBaseBuffer.h"
#include "core/ZDPlistHelp.h"
#include "core/TrackKeys.h"
#include "media/H264StreamParse.h"
#include "media/MirrorClock.h"
#include "media/MirrorHeader.h"
#include "media/ZDStreamVideoSave.h"

namespace {

// A copy made as the section keeps its codec buffers: Create, then Assign.
ZDBaseBuffer* CopyBuffer(const ZDBaseBuffer* source) {
    ZDBaseBuffer* copy = ZDBaseBuffer::Create(source->GetLength(), "", "", 0);
    if (copy && source->GetBytes())
        copy->Assign(source->GetBytes(), source->GetLength());
    return copy;
}

bool SameBytes(const ZDBaseBuffer* a, const ZDBaseBuffer* b) {
    return a && b && a->GetLength() == b->GetLength() &&
           (a->GetLength() == 0 || memcmp(a->GetBytes(), b->GetBytes(), a->GetLength()) == 0);
}

static_assert(MIRROR_CLOCK_FRAME_US == (1000000 + SECTION_VIDEO_FPS - 1) / SECTION_VIDEO_FPS,
              "a picture lasts one frame at the described rate");

}  // namespace

ZDVideoSection::ZDVideoSection() : ZDBlackSection(SECTION_TYPE_VIDEO) {
    firstFileStartsAtFirstWrite = true;
    // The newest picture is shown for one frame.
    newestPacketLength = MIRROR_CLOCK_FRAME_US;
}

ZDVideoSection::~ZDVideoSection() {
    ZDMyMutexLocker locker(lock);
    writer.reset();
    lastCodecHeader.reset();
    lastCodecData.reset();
}

bool ZDVideoSection::Start(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    StartFile(writer != nullptr, "mov");
    StartTimes(time);
    return true;
}

bool ZDVideoSection::Stop(uint64_t time) {
    ZDMyMutexLocker locker(lock);
    // No writer and no earlier file kept: nothing to stop.
    if (!writer && !HasFinishedFiles())
        return false;
    ApplyStopRule(time);
    CloseWriter(writer);
    return TakeFilesFinished();
}

void ZDVideoSection::SetOwnerLink(VideoSectionOwnerLink* link) { WriteLocked(ownerLink, link); }

void ZDVideoSection::TakeCodecPacket(const ZDBaseBuffer* data, const ZDBaseBuffer* header) {
    const uint8_t* bytes = header->GetBytes();
    const size_t length = header->GetLength();
    const uint32_t newWidth = (uint32_t)TruncateToInt32(ReadFloatLE(bytes, length, 40));
    const uint32_t newHeight = (uint32_t)TruncateToInt32(ReadFloatLE(bytes, length, 44));
    // The same stream again: the open writer goes on.
    const bool same = writer && SameBytes(lastCodecData.get(), data) && newWidth == width && newHeight == height &&
                      bytes[5] == orientation;
    if (!same) {
        // A new stream format (or a writer to try again): what was recorded
        // stays in its file, a track of its own described with the format it
        // was recorded in; the new writer gets a file of its own and waits
        // for an IDR picture. A file that holds nothing is made again.
        CloseWriter(writer);
        if (fileWritten)
            FinishFile("mov");
        else if (started && path.empty())
            path = MakeTempFileName("mov");
    }

    lastCodecHeader.reset(CopyBuffer(header));
    lastCodecData.reset(CopyBuffer(data));
    width = newWidth;
    height = newHeight;
    kind = bytes[4];
    orientation = bytes[5];
    headerByte6 = bytes[6];
    if (same)
        return;

    seenIdr = 0;
    // A writer whose file did not open is not kept: the next codec packet
    // tries again (after Start, or once a name can be made).
    ZDStreamVideoSave* made = ZDStreamVideoSave::Create();
    if (made && (made->Open((int)newWidth, (int)newHeight, lastCodecData.get()) != 0 ||
                 made->OpenOutput("mov", path.c_str()) != 0)) {
        ZDStreamVideoSave::Release(made);
        made = nullptr;
    }
    writer.reset(made);
}

int ZDVideoSection::WriteFrame(const ZDBaseBuffer* data, const ZDBaseBuffer* header, uint32_t frameWidth,
                               uint32_t frameHeight, uint64_t time) {
    ZDMyMutexLocker locker(lock);
    UpdateEnd(time);
    if (!data || !header)
        return 0;
    const uint8_t* headerBytes = header->GetBytes();
    const size_t headerLength = header->GetLength();
    if (!headerBytes || headerLength < MIRROR_HEADER_VIDEO_SIZE)
        return 0;
    const uint8_t frameKind = headerBytes[4];
    if (frameKind == MIRROR_KIND_CODEC) {
        if (headerLength < MIRROR_HEADER_CODEC_SIZE)
            return 0;
        if (ownerLink && !ownerLink->codecPending.exchange(0))
            return 0;
        TakeCodecPacket(data, header);
        return writer ? 1 : 0;
    }
    if (!seenIdr && frameKind == MIRROR_KIND_VIDEO)
        seenIdr = H264DataIsIdr(data) == 1 ? 1 : 0;
    if (frameKind != MIRROR_KIND_VIDEO || !seenIdr)
        return 0;
    int result = 0;
    if (writer) {
        // The file follows the header's clock, held to the owner's (see
        // MirrorClock); the writer holds a picture whose place waits.
        MirrorClock& clock = writer->GetMirrorClock();
        const FilePlace placed = clock.Advance(MirrorHeaderTimeUs(headerBytes, headerLength), time);
        // The file's time zero is its first written picture (never a held
        // one): its start is where the clock places it.
        if (writer->WritePlaced(data->GetBytes(), (int)data->GetLength(), placed) == 0) {
            NoteWritten(time, clock.FirstPictureUs());
            result = 1;
        }
    }
    if (!width || !height) {
        width = frameWidth;
        height = frameHeight;
    }
    return result;
}

CFMutableDictionaryRef ZDVideoSection::CopyDescription() { return DescribeNewestTrack(); }

void ZDVideoSection::Describe(ZDPlistHelp& help) {
    // Orientations 4 and 7 are a quarter turn: the picture's sides swap.
    const bool turned = orientation == 4 || orientation == 7;
    const unsigned playpage = orientation == 4 ? 1 : orientation == 7 ? 2 : 0;
    DescribeKind(help, TRACK_TYPE_VIDEO);
    help.SetLongLong(FileTrackId(), TRACK_KEY_TRACKID);
    SetRelativeFile(help, path);
    help.SetFloat((float)(turned ? height : width), TRACK_KEY_WIDTH);
    help.SetFloat((float)(turned ? width : height), TRACK_KEY_HEIGHT);
    help.SetUInt(playpage, TRACK_KEY_PLAYPAGE);
    DescribeTimes(help);
    help.SetULongLong(SECTION_VIDEO_FPS, TRACK_KEY_FPS);
}
