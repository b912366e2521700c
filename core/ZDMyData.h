// ZDMyData: a byte blob over a block of the C heap (malloc, realloc, free) in
// the manner of a Foundation data object. It owns its block, or borrows the
// caller's block (then it neither grows nor frees it). Blocks grow in the steps
// of DataCapacityFor; bytes the blob allocates start as zero. Lengths are
// signed 32-bit; one thread at a time uses a blob.
#pragma once

#include <stdint.h>

// The block size for a request of n bytes: 16 below 16, n rounded up to 16
// below 512 MiB, else the next multiple of 64 MiB above n, at most 0x7FFFFFFF.
int32_t DataCapacityFor(int32_t n);
// The number of the highest set bit counted from 1 (bits 0 to 30); 0 for 0.
int32_t BitLength(int32_t x);

struct ZDMyDataTestAccess;

struct ZDMyDataRange {
    int32_t location;
    int32_t length;
};

class ZDMyData {
public:
    ZDMyData();
    virtual ~ZDMyData();
    ZDMyData(const ZDMyData&) = delete;
    ZDMyData& operator=(const ZDMyData&) = delete;

    // Factories: nullptr when the initialiser fails; the caller deletes the result.
    // kept: no caller in this program
    static ZDMyData* Create();
    // kept: no caller in this program
    static ZDMyData* CreateWithLength(int32_t n);
    // kept: no caller in this program
    static ZDMyData* CreateWithBytes(const void* bytes, int32_t n);
    // kept: no caller in this program
    static ZDMyData* CreateWithData(const ZDMyData* other);
    // The blob takes over a malloc block and frees it.
    static ZDMyData* CreateWithBytesNoCopy(void* bytes, int32_t n);
    // kept: no caller in this program
    static ZDMyData* CreateWithBytesNoCopyFreeWhenDone(void* bytes, int32_t n, bool freeWhenDone);
    // kept: no caller in this program
    static ZDMyData* CreateWithContentsOfFile(const char* path);

    // Initialisers; each first empties the blob (an owned block is freed, a
    // borrowed one let go), which then owns what it allocates.
    bool Init();
    // kept: no caller in this program
    bool InitWithCapacity(int32_t n);
    bool InitWithLength(int32_t n);
    bool InitWithBytes(const void* bytes, int32_t n);
    bool InitWithData(const ZDMyData* other);
    bool InitWithBytesNoCopy(void* bytes, int32_t n);
    bool InitWithBytesNoCopyFreeWhenDone(void* bytes, int32_t n, bool freeWhenDone);
    // The file read whole in binary mode: the blob holds its bytes as they
    // are on disk. False for a missing, unreadable or empty file;
    // prints "Cannot open `<path>' for reading." when it does not open.
    bool InitWithContentsOfFile(const char* path);

    // Frees an owned block and leaves an empty owning blob.
    bool Clear();
    // kept: no caller in this program
    bool Reset();

    int32_t GetLength() const;
    uint8_t* GetBytes() const;
    // Copies n bytes (the whole length when n < 1 or n > length) to destination.
    // kept: no caller in this program
    bool ReadBytes(void* destination, int32_t n) const;

    // Bytes that become part of an owned blob by growing its length are zero.
    bool SetLength(int32_t n);
    // kept: no caller in this program
    bool IncreaseLength(int32_t n);
    // False for a borrowed block.
    bool AppendBytes(const void* bytes, int32_t n);
    // kept: no caller in this program
    bool AppendData(const ZDMyData* other);
    // Overwrites the first n bytes; the length grows only when the block had to grow.
    // kept: no caller in this program
    bool SetBytes(const void* bytes, int32_t n);
    // kept: no caller in this program
    bool IsEqual(const ZDMyData* other) const;

    // A new malloc block of n bytes (the caller frees it) with the first
    // min(n, length) bytes, the rest zero; the count copied, or 0 and no block.
    // kept: no caller in this program
    int32_t CopyBytes(uint8_t** out, int32_t n) const;
    int32_t CopyBytesInRange(uint8_t** out, int32_t offset, int32_t n) const;
    // A new owning blob with a copy of the range; nullptr when nothing is copied.
    // kept: no caller in this program
    ZDMyData* Subdata(int32_t offset, int32_t n) const;
    // (offset, min(n, length - offset)) inside the blob, else (-1, 0).
    ZDMyDataRange ClampRange(int32_t offset, int32_t n) const;
    // kept: no caller in this program
    bool ResetBytesInRange(int32_t offset, int32_t n);

private:
    friend struct ZDMyDataTestAccess;
    bool Grow(int32_t n);
    bool Adopt(void* bytes, int32_t n, int32_t size, bool own);

    bool owns;
    int32_t length;
    // kept: written, read by nothing
    int32_t borrowedLength;  // the length of a borrowed block, else 0
    int32_t capacity;
    uint8_t* block;
};

// False when either is missing or the lengths differ; two empty blobs are equal.
bool IsEqualData(const ZDMyData* a, const ZDMyData* b);
