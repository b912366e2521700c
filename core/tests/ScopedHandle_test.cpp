#include "common/ScopedHandle.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

namespace {

bool IsOpen(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != FALSE;
}

HANDLE NewEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// The handle is closed exactly once, by whoever holds it last: a move empties
// the source, Reset closes the old handle, Release hands it on unclosed.
TEST(ScopedHandle, ClosesOnceByItsLastOwner) {
    HANDLE event = NewEvent();
    ASSERT_NE(event, nullptr);
    {
        ScopedHandle first(event);
        ScopedHandle second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(first.Get(), nullptr);
        EXPECT_EQ(second.Get(), event);
        ScopedHandle third;
        third = std::move(second);
        EXPECT_FALSE(second);
        EXPECT_TRUE(IsOpen(event));
    }
    EXPECT_FALSE(IsOpen(event));

    HANDLE replaced = NewEvent();
    HANDLE kept = NewEvent();
    ScopedHandle holder(replaced);
    holder.Reset(kept);
    EXPECT_FALSE(IsOpen(replaced));
    EXPECT_EQ(holder.Release(), kept);
    EXPECT_FALSE(holder);
    EXPECT_TRUE(IsOpen(kept));
    EXPECT_TRUE(CloseHandle(kept));

    HANDLE closed = NewEvent();
    ScopedHandle closing(closed);
    EXPECT_TRUE(closing.Close());
    EXPECT_FALSE(closing);
    EXPECT_FALSE(IsOpen(closed));
}

// CreateFile's INVALID_HANDLE_VALUE is held as no handle, so a caller's
// "if (!file)" sees the failure.
TEST(ScopedHandle, FailedCreateFileHoldsNoHandle) {
    ScopedHandle missing(CreateFileW(L"C:\\no such folder\\no such file", GENERIC_READ, 0, nullptr, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.Get(), nullptr);
    EXPECT_TRUE(missing.Close());
    ScopedHandle reset(NewEvent());
    reset.Reset(INVALID_HANDLE_VALUE);
    EXPECT_EQ(reset.Get(), nullptr);
}

}  // namespace
