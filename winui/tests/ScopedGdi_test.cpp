// The GDI holders: the select guard puts the old object back, and an object
// is deleted once, by its last owner, and not at all once handed on.
#include "winui/ScopedGdi.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <utility>

namespace {

bool Exists(HGDIOBJ object) { return GetObjectType(object) != 0; }

TEST(ScopedGdi, SelectGuardPutsTheOldObjectBack) {
    HDC dc = CreateCompatibleDC(nullptr);
    ASSERT_NE(dc, nullptr);
    HGDIOBJ original = GetCurrentObject(dc, OBJ_BITMAP);
    HBITMAP made = CreateBitmap(4, 4, 1, 32, nullptr);
    ASSERT_NE(made, nullptr);
    {
        ScopedGdiObject<HBITMAP> bitmap(made);
        ScopedSelectObject select(dc, bitmap.Get());
        EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), made);
    }
    EXPECT_EQ(GetCurrentObject(dc, OBJ_BITMAP), original);
    EXPECT_FALSE(Exists(made));
    DeleteDC(dc);
}

TEST(ScopedGdi, ObjectIsDeletedOnceByItsLastOwner) {
    HBITMAP made = CreateBitmap(2, 2, 1, 32, nullptr);
    ASSERT_NE(made, nullptr);
    {
        ScopedGdiObject<HBITMAP> first(made);
        ScopedGdiObject<HBITMAP> second(std::move(first));
        EXPECT_FALSE(first);
        EXPECT_EQ(second.Get(), made);
        EXPECT_TRUE(Exists(made));
    }
    EXPECT_FALSE(Exists(made));

    HBITMAP kept = CreateBitmap(2, 2, 1, 32, nullptr);
    {
        ScopedGdiObject<HBITMAP> handedOn(kept);
        EXPECT_EQ(handedOn.Release(), kept);
        EXPECT_FALSE(handedOn);
    }
    EXPECT_TRUE(Exists(kept));
    DeleteObject(kept);
}

}  // namespace
