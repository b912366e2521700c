// Growable byte buffer over one CF data, with a maximum length of 64 MiB, and
// ZDBaseCache, which keeps a logical length apart from its storage so that
// shrinking keeps the storage and growing reuses it.
//
// A buffer is used by one thread at a time and owned by whoever made it; it is
// deleted through its virtual destructor. Offsets and counts are 32-bit; an
// offset of 0xFFFFFFFF is refused wherever an offset is taken. Source bytes
// handed to the writing operations must not lie inside the buffer itself.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <string>

#include "core/CFRef.h"

class ZDBaseBuffer {
public:
    static const unsigned int kMaxLength = 0x4000000;

    // A buffer of length zero bytes (clamped to the maximum); the caller owns it.
    static ZDBaseBuffer* Create(unsigned int length, const std::string& name1 = std::string(),
                                const std::string& name2 = std::string(), int newTag = 0);
    // A copy of source's bytes; nullptr for a null or empty source.
    // kept: no caller in this program
    static ZDBaseBuffer* CreateCopy(const ZDBaseBuffer* source, const std::string& name1 = std::string(),
                                    const std::string& name2 = std::string(), int newTag = 0);
    // A buffer that reads the caller's bytes in place (see SetBytesNoCopy); an
    // empty buffer for nullptr or 0 bytes, nullptr on failure.
    static ZDBaseBuffer* CreateWithBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone);
    // The same, freeing the bytes (malloc'd) when the buffer is done with them.
    // kept: no caller in this program
    static ZDBaseBuffer* CreateNoCopy(const void* bytes, unsigned int length);

    ZDBaseBuffer();
    virtual ~ZDBaseBuffer();
    ZDBaseBuffer(const ZDBaseBuffer&) = delete;
    ZDBaseBuffer& operator=(const ZDBaseBuffer&) = delete;

    // Makes the buffer read the given bytes in place. The buffer never writes
    // into them: the first change copies them into storage of its own. With
    // freeWhenDone set the bytes are freed (free) once the buffer lets them go.
    // nullptr or 0 bytes empties the buffer.
    bool SetBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone);

    // Writable pointer to the bytes (nullptr when the buffer is empty or has no storage).
    virtual UInt8* GetMutableBytes();
    virtual unsigned int GetLength() const;
    // Read-only pointer to the bytes.
    virtual const UInt8* GetBytes() const;
    // Sets the length (clamped to the maximum); new bytes are zero.
    virtual bool SetLength(unsigned int length);
    // Sets the length; 0, or -1 when no storage could be made.
    virtual int Reset(unsigned int length);
    virtual bool Clear();
    // Appends count zero bytes; false when that would pass the maximum.
    virtual bool IncreaseLength(unsigned int count);
    // Zeroes a range inside the buffer.
    // kept: no caller in this program
    virtual bool ZeroRange(unsigned int offset, unsigned int count);
    // kept: no caller in this program
    virtual bool ZeroFront(unsigned int count);
    // kept: no caller in this program
    virtual bool AppendBytes(const void* bytes, unsigned int count);
    // The content becomes exactly these bytes.
    virtual bool Assign(const void* bytes, unsigned int count);
    // Writes count bytes at offset (at most the length) and ends the buffer after them.
    virtual bool WriteAt(const void* bytes, unsigned int offset, unsigned int count);
    // Zeroes count destination bytes and copies what the buffer holds from
    // offset; count on success, 0 when nothing could be read.
    virtual unsigned int ReadAt(void* destination, unsigned int offset, unsigned int count) const;
    // kept: no caller in this program
    virtual unsigned int ReadFront(void* destination, unsigned int count) const;
    // Overwrites (bytes given) or erases (bytes nullptr) the first count bytes.
    // kept: no caller in this program
    virtual bool ReplaceFront(unsigned int count, const void* bytes);
    // Replaces oldCount bytes at offset by newCount bytes (zeros when bytes is nullptr).
    // kept: no caller in this program
    virtual bool ReplaceRange(unsigned int offset, unsigned int oldCount, const void* bytes, unsigned int newCount);
    // With bytes: writes count bytes at offset, growing as needed (a gap before
    // offset is zeroed). Without: erases the count bytes at offset.
    virtual bool OverwriteOrErase(unsigned int offset, unsigned int count, const void* bytes);
    // A new plain buffer of count bytes holding this buffer's range (zeros
    // past its end); nullptr when it cannot be made or count is 0.
    virtual ZDBaseBuffer* CopyRange(unsigned int offset, unsigned int count) const;
    // kept: no caller in this program
    virtual ZDBaseBuffer* CopyFront(unsigned int count) const;

    // Diagnostic walk over the bytes; has no effect.
    // kept: no caller in this program
    void Dump() const;

    int GetTag() const { return tag; }
    const std::string& GetName1() const { return name1; }
    const std::string& GetName2() const { return name2; }

protected:
    // Length of the storage (for a cache it may exceed the logical length).
    unsigned int StorageLength() const;
    bool HasStorage() const { return storage || readOnly; }
    // Gives the storage as mutable data, copying borrowed bytes first; nullptr
    // without storage or when the copy fails.
    CFMutableDataRef MutableStorage();
    // Sets the storage to exactly length bytes (making it when missing).
    bool SetStorageBytes(unsigned int length);
    // Puts count bytes (zeros for nullptr) at offset; the range must lie inside the storage.
    bool PutBytes(unsigned int offset, const void* bytes, unsigned int count);
    void SetTags(const std::string& first, const std::string& second, int newTag);

    int tag;
    std::string name1;
    std::string name2;
    // kept: written, read by nothing
    int kind;  // 0 plain buffer, 1 cache
    // kept: written, read by nothing
    unsigned int flags;  // bit 0: a cache's Reset found a storage
    unsigned int maxLength;

private:
    CFRef<CFMutableDataRef> storage;  // the buffer's own bytes
    CFRef<CFDataRef> readOnly;        // borrowed bytes of SetBytesNoCopy, until the first change
};

class ZDBaseCache : public ZDBaseBuffer {
public:
    // kept: no caller in this program
    static ZDBaseCache* Create(unsigned int length, const std::string& name1 = std::string(),
                               const std::string& name2 = std::string(), int newTag = 0);

    ZDBaseCache();
    ~ZDBaseCache() override;

    // kept: no caller in this program
    unsigned int GetLength() const override;
    // Moves the logical length; the storage only ever grows here.
    bool SetLength(unsigned int length) override;
    int Reset(unsigned int length) override;
    // kept: no caller in this program
    bool Clear() override;
    // kept: no caller in this program
    bool IncreaseLength(unsigned int count) override;
    // Storage length becomes max(length, logical length).
    // kept: no caller in this program
    virtual bool SetStorageLength(unsigned int length);

private:
    unsigned int logicalLength;
};

// Walks the process-wide buffer registry under its lock; produces no output.
// kept: no caller in this program
void ListBufferRegistry();
