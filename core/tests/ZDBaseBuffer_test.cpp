/*
 * Checks ZDBaseBuffer, a growable byte buffer, and its subclass ZDBaseCache, whose shrinking keeps
 * the old storage bytes. Tests build buffers with Filled or FilledCache, change them through the
 * writers and compare the logical bytes via Bytes. The expectations fix how writes at an offset
 * cut the buffer after the written bytes, and whether each writer refuses offsets past the length
 * or pads them with zeros. They also cap lengths, and borrowed no-copy bytes must be read in place
 * but copied before any write.
 */
#include "core/ZDBaseBuffer.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

namespace {

using BufferPtr = std::unique_ptr<ZDBaseBuffer>;

// A buffer with no bytes reads as the empty string; otherwise exactly GetLength bytes are taken,
// embedded zeros included.
std::string Bytes(const ZDBaseBuffer& buffer) {
    if (!buffer.GetBytes())
        return std::string();
    return std::string((const char*)buffer.GetBytes(), buffer.GetLength());
}

// Starts from a zero-length buffer and fills it with Assign, so the length equals the text's size.
BufferPtr Filled(const std::string& text) {
    BufferPtr buffer(ZDBaseBuffer::Create(0));
    buffer->Assign(text.data(), (unsigned int)text.size());
    return buffer;
}

std::unique_ptr<ZDBaseCache> FilledCache(const std::string& text) {
    std::unique_ptr<ZDBaseCache> cache(ZDBaseCache::Create(0));
    cache->Assign(text.data(), (unsigned int)text.size());
    return cache;
}

std::string Z(size_t count) { return std::string(count, '\0'); }

}  // namespace

TEST(ZDBaseBuffer, CreateClampsToTheMaximumAndZeroes) {
    // Asking for one byte more than 0x4000000 yields exactly 0x4000000 bytes, zeroed from first to
    // last.
    BufferPtr buffer(ZDBaseBuffer::Create(0x4000001, "a", "b", 7));
    ASSERT_EQ(0x4000000u, buffer->GetLength());
    const UInt8* bytes = buffer->GetBytes();
    EXPECT_EQ(0, bytes[0]);
    EXPECT_EQ(0, bytes[0x3FFFFFF]);
    EXPECT_EQ(7, buffer->GetTag());
    EXPECT_EQ("a", buffer->GetName1());
    // Growth past the maximum is refused and changes nothing.
    char x = 'x';
    EXPECT_FALSE(buffer->AppendBytes(&x, 1));
    EXPECT_FALSE(buffer->WriteAt(&x, 0x4000000, 1));
    EXPECT_EQ(0x4000000u, buffer->GetLength());
}

TEST(ZDBaseBuffer, AssignWriteAtAndAppend) {
    BufferPtr buffer = Filled("0123456789");
    EXPECT_TRUE(buffer->Assign("abc", 3));
    EXPECT_EQ("abc", Bytes(*buffer));
    EXPECT_FALSE(buffer->Assign(nullptr, 3));

    EXPECT_TRUE(buffer->WriteAt("de", 3, 2));  // at L: appends
    EXPECT_EQ("abcde", Bytes(*buffer));
    EXPECT_FALSE(buffer->WriteAt("z", 6, 1));  // past L: refused
    EXPECT_FALSE(buffer->WriteAt("z", 0xFFFFFFFFu, 1));
    EXPECT_EQ("abcde", Bytes(*buffer));

    BufferPtr ten = Filled("0123456789");
    // WriteAt cuts the buffer after the written bytes: "xy" at 1 leaves "0xy", not "0xy3456789".
    EXPECT_TRUE(ten->WriteAt("xy", 1, 2));
    EXPECT_EQ("0xy", Bytes(*ten));

    // A null source with a count is accepted but adds nothing, as the "0xy!!" result shows.
    EXPECT_TRUE(ten->AppendBytes(nullptr, 4));
    EXPECT_TRUE(ten->AppendBytes("!!", 2));
    EXPECT_EQ("0xy!!", Bytes(*ten));
}

TEST(ZDBaseBuffer, EmptyBufferGrowsThroughEveryWriter) {
    BufferPtr buffer(ZDBaseBuffer::Create(0));
    EXPECT_EQ(0u, buffer->GetLength());
    // Both writers accept offset 0 on an empty buffer and grow it.
    EXPECT_TRUE(buffer->OverwriteOrErase(0, 2, "hi"));
    EXPECT_EQ("hi", Bytes(*buffer));
    BufferPtr other(ZDBaseBuffer::Create(0));
    EXPECT_TRUE(other->ReplaceRange(0, 0, "ok", 2));
    EXPECT_EQ("ok", Bytes(*other));
}

TEST(ZDBaseBuffer, ReadAtZeroesTheDestination) {
    BufferPtr buffer = Filled("0123456789");
    char out[8];
    // Filling with 'z' first shows ReadAt writes zeros where the buffer ends: from offset 6 only
    // "6789" exist, yet all 8 bytes are reported and the last 4 are zero.
    memset(out, 'z', sizeof out);
    EXPECT_EQ(8u, buffer->ReadAt(out, 6, 8));
    EXPECT_EQ(std::string("6789") + Z(4), std::string(out, 8));
    // An offset at or past the length of ten reads nothing, as does a null destination.
    EXPECT_EQ(0u, buffer->ReadAt(out, 10, 2));
    EXPECT_EQ(0u, buffer->ReadAt(out, 11, 2));
    EXPECT_EQ(0u, buffer->ReadAt(nullptr, 0, 2));
    EXPECT_EQ(3u, buffer->ReadFront(out, 3));
    EXPECT_EQ("012", std::string(out, 3));
}

TEST(ZDBaseBuffer, ZeroRangeAndFront) {
    BufferPtr buffer = Filled("abcde");
    // The range must lie inside the buffer: 2,3 ends exactly at 5, 3,3 would end at 6, and even an
    // empty range at the end is refused.
    EXPECT_TRUE(buffer->ZeroRange(2, 3));
    EXPECT_EQ(std::string("ab") + Z(3), Bytes(*buffer));
    EXPECT_FALSE(buffer->ZeroRange(3, 3));
    EXPECT_FALSE(buffer->ZeroRange(5, 0));
    EXPECT_TRUE(buffer->ZeroFront(1));
    EXPECT_EQ(std::string(1, '\0') + "b" + Z(3), Bytes(*buffer));
    // ZeroFront refuses a count larger than the length of five.
    EXPECT_FALSE(buffer->ZeroFront(6));
}

TEST(ZDBaseBuffer, OverwriteOrEraseCases) {
    struct Case {
        unsigned int offset;
        unsigned int count;
        const char* bytes;
        std::string expected;
    };
    const std::string ten = "0123456789";
    const Case cases[] = {
        {12, 2, nullptr, ten + Z(2)},      // erase past the end: grows to offset
        {10, 3, nullptr, ten},             // erase at the end: nothing
        {8, 5, nullptr, "01234567"},       // erase reaching the end: cut
        {2, 3, nullptr, "0156789"},        // erase inside: tail moves down
        {12, 2, "ab", ten + Z(2) + "ab"},  // write past the end: zero gap, then the bytes
        {10, 2, "ab", ten + "ab"},         // write at the end: appends
        {9, 3, "abc", "012345678abc"},     // write over the end: grows
        {1, 2, "ab", "0ab3456789"},        // write inside
    };
    for (const Case& c : cases) {
        BufferPtr buffer = Filled(ten);
        EXPECT_TRUE(buffer->OverwriteOrErase(c.offset, c.count, c.bytes)) << c.offset << "," << c.count;
        EXPECT_EQ(c.expected, Bytes(*buffer)) << c.offset << "," << c.count;
    }
    BufferPtr buffer = Filled(ten);
    // An offset of 0xFFFFFFFF is refused rather than growing the buffer.
    EXPECT_FALSE(buffer->OverwriteOrErase(0xFFFFFFFFu, 1, "x"));
}

TEST(ZDBaseBuffer, ReplaceRangeAndFront) {
    struct Case {
        unsigned int offset;
        unsigned int oldCount;
        const char* bytes;
        unsigned int newCount;
        std::string expected;
    };
    // Null bytes with a new count insert that many zeros, and an offset past the end, like 8 on
    // six bytes, zero-fills the gap first; {2,1,"xyz",3} replaces "c" with three bytes.
    const Case cases[] = {
        {2, 1, "xyz", 3, "abxyzdef"},
        {2, 1, nullptr, 3, std::string("ab") + Z(3) + "def"},
        {1, 4, "X", 1, "aXf"},         // shrinking inside
        {4, 5, "XYZ", 3, "abcdXYZ"},   // range reaching the end, growing
        {3, 3, "X", 1, "abcX"},        // range reaching the end, cut
        {6, 0, nullptr, 0, "abcdef"},  // at the end, nothing new
        {8, 0, "XY", 2, std::string("abcdef") + Z(2) + "XY"},
    };
    for (const Case& c : cases) {
        BufferPtr buffer = Filled("abcdef");
        EXPECT_TRUE(buffer->ReplaceRange(c.offset, c.oldCount, c.bytes, c.newCount)) << c.offset;
        EXPECT_EQ(c.expected, Bytes(*buffer)) << c.offset;
    }

    BufferPtr four = Filled("abcd");
    // ReplaceFront with null bytes removes the front count, so 4 empties "abcd" and 2 leaves "cd".
    EXPECT_TRUE(four->ReplaceFront(4, nullptr));
    EXPECT_EQ(0u, four->GetLength());
    BufferPtr front = Filled("abcd");
    EXPECT_TRUE(front->ReplaceFront(2, nullptr));
    EXPECT_EQ("cd", Bytes(*front));
}

TEST(ZDBaseBuffer, CopiesAreNewPlainBuffers) {
    BufferPtr buffer = Filled("0123456789");
    // CopyRange pads to the requested count with zeros past the end, even when it starts past the
    // end, while CopyFront(20) gives only the ten bytes present; an overflowing offset gives null.
    BufferPtr range(buffer->CopyRange(8, 4));
    ASSERT_TRUE(range);
    EXPECT_EQ(std::string("89") + Z(2), Bytes(*range));
    BufferPtr past(buffer->CopyRange(12, 2));
    ASSERT_TRUE(past);
    EXPECT_EQ(Z(2), Bytes(*past));
    BufferPtr front(buffer->CopyFront(20));
    ASSERT_TRUE(front);
    EXPECT_EQ("0123456789", Bytes(*front));
    EXPECT_EQ(nullptr, buffer->CopyRange(0xFFFFFFFFu, 2));

    BufferPtr empty(ZDBaseBuffer::Create(0));
    // A copy of an empty or null buffer is null rather than an empty buffer.
    EXPECT_EQ(nullptr, ZDBaseBuffer::CreateCopy(empty.get()));
    EXPECT_EQ(nullptr, ZDBaseBuffer::CreateCopy(nullptr));
    BufferPtr copy(ZDBaseBuffer::CreateCopy(buffer.get(), "n", "m", 3));
    ASSERT_TRUE(copy);
    EXPECT_EQ("0123456789", Bytes(*copy));
    EXPECT_EQ(3, copy->GetTag());
    // The copy has its own storage.
    EXPECT_NE(buffer->GetBytes(), copy->GetBytes());

    std::unique_ptr<ZDBaseCache> cache = FilledCache("abcdef");
    BufferPtr fromCache(cache->CopyRange(1, 2));
    ASSERT_TRUE(fromCache);
    EXPECT_EQ("bc", Bytes(*fromCache));
    // Copying from a cache yields a plain ZDBaseBuffer, not a cache.
    EXPECT_EQ(nullptr, dynamic_cast<ZDBaseCache*>(fromCache.get()));
}

TEST(ZDBaseBuffer, NoCopyBytesAreNeverWritten) {
    char caller[] = "abcdef";
    BufferPtr buffer(ZDBaseBuffer::CreateWithBytesNoCopy(caller, 6, 0));
    ASSERT_TRUE(buffer);
    EXPECT_EQ((const UInt8*)caller, buffer->GetBytes());  // read in place
    EXPECT_EQ("abcdef", Bytes(*buffer));

    // The write lands in a private copy: the buffer reads "aXY" while caller keeps "abcdef".
    EXPECT_TRUE(buffer->WriteAt("XY", 1, 2));
    EXPECT_EQ("aXY", Bytes(*buffer));
    EXPECT_STREQ("abcdef", caller);

    BufferPtr zeroed(ZDBaseBuffer::CreateWithBytesNoCopy(caller, 6, 0));
    // Zeroing also moves the buffer to private storage, so the mutable pointer differs from
    // caller.
    EXPECT_TRUE(zeroed->ZeroRange(0, 6));
    UInt8* mutableBytes = zeroed->GetMutableBytes();
    ASSERT_NE(nullptr, mutableBytes);
    EXPECT_NE((UInt8*)caller, mutableBytes);
    EXPECT_STREQ("abcdef", caller);

    // Null borrowed bytes give an empty buffer, whatever count is passed.
    BufferPtr empty(ZDBaseBuffer::CreateWithBytesNoCopy(nullptr, 4, 0));
    ASSERT_TRUE(empty);
    EXPECT_EQ(0u, empty->GetLength());

    // With the flag the buffer frees the malloc'd bytes (checked by leak-free runs).
    char* owned = (char*)malloc(4);
    memcpy(owned, "wxyz", 4);
    // CreateNoCopy takes over the malloc'd block, and appending still works on it.
    BufferPtr taking(ZDBaseBuffer::CreateNoCopy(owned, 4));
    ASSERT_TRUE(taking);
    EXPECT_TRUE(taking->AppendBytes("!", 1));
    EXPECT_EQ("wxyz!", Bytes(*taking));

    // A cache takes the borrowed bytes as its logical length.
    char cacheBytes[] = "1234";
    ZDBaseCache cache;
    EXPECT_TRUE(cache.SetBytesNoCopy(cacheBytes, 4, 0));
    EXPECT_EQ(4u, cache.GetLength());
    EXPECT_TRUE(cache.SetLength(2));
    // Shrinking to 2 and appending "5" writes into private storage, leaving cacheBytes as it was.
    EXPECT_TRUE(cache.AppendBytes("5", 1));
    EXPECT_EQ("125", Bytes(cache));
    EXPECT_STREQ("1234", cacheBytes);
}

TEST(ZDBaseCache, ShrinkingKeepsTheStorage) {
    std::unique_ptr<ZDBaseCache> cache = FilledCache("0123456789");
    // A cache that shrinks and then grows back shows its old bytes again, while the plain buffer
    // below regrows with zeros.
    EXPECT_TRUE(cache->SetLength(5));
    EXPECT_EQ("01234", Bytes(*cache));
    EXPECT_TRUE(cache->SetLength(10));
    EXPECT_EQ("0123456789", Bytes(*cache));

    BufferPtr buffer = Filled("0123456789");
    EXPECT_TRUE(buffer->SetLength(5));
    EXPECT_TRUE(buffer->SetLength(10));
    EXPECT_EQ(std::string("01234") + Z(5), Bytes(*buffer));

    // A write that cuts moves only the logical length.
    EXPECT_TRUE(cache->WriteAt("ab", 0, 2));
    EXPECT_EQ("ab", Bytes(*cache));
    // IncreaseLength(3) brings back the old "234" kept behind the cut.
    EXPECT_TRUE(cache->IncreaseLength(3));
    EXPECT_EQ("ab234", Bytes(*cache));

    // Gaps written past the logical end are zero even over old storage bytes.
    EXPECT_TRUE(cache->SetLength(2));
    // With length 2, writing "Z" at 4 zeroes indices 2 and 3, which still held "23" in storage.
    EXPECT_TRUE(cache->OverwriteOrErase(4, 1, "Z"));
    EXPECT_EQ(std::string("ab") + Z(2) + "Z", Bytes(*cache));
    EXPECT_TRUE(cache->SetLength(1));
    // Likewise the gap at indices 1 and 2 is zeroed before "Q" is written at 3.
    EXPECT_TRUE(cache->ReplaceRange(3, 0, "Q", 1));
    EXPECT_EQ(std::string("a") + Z(2) + "Q", Bytes(*cache));
}

TEST(ZDBaseCache, StorageLengthAndClear) {
    std::unique_ptr<ZDBaseCache> cache = FilledCache("abcde");
    // Setting the storage below the length leaves the content intact; growing it and the length to
    // 8 exposes zeros after "abcde".
    EXPECT_TRUE(cache->SetStorageLength(2));
    EXPECT_EQ("abcde", Bytes(*cache));
    EXPECT_TRUE(cache->SetStorageLength(8));
    EXPECT_TRUE(cache->SetLength(8));
    EXPECT_EQ(std::string("abcde") + Z(3), Bytes(*cache));
    EXPECT_TRUE(cache->Clear());
    EXPECT_EQ(0u, cache->GetLength());
    // Reset(3) returns 0 and leaves a length of 3.
    EXPECT_EQ(0, cache->Reset(3));
    EXPECT_EQ(3u, cache->GetLength());

    // The cache applies the same cap as the buffer.
    std::unique_ptr<ZDBaseCache> big(ZDBaseCache::Create(0x4000001));
    EXPECT_EQ(0x4000000u, big->GetLength());
    ListBufferRegistry();
}
