// The two-thread export loop on stand-in sides: pieces keep their order, the
// queue stays bounded, and Stop, a failing making side and a failing writer
// end both threads with their result, whether the queue is full (the writer
// is behind) or empty (the making side is held in a read).
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "EncoderResult.h"
#include "MakeAndWrite.h"
#include "StopSignal.h"
#include "tests/support/WaitUntil.h"

namespace {

constexpr int kMakeFailed = -41;
constexpr int kWriteFailed = -42;
constexpr int kGaveUpWaiting = -99;

// Waits until cond holds; false after a generous while (the test then fails
// instead of hanging).
bool WaitUntil(const std::function<bool()>& cond) { return testwait::WaitUntil(cond, 30000); }

// The loop on a thread of its own, so that a hang fails the program
// instead of stalling it; the loop's result.
int RunWithin(const std::function<int()>& run) {
    std::atomic<bool> done{false};
    int result = 0;
    std::thread loop([&] {
        result = run();
        done = true;
    });
    if (!WaitUntil([&] { return done.load(); })) {
        fprintf(stderr, "the export loop did not end\n");
        fflush(stderr);
        ExitProcess(3);
    }
    loop.join();
    return result;
}

// Stand-in sides: the making side gives `count` pieces (pictures, or audio
// blocks), the writer records their order. Hooks run at the start of making
// or writing piece i and may hold that side or end it with a result.
struct Sides {
    explicit Sides(int n, bool pictures = true) : count(n), video(pictures) {}

    int Make(MoviePiece* piece) {
        int i = made.load();
        if (i == count)
            return kNoMorePieces;
        entered = i + 1;
        if (onMake)
            if (int r = onMake(i))
                return r;
        if (video)
            piece->picture.reset(av_frame_alloc());
        else
            piece->samples = 1024;
        piece->index = i;
        made = i + 1;
        return 0;
    }

    int Write(MoviePiece& piece) {
        int i = int(piece.index);
        ahead = std::max(ahead, made.load() - i - 1);
        if (onWrite)
            if (int r = onWrite(i))
                return r;
        order.push_back(i);
        written = i + 1;
        return 0;
    }

    // As QZEncoder::Stop: the request, then both waits look at it.
    void Stop() {
        stop.Raise();
        queue.Wake();
    }

    int Run(bool overlapped) {
        MakePieceFn make = [this](MoviePiece* p) { return Make(p); };
        PieceWriter writer([this](MoviePiece& p) { return Write(p); }, &writing, "writing");
        return RunWithin([&] {
            return MakeAndWrite(
                cancel, {{make, &queue, &making, "making"}}, [] { return 0; }, writer, overlapped, &failed);
        });
    }

    // The making side held as in a read that does not come back: it gives up
    // when cancelled, as the sources do.
    int BlockedRead() {
        return WaitUntil([this] { return cancel.Raised(); }) ? QZENC_ERR_STOPPED : kGaveUpWaiting;
    }

    int count;
    bool video;
    StopSignal stop;
    StopSignal cancel{&stop};
    PieceQueue queue{&cancel};
    std::atomic<int> made{0}, entered{0}, written{0};
    int ahead = 0;  // most pieces made beyond the one being written
    std::vector<int> order;
    std::function<int(int)> onMake, onWrite;
    // Each side's failure, and the one the run reported.
    RunFailure making, writing;
    const RunFailure* failed = nullptr;
};

TEST(MakeAndWrite, EveryPieceInOrderAndTheQueueBounded) {
    for (bool pictures : {true, false}) {
        SCOPED_TRACE(pictures ? "pictures" : "audio blocks");
        Sides serial(200, pictures);
        EXPECT_EQ(0, serial.Run(false));
        Sides overlapped(200, pictures);
        // A slow writer lets the making side run as far ahead as it may.
        overlapped.onWrite = [](int) {
            Sleep(1);
            return 0;
        };
        EXPECT_EQ(0, overlapped.Run(true));
        ASSERT_EQ(200u, overlapped.order.size());
        EXPECT_EQ(serial.order, overlapped.order);
        // The queue's pieces and the one waiting to go in: at most four
        // pictures, or 24 audio blocks, are held ahead of the writer.
        const int bound = pictures ? 4 : 24;
        EXPECT_LE(overlapped.ahead, bound + 1);
        EXPECT_GE(overlapped.ahead, 1);
    }
}

enum class Event { Stop, MakingFails, WritingFails };
enum class Queue { Full, Empty };

// The piece around which the event strikes.
constexpr int kAt = 20;

// Sets the hooks so that the event strikes at kAt with the queue full (the
// making side blocked on it) or empty (the writer waiting on it).
void Arrange(Sides& s, Event event, Queue queue, std::thread* stopper) {
    // With the writer held at kAt, the making side fills the queue and then
    // waits to put in one more: kAt + 1 written or being written, the
    // queue's pictures, and the one waiting.
    const int full = kAt + 1 + int(PieceQueue::kMaxPictures) + 1;
    if (queue == Queue::Full) {
        s.onWrite = [&s, event, full](int i) {
            if (i != kAt)
                return 0;
            if (!WaitUntil([&] { return s.made.load() >= full; }))
                return kGaveUpWaiting;
            Sleep(20);  // into its wait
            if (event == Event::Stop)
                s.Stop();
            return event == Event::WritingFails ? kWriteFailed : 0;
        };
        if (event == Event::MakingFails)
            s.onMake = [full](int i) { return i == full ? kMakeFailed : 0; };
        return;
    }
    // Empty: the making side is held inside piece kAt while the writer has
    // written everything before it.
    s.onMake = [&s, event](int i) {
        if (i != kAt)
            return 0;
        if (event == Event::MakingFails) {
            if (!WaitUntil([&] { return s.written.load() == kAt; }))
                return kGaveUpWaiting;
            Sleep(20);  // the writer into its wait
            return kMakeFailed;
        }
        return s.BlockedRead();
    };
    if (event == Event::Stop) {
        *stopper = std::thread([&s] {
            if (WaitUntil([&] { return s.written.load() == kAt && s.entered.load() == kAt + 1; }))
                Sleep(20);
            s.Stop();
        });
    }
    if (event == Event::WritingFails) {
        // The last piece before the held one fails once the making side is held.
        s.onWrite = [&s](int i) {
            if (i != kAt - 1)
                return 0;
            return WaitUntil([&] { return s.entered.load() == kAt + 1; }) ? kWriteFailed : kGaveUpWaiting;
        };
    }
}

TEST(MakeAndWrite, StopAndFailuresEndBothSides) {
    const struct {
        const char* what;
        Event event;
        Queue queue;
        int result;
        int written;  // pieces written before the run ended
    } cases[] = {
        {"Stop, queue full", Event::Stop, Queue::Full, QZENC_ERR_STOPPED, kAt + 1},
        {"Stop, queue empty", Event::Stop, Queue::Empty, QZENC_ERR_STOPPED, kAt},
        // What was made before the failure is still written.
        {"making fails, queue full", Event::MakingFails, Queue::Full, kMakeFailed,
         kAt + 1 + int(PieceQueue::kMaxPictures) + 1},
        {"making fails, queue empty", Event::MakingFails, Queue::Empty, kMakeFailed, kAt},
        {"writing fails, queue full", Event::WritingFails, Queue::Full, kWriteFailed, kAt},
        // The making side, held in its read, gives up as well.
        {"writing fails, queue empty", Event::WritingFails, Queue::Empty, kWriteFailed, kAt - 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Sides s(100);
        std::thread stopper;
        Arrange(s, c.event, c.queue, &stopper);
        EXPECT_EQ(c.result, s.Run(true));
        if (stopper.joinable())
            stopper.join();
        EXPECT_EQ(c.written, s.written.load());
        // A failure ends the making side through the run's own signal, never
        // by raising the caller's stop.
        if (c.event != Event::Stop) {
            EXPECT_FALSE(s.stop.Raised());
        }
        if (c.event == Event::WritingFails) {
            EXPECT_TRUE(s.cancel.Raised());
        }
    }
}

// Stop before the first piece and after the last one was made, and failures
// at the very first and the very last piece, on one thread and on two.
TEST(MakeAndWrite, StopAndFailuresAtTheEdges) {
    for (bool overlapped : {false, true}) {
        SCOPED_TRACE(overlapped ? "overlapped" : "serial");
        {
            Sides s(50);
            s.Stop();
            EXPECT_EQ(QZENC_ERR_STOPPED, s.Run(overlapped));
            EXPECT_EQ(0, s.written.load());
        }
        {
            Sides s(50);
            s.onWrite = [&s, overlapped](int i) {
                if (i == 46) {
                    // Everything made (on two threads), the last pieces not yet written.
                    if (overlapped && !WaitUntil([&] { return s.made.load() == 50; }))
                        return kGaveUpWaiting;
                    s.Stop();
                }
                return 0;
            };
            EXPECT_EQ(QZENC_ERR_STOPPED, s.Run(overlapped));
            EXPECT_EQ(47, s.written.load());
        }
        {
            Sides s(50);
            s.onMake = [](int i) { return i == 0 ? kMakeFailed : 0; };
            EXPECT_EQ(kMakeFailed, s.Run(overlapped));
            EXPECT_EQ(0, s.written.load());
        }
        {
            Sides s(50);
            s.onWrite = [](int i) { return i == 49 ? kWriteFailed : 0; };
            EXPECT_EQ(kWriteFailed, s.Run(overlapped));
            EXPECT_EQ(49, s.written.load());
        }
    }
}

// Two sources, as the pictures and the sound of a movie: 60 pictures and 90
// blocks, each source's pieces in the order made, the two interleaved by
// what has been written (two pictures for three blocks). Hooks run at the
// start of making a piece of a source and may hold it or end it.
struct TwoSources {
    static constexpr int kCount[2] = {60, 90};

    int Make(int source, MoviePiece* piece) {
        int i = made[source];
        if (i == kCount[source])
            return kNoMorePieces;
        if (onMake)
            if (int r = onMake(source, i))
                return r;
        if (source == 0)
            piece->picture.reset(av_frame_alloc());
        else
            piece->samples = 1;
        piece->index = i;
        made[source] = i + 1;
        return 0;
    }

    int Next() const {
        int a = written[0], b = written[1];
        if (a < kCount[0] && (b >= kCount[1] || a * 3 <= b * 2))
            return 0;
        return b < kCount[1] ? 1 : -1;
    }

    int Run(bool overlapped) {
        std::vector<PieceSource> sources = {{[this](MoviePiece* p) { return Make(0, p); }, &pictures},
                                            {[this](MoviePiece* p) { return Make(1, p); }, &sound}};
        WritePieceFn write = [this](MoviePiece& piece) {
            int source = piece.Video() ? 0 : 1;
            if (onWrite)
                if (int r = onWrite(source, int(piece.index)))
                    return r;
            order.push_back(source * 1000 + int(piece.index));
            written[source]++;
            return 0;
        };
        return RunWithin([&] {
            return MakeAndWrite(
                cancel, sources, [this] { return Next(); }, write, overlapped);
        });
    }

    StopSignal stop;
    StopSignal cancel{&stop};
    PieceQueue pictures{&cancel}, sound{&cancel};
    std::atomic<int> made[2] = {{0}, {0}};
    std::atomic<int> written[2] = {{0}, {0}};
    std::vector<int> order;  // 1000 * source + index
    std::function<int(int, int)> onMake, onWrite;
};

TEST(MakeAndWrite, TwoSourcesInTheOrderNextGives) {
    TwoSources serial;
    EXPECT_EQ(0, serial.Run(false));
    ASSERT_EQ(150u, serial.order.size());
    // Two pictures for every three blocks from the start.
    EXPECT_EQ((std::vector<int>{0, 1000, 1001, 1, 1002, 2, 1003, 1004}),
              std::vector<int>(serial.order.begin(), serial.order.begin() + 8));
    TwoSources overlapped;
    // A slow writer lets both sources run as far ahead as they may.
    overlapped.onWrite = [](int, int) {
        Sleep(1);
        return 0;
    };
    EXPECT_EQ(0, overlapped.Run(true));
    EXPECT_EQ(serial.order, overlapped.order);
}

// A failure on one side ends the other, waiting for room in its queue or
// held in a read that does not come back (one that a single thread never
// reaches): what was written before it is what one thread writes.
TEST(MakeAndWrite, AFailureOnOneSourceEndsTheOther) {
    const struct {
        const char* what;
        int failing, failsAt;  // the source whose making fails at that piece, or -1
        int held, heldAt;      // the source held in a read from that piece, or -1
        int writeFailsAt;      // the picture whose writing fails, or -1
        int result;
    } cases[] = {
        {"the sound fails, the pictures wait for room", 1, 40, -1, 0, -1, kMakeFailed},
        {"the pictures fail, the sound waits for room", 0, 40, -1, 0, -1, kMakeFailed},
        // Block 40 is written before picture 27, picture 30 is made ahead.
        {"the sound fails, the pictures held in a read", 1, 40, 0, 30, -1, kMakeFailed},
        // Picture 25 is written before block 38, block 60 is made ahead.
        {"writing fails, the sound held in a read", -1, 0, 1, 60, 25, kWriteFailed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> orders[2];
        for (int overlapped = 0; overlapped < 2; overlapped++) {
            TwoSources s;
            s.onMake = [&s, &c](int source, int i) {
                if (source == c.failing && i == c.failsAt)
                    return kMakeFailed;
                if (source == c.held && i == c.heldAt)
                    return WaitUntil([&] { return s.cancel.Raised(); }) ? QZENC_ERR_STOPPED : kGaveUpWaiting;
                return 0;
            };
            s.onWrite = [&c](int source, int i) { return source == 0 && i == c.writeFailsAt ? kWriteFailed : 0; };
            EXPECT_EQ(c.result, s.Run(overlapped == 1));
            EXPECT_FALSE(s.stop.Raised());
            orders[overlapped] = s.order;
        }
        EXPECT_EQ(orders[0], orders[1]);
        EXPECT_GT(orders[0].size(), 40u);
    }
}

// Memory that runs out on the making side (in making a piece or queueing
// it) or on the writing side (in writing one), as std::bad_alloc: the run
// fails with QZENC_ERR_MEMORY once the making thread has ended, whether the
// queue is full or empty then, on one thread and overlapped.
TEST(MakeAndWrite, RunningOutOfMemoryOnEitherSideEndsTheRun) {
    const struct {
        const char* what;
        bool making;  // the making side runs out, else the writing side
        Queue queue;
    } cases[] = {
        {"making, queue full", true, Queue::Full},
        {"making, queue empty", true, Queue::Empty},
        {"writing, queue full", false, Queue::Full},
        {"writing, queue empty", false, Queue::Empty},
    };
    for (bool overlapped : {false, true}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (overlapped ? ", overlapped" : ", one thread"));
            Sides s(100);
            // Full: the writer is held at kAt until the making side waits
            // for room, which then runs out at the piece after it; empty:
            // the making side is slow from kAt on, so that the writer waits.
            const int full = kAt + 1 + int(PieceQueue::kMaxPictures) + 1;
            const int makingFailsAt = c.queue == Queue::Full ? full : kAt + 2;
            s.onWrite = [&s, &c, overlapped, full](int i) {
                if (i == kAt && c.queue == Queue::Full && overlapped && !WaitUntil([&] { return s.made >= full; }))
                    return kGaveUpWaiting;
                if (i == kAt && !c.making)
                    throw std::bad_alloc();
                return 0;
            };
            s.onMake = [&c, makingFailsAt](int i) {
                if (c.queue == Queue::Empty && i >= kAt)
                    Sleep(5);
                if (i == makingFailsAt && c.making)
                    throw std::bad_alloc();
                return 0;
            };
            EXPECT_EQ(QZENC_ERR_MEMORY, s.Run(overlapped));
            // The side that ran out is the one told, with its step.
            const RunFailure& side = c.making ? s.making : s.writing;
            EXPECT_EQ(&side, s.failed);
            EXPECT_STREQ(c.making ? "making" : "writing", side.step);
            EXPECT_EQ(QZENC_ERR_MEMORY, side.code);
            EXPECT_FALSE((c.making ? s.writing : s.making).Failed());
            // What was made before the failure is written; the making side
            // ended with the run and makes nothing more.
            EXPECT_EQ(c.making ? makingFailsAt : kAt, s.written.load());
            int made = s.made.load();
            Sleep(50);
            EXPECT_EQ(made, s.made.load());
            EXPECT_FALSE(s.stop.Raised());
        }
    }
}

}  // namespace
