// The stream video decoder and saver on the access units of an H.264
// fixture, and the mirroring header's size fields.
#include "media/ZDStreamVideo.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>

#include <algorithm>
#include <memory>

extern "C" {
#include <libavformat/avio.h>
#include <libavutil/error.h>
#include <libavutil/mem.h>
#include <libavutil/pixfmt.h>
}

#include "core/ZDBaseBuffer.h"
#include "media/FileClock.h"
#include "media/MirrorHeader.h"
#include "media/ZDStreamVideoSave.h"
#include "tests/support/HeapCheck.h"
#include "tests/support/SmallPictureSizes.h"
#include "tests/support/StreamTestMedia.h"
#include "tests/mediafixtures/MediaReadback.h"
#include "tests/support/TestFiles.h"

using namespace mediafixtures;

// What the tests read of a decoder and a saver beyond their public faces.
struct ZDStreamVideoTestAccess {
    static int TargetWidth(const ZDStreamVideo& video) { return video.targetWidth; }
    static int TargetHeight(const ZDStreamVideo& video) { return video.targetHeight; }
    static int TargetPixelFormat(const ZDStreamVideo& video) { return video.targetPixelFormat; }
    static int FrameToggle(const ZDStreamVideo& video) { return video.frameToggle; }
    static bool Opened(const ZDStreamVideo& video) { return video.opened != 0; }
};
struct ZDStreamVideoSaveTestAccess {
    // Writes into an I/O context of the test's instead of a file.
    static int OpenOutput(ZDStreamVideoSave& saver, const char* formatName, AVIOContext* io) {
        return saver.OpenOutput(formatName, io);
    }
    static bool OutputOpen(const ZDStreamVideoSave& saver) { return saver.output.IsOpen(); }
    static bool Parsed(const ZDStreamVideoSave& saver) { return saver.parsed != 0; }
};

namespace {

struct Delivered {
    const uint8_t* bytes;
    int count;
    Rgb centre;  // of a BGRA picture
};

// Keeps every picture's pointer, byte count and (for BGRA) centre colour.
struct PictureCollector : IStreamVideoDelegate {
    int width = 0, height = 0;
    int formats = 0;
    std::string pixelFormat;
    std::vector<Delivered> pictures;
    int OnStreamFormat(ZDStreamVideo*, const char* name, int w, int h, double) override {
        formats++;
        pixelFormat = name;
        return 0;
    }
    int OnStreamData(ZDStreamVideo* decoder, const uint8_t* bytes, int count, int64_t) override {
        int w = ZDStreamVideoTestAccess::TargetWidth(*decoder), h = ZDStreamVideoTestAccess::TargetHeight(*decoder);
        Rgb centre;
        if (count >= w * h * 4) {
            const uint8_t* p = bytes + ((size_t)(h / 2) * w + w / 2) * 4;
            centre = Rgb{p[2], p[1], p[0]};
        }
        // Reading the last byte shows the count lies within the picture.
        volatile uint8_t last = bytes[count - 1];
        (void)last;
        pictures.push_back({bytes, count, centre});
        return 0;
    }
};

class StreamVideo : public ::testing::Test {
protected:
    StreamVideo() : scratch(L"lumo-media") {}
    void SetUp() override {
        VideoFixture fx;
        fx.spans = {{0.5, kRed}, {0.5, kBlue}};
        ASSERT_TRUE(MakeVideoMov(scratch.Utf8(L"fixture.mov"), fx));
        ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"fixture.mov"), true, &stream));
        ASSERT_EQ(stream.packets.size(), 30u);
        avcC.reset(NewBuffer(stream.extradata));
    }
    testfiles::ScratchFolder scratch;
    EncodedStream stream;
    std::unique_ptr<ZDBaseBuffer> avcC;
};

}  // namespace

TEST_F(StreamVideo, AccessUnitsDecodeToBgraInAlternatingSlots) {
    PictureCollector collector;
    ZDStreamVideo video;
    ASSERT_EQ(video.Open(320, 240, 320, 240, avcC.get(), 0, &collector, "mirror"), 0);
    EXPECT_EQ(ZDStreamVideoTestAccess::TargetPixelFormat(video), AV_PIX_FMT_BGRA);
    for (const auto& p : stream.packets)
        ASSERT_EQ(video.Decode(p.data(), (int)p.size()), 0);
    ASSERT_EQ(collector.pictures.size(), 30u);
    EXPECT_EQ(collector.formats, 1);
    EXPECT_EQ(collector.pixelFormat.substr(0, 3), "yuv");
    for (const Delivered& p : collector.pictures) {
        EXPECT_EQ(p.count, 320 * 240 * 4);
    }
    EXPECT_LT(ColourDistance(collector.pictures[5].centre, kRed), 40);
    EXPECT_LT(ColourDistance(collector.pictures[25].centre, kBlue), 40);
    // Slot 1, slot 0, slot 1, ...
    EXPECT_NE(collector.pictures[0].bytes, collector.pictures[1].bytes);
    EXPECT_EQ(collector.pictures[0].bytes, collector.pictures[2].bytes);
    EXPECT_EQ(ZDStreamVideoTestAccess::FrameToggle(video), 0);  // the thirtieth picture went to slot 0
}

// The pictures are scaled from their real size, whatever Open was told, and
// counted at the target size.
TEST_F(StreamVideo, ScalesFromTheDecodedSizeToTheTarget) {
    struct Case {
        int sourceWidth, sourceHeight, targetWidth, targetHeight, format, bytesPerPixel;
    } cases[] = {
        {640, 480, 160, 120, -1, 4},
        {0, 0, 100, 50, 0, 4},
        {320, 240, 320, 240, AV_PIX_FMT_RGB24, 3},
    };
    for (const Case& c : cases) {
        PictureCollector collector;
        ZDStreamVideo video;
        ASSERT_EQ(video.Open(c.sourceWidth, c.sourceHeight, c.targetWidth, c.targetHeight, avcC.get(), c.format,
                             &collector, "mirror"),
                  0);
        for (int i = 0; i < 3; i++)
            ASSERT_EQ(video.Decode(stream.packets[i].data(), (int)stream.packets[i].size()), 0);
        ASSERT_EQ(collector.pictures.size(), 3u);
        EXPECT_EQ(collector.pictures[0].count, c.targetWidth * c.targetHeight * c.bytesPerPixel);
        if (c.bytesPerPixel == 4) {
            EXPECT_LT(ColourDistance(collector.pictures[2].centre, kRed), 40);
        }
    }
}

// Streams of the smallest pictures, converted at their own size: the
// scaler's vector code stores past the end of rows and of the last one, so
// it never writes into the packed picture itself; the heaps stay intact and
// every pixel is in its place.
TEST_F(StreamVideo, TheSmallestPicturesAreDeliveredPacked) {
    for (const smallpictures::PictureSize& c : smallpictures::Sizes()) {
        SCOPED_TRACE(c.Name());
        const std::string movie = scratch.Utf8(c.MovieName());
        ASSERT_TRUE(MakeSolidVideoMov(movie, c.width, c.height, 0.1, kRed));
        EncodedStream small;
        ASSERT_TRUE(ReadStreamPackets(movie, true, &small));
        std::unique_ptr<ZDBaseBuffer> record(NewBuffer(small.extradata));
        PictureCollector collector;
        ZDStreamVideo video;
        ASSERT_EQ(video.Open(c.width, c.height, c.width, c.height, record.get(), 0, &collector, "mirror"), 0);
        for (const auto& p : small.packets)
            ASSERT_EQ(video.Decode(p.data(), (int)p.size()), 0);
        ASSERT_FALSE(collector.pictures.empty());
        EXPECT_TRUE(heapcheck::ProcessHeapsIntact());
        const Delivered& last = collector.pictures.back();
        ASSERT_EQ(last.count, c.width * c.height * 4);
        // The last pixel, in its place in packed rows: red (blue, green, red, alpha).
        const uint8_t* pixel = last.bytes + last.count - 4;
        EXPECT_LT(pixel[0], 60);
        EXPECT_GT(pixel[2], 180);
    }
}

TEST_F(StreamVideo, DecodeGuardsAndDamagedUnits) {
    ZDStreamVideo video;
    const uint8_t bytes[16] = {0, 0, 0, 12, 0x65, 1, 2, 3};
    EXPECT_EQ(video.Decode(bytes, sizeof bytes), -2);  // not open
    ASSERT_EQ(video.Open(320, 240, 320, 240, avcC.get(), 0, nullptr, "mirror"), 0);
    EXPECT_TRUE(ZDStreamVideoTestAccess::Opened(video));
    EXPECT_EQ(video.Decode(nullptr, 10), -1);
    EXPECT_EQ(video.Decode(bytes, 0), -1);
    // A unit whose NAL length runs past its end, then noise: refused or
    // skipped, and the stream still decodes afterwards.
    int damaged = video.Decode(bytes, sizeof bytes);
    EXPECT_TRUE(damaged == 0 || damaged == -3);
    std::vector<uint8_t> noise(4000);
    for (size_t i = 0; i < noise.size(); i++)
        noise[i] = (uint8_t)(i * 2654435761u >> 13);
    damaged = video.Decode(noise.data(), (int)noise.size());
    EXPECT_TRUE(damaged == 0 || damaged == -3);
    EXPECT_EQ(video.Decode(stream.packets[0].data(), (int)stream.packets[0].size()), 0);
    video.Close();
    EXPECT_EQ(video.Decode(stream.packets[1].data(), (int)stream.packets[1].size()), -2);
}

TEST_F(StreamVideo, SaverMarksIdrUnitsAsKeyPackets) {
    ZDStreamVideoSave saver;
    ASSERT_EQ(saver.Open(320, 240, avcC.get()), 0);
    EXPECT_TRUE(ZDStreamVideoSaveTestAccess::Parsed(saver));
    EXPECT_EQ(saver.IsKeyFrame(stream.packets[0].data(), (int)stream.packets[0].size()), 1);
    EXPECT_EQ(saver.IsKeyFrame(stream.packets[1].data(), (int)stream.packets[1].size()), 0);
    std::vector<uint8_t> idr = {0, 0, 0, 6, 0x65, 0x88, 0x84, 0, 0x10, 0x20};
    std::vector<uint8_t> nonIdr = {0, 0, 0, 6, 0x41, 0x9A, 0x84, 0, 0x10, 0x20};
    // An SEI unit before the IDR slice: still a key frame.
    std::vector<uint8_t> seiThenIdr = {0, 0, 0, 5, 0x06, 0x05, 0x01, 0x00, 0x80};
    seiThenIdr.insert(seiThenIdr.end(), idr.begin(), idr.end());
    EXPECT_EQ(saver.IsKeyFrame(idr.data(), (int)idr.size()), 1);
    EXPECT_EQ(saver.IsKeyFrame(nonIdr.data(), (int)nonIdr.size()), 0);
    EXPECT_EQ(saver.IsKeyFrame(seiThenIdr.data(), (int)seiThenIdr.size()), 1);
    EXPECT_EQ(saver.IsKeyFrame(nullptr, 10), 0);
    saver.Close();
    EXPECT_FALSE(ZDStreamVideoSaveTestAccess::Parsed(saver));
    EXPECT_EQ(saver.IsKeyFrame(idr.data(), (int)idr.size()), 0);
    EXPECT_EQ(saver.OpenOutput("mov", scratch.Utf8(L"closed.mov").c_str()), -1);
}

// A record the parser cannot read would give a file without a key-frame
// index: Open reports it and leaves nothing open, so no file is made.
TEST_F(StreamVideo, SaverRefusesARecordItCannotRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> record;
    } cases[] = {
        {"cut after its header", std::vector<uint8_t>(stream.extradata.begin(), stream.extradata.begin() + 8)},
        {"shorter than a record's header", {0x01, 0x64, 0x00, 0x1E, 0xFF}},
        {"none", {}},
    };
    for (const Case& c : cases) {
        std::unique_ptr<ZDBaseBuffer> record(NewBuffer(c.record));
        const std::string path = scratch.Utf8(L"unread.mov");
        ZDStreamVideoSave saver;
        EXPECT_EQ(saver.Open(320, 240, record.get()), STREAM_VIDEO_SAVE_ERROR_AVCC) << c.name;
        EXPECT_FALSE(ZDStreamVideoSaveTestAccess::Parsed(saver)) << c.name;
        EXPECT_EQ(saver.OpenOutput("mov", path.c_str()), -1) << c.name;
        EXPECT_EQ(saver.WritePacket(stream.packets[0].data(), (int)stream.packets[0].size(), 0), -1) << c.name;
        saver.CloseOutput();
        EXPECT_FALSE(testfiles::PathExists(path)) << c.name;
    }
}

// A seekable sink in memory that refuses every write past a byte limit,
// as a full disk does.
struct LimitedSink {
    explicit LimitedSink(size_t byteLimit) : limit(byteLimit) {
        buffer = (uint8_t*)av_malloc(512);
        io = avio_alloc_context(buffer, 512, 1, this, nullptr, &Write, &Seek);
    }
    ~LimitedSink() {
        if (io)
            av_freep(&io->buffer);
        avio_context_free(&io);
    }
    static int Write(void* opaque, uint8_t* data, int size) {
        LimitedSink* self = (LimitedSink*)opaque;
        if (self->position + (size_t)size > self->limit)
            return AVERROR(ENOSPC);
        if (self->bytes.size() < self->position + (size_t)size)
            self->bytes.resize(self->position + (size_t)size);
        memcpy(self->bytes.data() + self->position, data, (size_t)size);
        self->position += (size_t)size;
        return size;
    }
    static int64_t Seek(void* opaque, int64_t offset, int whence) {
        LimitedSink* self = (LimitedSink*)opaque;
        if (whence == AVSEEK_SIZE)
            return (int64_t)self->bytes.size();
        if (whence != SEEK_SET || offset < 0)
            return AVERROR(EINVAL);
        self->position = (size_t)offset;
        return offset;
    }
    size_t limit;
    size_t position = 0;
    std::vector<uint8_t> bytes;
    uint8_t* buffer = nullptr;
    AVIOContext* io = nullptr;
};

// A trailer or a flush that cannot be written is reported by CloseOutput,
// not taken for a finished file.
TEST_F(StreamVideo, SaverReportsAnOutputItCouldNotFinish) {
    struct Case {
        size_t limit;
        bool fails;
    } cases[] = {{SIZE_MAX, false}, {1024, true}};
    for (const Case& c : cases) {
        LimitedSink sink(c.limit);
        ASSERT_NE(sink.io, nullptr);
        ZDStreamVideoSave saver;
        ASSERT_EQ(saver.Open(320, 240, avcC.get()), 0);
        ASSERT_EQ(ZDStreamVideoSaveTestAccess::OpenOutput(saver, "mov", sink.io), 0) << c.limit;
        for (size_t i = 0; i < stream.packets.size(); i++)
            saver.WritePacket(stream.packets[i].data(), (int)stream.packets[i].size(), (int64_t)i * 33333);
        const int closed = saver.CloseOutput();
        EXPECT_FALSE(ZDStreamVideoSaveTestAccess::OutputOpen(saver));
        EXPECT_EQ(saver.CloseOutput(), 0);  // nothing open any more
        if (c.fails) {
            EXPECT_LT(closed, 0);
            continue;
        }
        EXPECT_EQ(closed, 0);
        // What reached the sink is a whole movie.
        const std::wstring copy = scratch.Wide(L"sink.mov");
        ASSERT_TRUE(testfiles::WriteFileBytes(copy, std::string(sink.bytes.begin(), sink.bytes.end())));
        std::vector<Picture> pictures;
        ASSERT_TRUE(PicturesAt(scratch.Utf8(L"sink.mov"), {0.1, 0.9}, &pictures));
        EXPECT_LT(ColourDistance(pictures[0].Centre(), kRed), 40);
        EXPECT_LT(ColourDistance(pictures[1].Centre(), kBlue), 40);
    }
}

// Saved from its second key frame on, the stream plays from a key frame and
// shows its colours at the right times.
TEST_F(StreamVideo, SavedStreamPlaysFromAKeyFrame) {
    VideoFixture fx;
    fx.spans = {{1.0, kGreen}, {1.0, kMagenta}};
    ASSERT_TRUE(MakeVideoMov(scratch.Utf8(L"two.mov"), fx));  // a key frame every second
    EncodedStream two;
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"two.mov"), true, &two));
    ASSERT_EQ(two.packets.size(), 60u);
    std::unique_ptr<ZDBaseBuffer> record(NewBuffer(two.extradata));

    ZDStreamVideoSave* saver = ZDStreamVideoSave::Create();
    ASSERT_NE(saver, nullptr);
    ASSERT_EQ(saver->Open(320, 240, record.get()), 0);
    EXPECT_EQ(saver->WritePacket(two.packets[0].data(), (int)two.packets[0].size(), 0), -1);  // no output yet
    ASSERT_EQ(saver->OpenOutput("mov", scratch.Utf8(L"saved.mov").c_str()), 0);
    const int64_t clock = 7000000000;
    for (size_t i = 0; i < 30; i++)  // the first 30 units are green
        ASSERT_EQ(saver->IsKeyFrame(two.packets[i].data(), (int)two.packets[i].size()), i == 0 ? 1 : 0) << i;
    for (size_t i = 30; i < 60; i++)
        ASSERT_EQ(
            saver->WritePacket(two.packets[i].data(), (int)two.packets[i].size(), clock + (int64_t)i * 1000000 / 30), 0)
            << i;
    saver->CloseOutput();
    ZDStreamVideoSave::Release(saver);

    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"saved.mov"), true, &saved));
    ASSERT_EQ(saved.packets.size(), 30u);
    EXPECT_TRUE(saved.key[0]);
    EXPECT_EQ(std::count(saved.key.begin(), saved.key.end(), true), 1);
    EXPECT_EQ(saved.width, 320);
    EXPECT_EQ(saved.height, 240);
    std::vector<Picture> pictures;
    ASSERT_TRUE(PicturesAt(scratch.Utf8(L"saved.mov"), {0.0, 0.5}, &pictures));
    EXPECT_LT(ColourDistance(pictures[0].Centre(), kMagenta), 40);
    EXPECT_LT(ColourDistance(pictures[1].Centre(), kMagenta), 40);
    MediaInfo info = ProbeMedia(scratch.Utf8(L"saved.mov"));
    EXPECT_NEAR(info.video.seconds, 1.0, 0.1);
}

// Placed pictures that lie within a tick of the file's time base after the
// newest written one (sender times a few microseconds apart, or a held
// picture released so) are written a tick after it, at once or when their
// hold ends: nothing the section took is refused by the muxer later.
TEST_F(StreamVideo, APlacedPictureWithinATickOfTheNewestIsWrittenATickAfterIt) {
    ZDStreamVideoSave saver;
    ASSERT_EQ(saver.Open(320, 240, avcC.get()), 0);
    ASSERT_EQ(saver.OpenOutput("mov", scratch.Utf8(L"ticks.mov").c_str()), 0);
    struct Placed {
        int64_t place;
        bool held, release;
    } placed[] = {
        {0, false, false},     {3, false, false},     // 3 us after the newest, at once
        {33336, false, false}, {33337, true, false},  // held 1 and 4 us after the newest written one
        {33340, true, false},  {66670, false, true},  // ends the hold
    };
    const size_t count = sizeof placed / sizeof placed[0];
    for (size_t i = 0; i < count; i++) {
        FilePlace at;
        at.place = placed[i].place;
        at.held = placed[i].held;
        at.release = placed[i].release;
        EXPECT_EQ(saver.WritePlaced(stream.packets[i].data(), (int)stream.packets[i].size(), at), 0) << i;
    }
    ASSERT_EQ(saver.CloseOutput(), 0);
    EncodedStream saved;
    ASSERT_TRUE(ReadStreamPackets(scratch.Utf8(L"ticks.mov"), true, &saved));
    ASSERT_EQ(saved.packets.size(), count);
    for (size_t i = 0; i < count; i++) {
        EXPECT_EQ(saved.packets[i], stream.packets[i]) << i;
        if (i > 0) {
            EXPECT_GT(saved.pts[i], saved.pts[i - 1]) << i;
        }
    }
    // Within a tick of where they were placed.
    const double tickUs = 1e6 * saved.timeBaseNum / saved.timeBaseDen;
    EXPECT_NEAR((double)saved.pts[5] * tickUs, 66670, 2 * tickUs);
}

TEST(MirrorHeader, SizesAndTime) {
    EXPECT_EQ(PackFrameSize(1280, 720), 0x000002D000000500ull);
    std::vector<uint8_t> bytes = MakeMirrorHeader(1, 0, 5.5, 1280.9f, 720.2f);
    float second[2] = {1920.0f, 1080.0f};
    memcpy(&bytes[56], second, 8);
    std::unique_ptr<ZDBaseBuffer> header(NewBuffer(bytes));
    EXPECT_EQ(MirrorHeaderSize(header.get()), PackFrameSize(1280, 720));
    EXPECT_EQ(MirrorHeaderSecondSize(header.get()), PackFrameSize(1920, 1080));
    EXPECT_EQ(MirrorHeaderSize(nullptr), 0u);
    std::unique_ptr<ZDBaseBuffer> shortHeader(NewBuffer(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 44)));
    EXPECT_EQ(MirrorHeaderSize(shortHeader.get()), 0u);
    // Fraction 0x7FFFFFFF of 4294967295 is exactly half a second.
    EXPECT_NEAR((double)MirrorHeaderTimeUs(bytes.data(), bytes.size()), 5500000.0, 1.0);
    EXPECT_EQ(MirrorHeaderTimeUs(bytes.data(), 15), 0u);
    EXPECT_EQ(TruncateToInt32(-3.9f), -3);
    EXPECT_EQ(TruncateToInt32(1e20f), INT32_MAX);
    EXPECT_EQ(TruncateToInt32(NAN), 0);
}
