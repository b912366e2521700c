/*
 * Implements the byte blob as a block pointer, its capacity, the used length and an owns flag that
 * decides whether Clear, Grow and the destructor may free or resize the block. Every initialiser
 * first calls Init, which is Clear. It then either allocates through Grow, which sizes blocks with
 * DataCapacityFor and zeroes new bytes, or takes a caller's block through Adopt without copying.
 * The factories wrap an initialiser in Make, so a failed one yields nullptr. On a borrowed block
 * Grow never reallocates, so lengths past its capacity and every append are refused.
 */
#include "core/ZDMyData.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>

#include "core/FileUtil.h"

namespace {

// From kLargeFrom on, DataCapacityFor rounds up to whole kLargeStep units instead of to 16 bytes.
const int64_t kLargeStep = 0x4000000;   // 64 MiB
const int64_t kLargeFrom = 0x20000000;  // 512 MiB

// n + extra when that fits a signed 32-bit length, else -1.
int32_t CheckedSum(int32_t n, int32_t extra) {
    // Widened to 64 bits so the sum itself cannot wrap; e.g. 0x7FFFFFF0 + 0x20 gives 0x80000010,
    // which is above INT32_MAX, so the result is -1.
    int64_t sum = (int64_t)n + extra;
    return sum > INT32_MAX ? -1 : (int32_t)sum;
}

}  // namespace

// Bit 31, the sign bit, is never tested, so a negative x answers from bits 30 to 0; e.g. 0x4000000
// has only bit 26 set and gives 27.
int32_t BitLength(int32_t x) {
    for (int bit = 30; bit >= 0; bit--) {
        if (x & (1 << bit))
            return bit + 1;
    }
    return 0;
}

int32_t DataCapacityFor(int32_t n) {
    if (n < 16)
        return 16;
    // Worked in 64 bits so that rounding up near INT32_MAX cannot overflow before the clamp.
    int64_t request = n;
    int64_t size;
    // Example: n = 17 gives (17 + 15) & ~15 = 32, while n = 32 stays 32.
    if (request < kLargeFrom)
        size = (request + 15) & ~(int64_t)15;
    else
        size = ((request >> (BitLength((int32_t)kLargeStep) - 1)) + 1) * kLargeStep;
    // Example: n = 0x7FFFFFFF gives 32 * 64 MiB = 2^31, which the clamp brings back to 0x7FFFFFFF.
    return (int32_t)std::min<int64_t>(size, INT32_MAX);
}

ZDMyData::ZDMyData() : owns(true), length(0), borrowedLength(0), capacity(0), block(nullptr) {}

// Only an owned block is freed; a borrowed one stays the caller's.
ZDMyData::~ZDMyData() {
    length = 0;
    capacity = 0;
    if (owns)
        free(block);
    block = nullptr;
}

namespace {

// Runs the initialiser on a new blob; nullptr (and the blob deleted) when it fails.
template <class Init>
ZDMyData* Make(Init init) {
    ZDMyData* data = new ZDMyData();
    if (!init(data)) {
        delete data;
        return nullptr;
    }
    return data;
}

}  // namespace

ZDMyData* ZDMyData::Create() { return new ZDMyData(); }

ZDMyData* ZDMyData::CreateWithLength(int32_t n) {
    return Make([&](ZDMyData* d) { return d->InitWithLength(n); });
}

ZDMyData* ZDMyData::CreateWithBytes(const void* bytes, int32_t n) {
    return Make([&](ZDMyData* d) { return d->InitWithBytes(bytes, n); });
}

ZDMyData* ZDMyData::CreateWithData(const ZDMyData* other) {
    return Make([&](ZDMyData* d) { return d->InitWithData(other); });
}

// InitWithBytesNoCopy fails before Adopt when bytes is null or n <= 0, so on a nullptr result the
// caller still owns bytes.
ZDMyData* ZDMyData::CreateWithBytesNoCopy(void* bytes, int32_t n) {
    return Make([&](ZDMyData* d) { return d->InitWithBytesNoCopy(bytes, n); });
}

ZDMyData* ZDMyData::CreateWithBytesNoCopyFreeWhenDone(void* bytes, int32_t n, bool freeWhenDone) {
    return Make([&](ZDMyData* d) { return d->InitWithBytesNoCopyFreeWhenDone(bytes, n, freeWhenDone); });
}

ZDMyData* ZDMyData::CreateWithContentsOfFile(const char* path) {
    return Make([&](ZDMyData* d) { return d->InitWithContentsOfFile(path); });
}

bool ZDMyData::Init() {
    // A blob initialised again gives up its old block instead of leaking it,
    // and owns what it allocates from here on (a borrowed block is let go).
    return Clear();
}

bool ZDMyData::InitWithCapacity(int32_t n) {
    // Room for n bytes, none of them in use yet.
    bool grown = InitWithLength(n);
    // The block from InitWithLength (at least DataCapacityFor(n) bytes, zeroed) stays while the
    // length reads 0; n < 1 leaves no block.
    length = 0;
    return grown;
}

bool ZDMyData::InitWithLength(int32_t n) {
    Init();
    // n < 1 is a success with no block, whereas InitWithBytes answers false for the same n.
    if (n < 1)
        return true;
    owns = true;
    if (!Grow(n))
        return false;
    length = n;
    return true;
}

bool ZDMyData::InitWithBytes(const void* bytes, int32_t n) {
    Init();
    if (!bytes || n < 1)
        return false;
    owns = true;
    if (!Grow(n))
        return false;
    // Grow gave DataCapacityFor(n) >= n zeroed bytes, so the copy fits and the tail past n stays
    // zero.
    memcpy(block, bytes, (size_t)n);
    length = n;
    return true;
}

bool ZDMyData::InitWithData(const ZDMyData* other) {
    Init();
    // Passing this blob itself leaves it empty, since Init has already emptied it before other is
    // read.
    if (!other || other->length == 0)
        return true;
    return InitWithBytes(other->block, other->length);
}

bool ZDMyData::InitWithBytesNoCopy(void* bytes, int32_t n) {
    Init();
    if (!bytes || n <= 0)
        return false;
    // From here the blob owns the block: Clear and the destructor free it and Grow may realloc it,
    // so it must come from the C heap.
    return Adopt(bytes, n, n, true);
}

bool ZDMyData::InitWithBytesNoCopyFreeWhenDone(void* bytes, int32_t n, bool freeWhenDone) {
    Init();
    if (!bytes || n < 1)
        return false;
    // With freeWhenDone false the blob does not own the block, so it never grows, frees or appends
    // to it; borrowedLength records n only in that case.
    Adopt(bytes, n, n, freeWhenDone);
    borrowedLength = freeWhenDone ? 0 : n;
    return true;
}

bool ZDMyData::InitWithContentsOfFile(const char* path) {
    Init();
    if (!path)
        return false;
    // Binary mode: the bytes as they are on disk, none of them ending the read.
    FILE* file = fopen(path, "rb");
    if (!file) {
        fprintf(stderr, "Cannot open `%s' for reading.\n", path);
        return false;
    }
    struct Room {
        void* bytes;
        size_t size;
    } room = {nullptr, 0};
    size_t read = 0;
    // The callback allocates whatever size it is asked for, zeroed, and remembers that size, so
    // Adopt records the real block size as capacity while length is the count read.
    WholeRead result = ReadWholeStream(
        file,
        [](void* context, size_t size) -> void* {
            Room* r = (Room*)context;
            r->size = size;
            return r->bytes = calloc(1, size);
        },
        &room, &read);
    // Closed before the result is checked, so every path past fopen closes the file.
    fclose(file);
    // An empty file, or one that was emptied meanwhile, gives no blob.
    if (result == WholeRead::kDone && read > 0)
        return Adopt(room.bytes, (int32_t)read, (int32_t)room.size, true);
    // Reached on failure or on an empty read; any block the callback allocated is released, and
    // free accepts nullptr.
    free(room.bytes);
    return false;
}

// Takes the pointer as it is, without copying or checking; an owned block still held would not be
// freed, so callers run Init first.
bool ZDMyData::Adopt(void* bytes, int32_t n, int32_t size, bool own) {
    owns = own;
    block = (uint8_t*)bytes;
    length = n;
    capacity = size;
    return true;
}

bool ZDMyData::Clear() {
    if (owns)
        free(block);
    block = nullptr;
    length = 0;
    borrowedLength = 0;
    capacity = 0;
    // owns goes back to true, so a blob that borrowed leaves Clear as an ordinary owning blob;
    // SetLength(0) also comes through here.
    owns = true;
    return true;
}

bool ZDMyData::Reset() { return Clear(); }

int32_t ZDMyData::GetLength() const { return length; }

uint8_t* ZDMyData::GetBytes() const { return block; }

bool ZDMyData::ReadBytes(void* destination, int32_t n) const {
    if (!destination)
        return false;
    // Returns true even when length is 0 and nothing is copied; destination must hold at least the
    // chosen count.
    if (n < 1 || n > length)
        n = length;
    if (n > 0)
        memcpy(destination, block, (size_t)n);
    return true;
}

bool ZDMyData::Grow(int32_t n) {
    int32_t c = DataCapacityFor(n);
    // A borrowed block is never resized; the only answer is whether it already holds n bytes.
    if (!owns)
        return capacity >= n;
    // c depends only on n, so a block that is already c bytes is kept as it is.
    if (capacity != 0 && capacity == c && block)
        return true;
    if (!block) {
        block = (uint8_t*)calloc(1, (size_t)c);
    } else {
        uint8_t* grown = (uint8_t*)realloc(block, (size_t)c);
        // When realloc fails, the old block, length and capacity are left untouched.
        if (!grown)
            return false;
        // Example: capacity 32 and Grow(40) give c = 48, so bytes 32 to 47 of the moved block are
        // zeroed.
        if (c > capacity)
            memset(grown + capacity, 0, (size_t)(c - capacity));
        block = grown;
        // c can be below capacity when n asks for less, so the block shrinks and length is cut to
        // fit.
        length = std::min(length, c);
    }
    // Only the calloc path can arrive here without a block; the blob is then left empty.
    if (!block) {
        length = 0;
        capacity = 0;
        return false;
    }
    capacity = c;
    return true;
}

bool ZDMyData::SetLength(int32_t n) {
    // Zero empties the blob through Clear, which frees an owned block and lets a borrowed one go.
    if (n == 0)
        return Clear();
    if (n < 0)
        return false;
    if (!owns) {
        // A borrowed block only moves its length within capacity, and no bytes are zeroed there.
        if (n > capacity)
            return false;
        length = n;
        return true;
    }
    // Grows only when the block is too small, so shrinking keeps the block and its size.
    if (n > capacity && !Grow(n))
        return false;
    // Bytes left from an earlier, longer content do not reappear.
    if (n > length)
        memset(block + length, 0, (size_t)(n - length));
    length = n;
    return true;
}

bool ZDMyData::IncreaseLength(int32_t n) {
    if (n <= 0)
        return false;
    // Example: length 10 and n = 6 set length 16 through SetLength, whose new bytes read as zero;
    // a sum past INT32_MAX answers false.
    int32_t total = CheckedSum(length, n);
    return total >= 0 && SetLength(total);
}

bool ZDMyData::AppendBytes(const void* bytes, int32_t n) {
    if (!owns)
        return false;
    // A null or empty source is a success that changes nothing.
    if (!bytes || n < 1)
        return true;
    int32_t total = CheckedSum(length, n);
    if (total < 0)
        return false;
    // Bytes from this blob's own block are found again after the block moves.
    const uint8_t* source = (const uint8_t*)bytes;
    bool inside = block && source >= block && source < block + capacity;
    size_t sourceOffset = inside ? (size_t)(source - block) : 0;
    // Example: at length 10 and capacity 16, appending 8 bytes from block + 2 needs 18; Grow(18)
    // moves the data to a 32-byte block B, and the source becomes B + 2.
    if (capacity < total && !Grow(total))
        return false;
    if (!block)
        return false;
    if (inside)
        source = block + sourceOffset;
    // memmove is used because a source inside the block can overlap the destination.
    memmove(block + length, source, (size_t)n);
    length = total;
    return true;
}

bool ZDMyData::AppendData(const ZDMyData* other) {
    if (!owns)
        return false;
    if (!other)
        return true;
    // Appending a blob to itself works, because AppendBytes finds the source inside its own block.
    return AppendBytes(other->block, other->length);
}

bool ZDMyData::SetBytes(const void* bytes, int32_t n) {
    // A borrowed block takes the write only when it already holds n bytes.
    if (!owns && capacity < n)
        return false;
    if (!bytes || n <= 0)
        return true;
    if (capacity < n) {
        if (!Grow(n))
            return false;
        // Within capacity the length stays, so bytes written past it are not counted.
        length = n;
    }
    memmove(block, bytes, (size_t)n);
    return true;
}

bool ZDMyData::IsEqual(const ZDMyData* other) const { return IsEqualData(this, other); }

bool IsEqualData(const ZDMyData* a, const ZDMyData* b) {
    if (!a || !b || a->GetLength() != b->GetLength())
        return false;
    // The lengths already match here, so memcmp runs only over a nonzero common length.
    return a->GetLength() == 0 || memcmp(a->GetBytes(), b->GetBytes(), (size_t)a->GetLength()) == 0;
}

int32_t ZDMyData::CopyBytes(uint8_t** out, int32_t n) const { return CopyBytesInRange(out, 0, n); }

int32_t ZDMyData::CopyBytesInRange(uint8_t** out, int32_t offset, int32_t n) const {
    // An offset at or past length returns 0 without allocating anything.
    if (!out || offset < 0 || n <= 0 || offset >= length)
        return 0;
    uint8_t* copy = (uint8_t*)calloc(1, (size_t)n);
    if (!copy)
        return 0;
    // Example: length 10, offset 6, n = 8 give an 8-byte zeroed block whose first 4 bytes are
    // bytes 6 to 9, and the count returned is 4.
    int32_t count = std::min(n, length - offset);
    if (count > 0)
        memcpy(copy, block + offset, (size_t)count);
    *out = copy;
    return count;
}

ZDMyData* ZDMyData::Subdata(int32_t offset, int32_t n) const {
    if (offset >= length)
        return nullptr;
    uint8_t* copy = nullptr;
    int32_t count = CopyBytesInRange(&copy, offset, n);
    // CopyBytesInRange returns 0 only without allocating, so copy is still nullptr here.
    if (count == 0) {
        free(copy);
        return nullptr;
    }
    // The new blob owns copy; copy is freed here only when creation fails.
    ZDMyData* sub = CreateWithBytesNoCopy(copy, count);
    if (!sub)
        free(copy);
    return sub;
}

ZDMyDataRange ZDMyData::ClampRange(int32_t offset, int32_t n) const {
    if (offset < 0 || offset >= length)
        return {-1, 0};
    // Example: length 10, offset 8 and n = 5 give (8, 2); a negative n gives length 0 through the
    // max.
    return {offset, std::max(0, std::min(n, length - offset))};
}

bool ZDMyData::ResetBytesInRange(int32_t offset, int32_t n) {
    ZDMyDataRange range = ClampRange(offset, n);
    // An out-of-range or empty request changes nothing and answers false.
    if (range.location == -1 || range.length == 0)
        return false;
    memset(block + range.location, 0, (size_t)range.length);
    return true;
}
