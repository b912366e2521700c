/*
 * Implements a byte buffer whose bytes live in one of two CF data objects: storage, which it owns
 * and writes, or readOnly, bytes borrowed by SetBytesNoCopy. Every write goes through PutBytes or
 * GetMutableBytes, which reach MutableStorage, so the first change copies borrowed bytes into
 * storage and drops readOnly. Length changes end in SetStorageBytes, which makes the storage on
 * first use and resizes it. ZDBaseCache overrides GetLength, SetLength, Reset, Clear and
 * IncreaseLength to keep a logicalLength apart from the storage length. Because those are virtual,
 * the shared buffer operations act on the logical length when they run on a cache.
 */
#include "core/ZDBaseBuffer.h"

#include <string.h>

#include <map>

#include "core/ZDData.h"
#include "core/ZDMyMutex.h"

namespace {

// Every function that takes an offset refuses this value before doing anything.
const unsigned int kBadOffset = 0xFFFFFFFFu;

// Caps lengths at maxLength; for example, 0x5000000 becomes 0x4000000.
unsigned int Clamp(unsigned int length, unsigned int maximum) { return length > maximum ? maximum : length; }

unsigned int Min(unsigned int a, unsigned int b) { return a < b ? a : b; }

// Buffers listed by ListBufferRegistry, guarded by RegistryLock(). Nothing adds to it.
std::map<int, ZDBaseBuffer*>& Registry() {
    // A function-local static, so the map is built on first use.
    static std::map<int, ZDBaseBuffer*> registry;
    return registry;
}

ZDMyMutex& RegistryLock() {
    static ZDMyMutex lock;
    return lock;
}

}  // namespace

ZDBaseBuffer* ZDBaseBuffer::Create(unsigned int length, const std::string& first, const std::string& second,
                                   int newTag) {
    ZDBaseBuffer* buffer = new ZDBaseBuffer();
    // The length is clamped by Reset; for example, Create(0x5000000) gives a buffer of 0x4000000
    // bytes.
    buffer->Reset(length);
    buffer->SetTags(first, second, newTag);
    return buffer;
}

ZDBaseBuffer* ZDBaseBuffer::CreateCopy(const ZDBaseBuffer* source, const std::string& first, const std::string& second,
                                       int newTag) {
    if (!source || !source->GetBytes() || source->GetLength() == 0)
        return nullptr;
    // Create sizes the copy to the source length, and Assign then writes it at offset 0.
    ZDBaseBuffer* buffer = Create(source->GetLength());
    buffer->Assign(source->GetBytes(), source->GetLength());
    buffer->SetTags(first, second, newTag);
    return buffer;
}

ZDBaseBuffer* ZDBaseBuffer::CreateWithBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone) {
    ZDBaseBuffer* buffer = new ZDBaseBuffer();
    // For nullptr or zero bytes, the empty buffer from the constructor is returned. Only a failed
    // SetBytesNoCopy deletes the new buffer and gives nullptr.
    if (!bytes || length == 0)
        return buffer;
    if (!buffer->SetBytesNoCopy(bytes, length, freeWhenDone)) {
        delete buffer;
        return nullptr;
    }
    return buffer;
}

ZDBaseBuffer* ZDBaseBuffer::CreateNoCopy(const void* bytes, unsigned int length) {
    return CreateWithBytesNoCopy(bytes, length, 1);
}

// Inside a constructor, virtual calls resolve to this class, so this Reset always makes a
// zero-length storage. ZDBaseCache's constructor runs its own Reset afterwards.
ZDBaseBuffer::ZDBaseBuffer() : tag(0), kind(0), flags(0), maxLength(kMaxLength) { ZDBaseBuffer::Reset(0); }

ZDBaseBuffer::~ZDBaseBuffer() = default;

bool ZDBaseBuffer::SetBytesNoCopy(const void* bytes, unsigned int length, int freeWhenDone) {
    if (!bytes || length == 0)
        return SetLength(0);
    CFDataRef borrowed = ZDDataCreateWithBytesNoCopy(bytes, length, freeWhenDone);
    if (!borrowed)
        return false;
    // Storage is dropped before readOnly is set, so at most one of the two holds bytes. Under that
    // rule GetBytes and StorageLength can prefer readOnly.
    storage.reset();
    readOnly.reset(borrowed);
    // A cache takes the new bytes as its logical length.
    return SetLength(length);
}

UInt8* ZDBaseBuffer::GetMutableBytes() {
    // Asking for a writable pointer goes through MutableStorage, which turns borrowed bytes into
    // owned ones.
    CFMutableDataRef data = MutableStorage();
    return data ? CFDataGetMutableBytePtr(data) : nullptr;
}

unsigned int ZDBaseBuffer::GetLength() const { return StorageLength(); }

const UInt8* ZDBaseBuffer::GetBytes() const {
    if (readOnly)
        return CFDataGetBytePtr(readOnly);
    return storage ? CFDataGetBytePtr(storage) : nullptr;
}

bool ZDBaseBuffer::SetLength(unsigned int length) {
    length = Clamp(length, maxLength);
    // Returning early on an unchanged length keeps borrowed bytes from being copied for no reason.
    if (HasStorage() && length == StorageLength())
        return true;
    return SetStorageBytes(length);
}

int ZDBaseBuffer::Reset(unsigned int length) {
    // With storage, SetLength's result is not passed on and 0 is returned. -1 comes only when no
    // storage could be made.
    if (HasStorage()) {
        SetLength(length);
        return 0;
    }
    return SetStorageBytes(Clamp(length, maxLength)) ? 0 : -1;
}

bool ZDBaseBuffer::Clear() { return SetLength(0); }

bool ZDBaseBuffer::IncreaseLength(unsigned int count) {
    if (!HasStorage())
        return false;
    // The sum is taken in 64 bits so it cannot wrap. For example, 0xFFFFFFF0 plus 0x20 would wrap
    // to 0x10 in 32 bits and pass the check.
    unsigned long long end = (unsigned long long)StorageLength() + count;
    if (end > maxLength)
        return false;
    return SetStorageBytes((unsigned int)end);
}

bool ZDBaseBuffer::ZeroRange(unsigned int offset, unsigned int count) {
    unsigned int length = GetLength();
    // The whole range must lie inside the current length; a count of 0 at a valid offset succeeds
    // without change.
    if (offset == kBadOffset || !HasStorage() || offset >= length || (unsigned long long)offset + count > length)
        return false;
    return PutBytes(offset, nullptr, count);
}

bool ZDBaseBuffer::ZeroFront(unsigned int count) {
    unsigned int length = GetLength();
    if (!HasStorage() || count > length || length == 0)
        return false;
    return PutBytes(0, nullptr, count);
}

bool ZDBaseBuffer::AppendBytes(const void* bytes, unsigned int count) {
    if (!bytes || count == 0)
        return true;
    unsigned int length = GetLength();
    // The old length is read before growing, so PutBytes writes at the old end. For example,
    // length 10 with count 4 grows to 14 and fills bytes 10 to 13.
    if (!IncreaseLength(count))
        return false;
    return PutBytes(length, bytes, count);
}

bool ZDBaseBuffer::Assign(const void* bytes, unsigned int count) {
    if (!bytes)
        return false;
    // WriteAt at offset 0 also cuts the length to count; for example, a 20-byte buffer assigned 5
    // bytes ends with length 5.
    return WriteAt(bytes, 0, count);
}

bool ZDBaseBuffer::WriteAt(const void* bytes, unsigned int offset, unsigned int count) {
    unsigned int length = GetLength();
    // The offset may equal the length, which appends, but may not pass it.
    if (!bytes || offset == kBadOffset || offset > length)
        return false;
    unsigned long long end = (unsigned long long)offset + count;
    if (end > maxLength)
        return false;
    // The buffer grows to end, or is cut to end. For example, length 8, offset 6 and count 4 grow
    // it by 2. Length 8, offset 2 and count 3 set the length to 5.
    if (end > length)
        IncreaseLength((unsigned int)(end - length));
    else
        SetLength((unsigned int)end);
    // Checked because the result of IncreaseLength above is not tested; a failed grow ends here
    // with false.
    if (GetLength() < end)
        return false;
    return PutBytes(offset, bytes, count);
}

unsigned int ZDBaseBuffer::ReadAt(void* destination, unsigned int offset, unsigned int count) const {
    unsigned int length = GetLength();
    if (!destination || offset == kBadOffset || offset > length || !HasStorage())
        return 0;
    // Zeroing all count bytes first makes bytes past the buffer's end read as zeros. For example,
    // length 10, offset 8 and count 5 copy 2 bytes, zero 3 and return 5.
    memset(destination, 0, count);
    unsigned int available = Min(count, length - offset);
    const UInt8* bytes = GetBytes();
    if (available == 0 || !bytes)
        return 0;
    memcpy(destination, bytes + offset, available);
    return count;
}

unsigned int ZDBaseBuffer::ReadFront(void* destination, unsigned int count) const {
    if (!destination)
        return 0;
    // The count is cut to the length, so every byte asked for is data.
    return ReadAt(destination, 0, Min(count, GetLength()));
}

bool ZDBaseBuffer::ReplaceFront(unsigned int count, const void* bytes) {
    // Erasing at least the whole length empties the buffer through Clear.
    if (!bytes && count >= GetLength())
        return Clear();
    return OverwriteOrErase(0, count, bytes);
}

bool ZDBaseBuffer::OverwriteOrErase(unsigned int offset, unsigned int count, const void* bytes) {
    if (offset == kBadOffset || !HasStorage())
        return false;
    unsigned int length = GetLength();
    unsigned long long end = (unsigned long long)offset + count;
    // For example, length 4, offset 6 and count 2 grow the buffer to 8, zero bytes 4 and 5, and
    // write bytes 6 and 7.
    if (bytes) {
        if (end > maxLength)
            return false;
        if (end > length && !IncreaseLength((unsigned int)(end - length)))
            return false;
        // A gap between the old end and offset reads as zeros.
        if (offset > length && !PutBytes(length, nullptr, offset - length))
            return false;
        return PutBytes(offset, bytes, count);
    }
    // With no bytes and an offset past the end, the buffer only grows up to offset with zeros, and
    // count is not used.
    if (offset > length)
        return IncreaseLength(offset - length) && PutBytes(length, nullptr, offset - length);
    if (offset == length)
        return true;
    // An erase that reaches the end just cuts the length at offset.
    if (end >= length)
        return SetLength(offset);
    UInt8* data = GetMutableBytes();
    if (!data)
        return false;
    // The tail after the erased range moves down. For example, length 10, offset 2 and count 3
    // move bytes 5 to 9 onto 2 to 6, giving length 7.
    memmove(data + offset, data + end, length - (unsigned int)end);
    return SetLength(length - count);
}

bool ZDBaseBuffer::ReplaceRange(unsigned int offset, unsigned int oldCount, const void* bytes, unsigned int newCount) {
    if (offset == kBadOffset || !HasStorage())
        return false;
    unsigned int length = GetLength();
    unsigned long long newEnd = (unsigned long long)offset + newCount;
    unsigned long long oldEnd = (unsigned long long)offset + oldCount;
    // Inserting nothing at the end changes nothing.
    if (offset == length && newCount == 0)
        return true;
    if (oldEnd >= length || offset >= length) {
        // The range reaches the end: the buffer ends after the new bytes.
        if (newEnd > maxLength)
            return false;
        // For example, length 10, offset 8, oldCount 5 and newCount 3 give newEnd 11: the buffer
        // grows by 1 and bytes 8 to 10 are written, as zeros when bytes is nullptr.
        if (newEnd <= length) {
            if (!SetLength((unsigned int)newEnd))
                return false;
        } else if (!IncreaseLength((unsigned int)(newEnd - length))) {
            return false;
        }
        if (offset > length && !PutBytes(length, nullptr, offset - length))
            return false;
        return PutBytes(offset, bytes, newCount);
    }
    // The range lies inside: the tail after it moves to follow the new bytes.
    unsigned int tail = length - (unsigned int)oldEnd;
    // When growing, the length is increased first so the tail has room to move. For example,
    // length 10, offset 2, old 3 and new 5 grow to 12, move bytes 5 to 9 onto 7 to 11, then write
    // 2 to 6.
    if (oldCount < newCount) {
        unsigned long long grown = (unsigned long long)length - oldCount + newCount;
        if (grown > maxLength || !IncreaseLength(newCount - oldCount))
            return false;
        UInt8* data = GetMutableBytes();
        if (!data)
            return false;
        memmove(data + newEnd, data + oldEnd, tail);
        return PutBytes(offset, bytes, newCount);
    }
    // When shrinking, the new bytes fit inside the old range, so writing first cannot touch the
    // tail. For example, length 10, offset 2, old 5 and new 2 write bytes 2 and 3, move bytes 7 to
    // 9 onto 4 to 6, and set length 7.
    if (!PutBytes(offset, bytes, newCount))
        return false;
    UInt8* data = GetMutableBytes();
    if (!data)
        return false;
    memmove(data + newEnd, data + oldEnd, tail);
    return SetLength((unsigned int)newEnd + tail);
}

ZDBaseBuffer* ZDBaseBuffer::CopyRange(unsigned int offset, unsigned int count) const {
    if (offset == kBadOffset)
        return nullptr;
    // The copy is always a plain buffer, even from a cache. Create clamps count, and ReadAt zeroes
    // whatever lies past this buffer's end.
    ZDBaseBuffer* copy = ZDBaseBuffer::Create(count);
    UInt8* target = copy->GetMutableBytes();
    if (!target) {
        delete copy;
        return nullptr;
    }
    ReadAt(target, offset, Min(count, copy->GetLength()));
    return copy;
}

// Count is cut to the length first, so the copy never runs past the data.
ZDBaseBuffer* ZDBaseBuffer::CopyFront(unsigned int count) const { return CopyRange(0, Min(count, GetLength())); }

void ZDBaseBuffer::Dump() const {
    const UInt8* bytes = GetBytes();
    unsigned int length = GetLength();
    unsigned int sum = 0;
    // The sum is thrown away.
    for (unsigned int i = 0; bytes && i < length; i++)
        sum += bytes[i];
    (void)sum;
}

unsigned int ZDBaseBuffer::StorageLength() const {
    if (readOnly)
        return (unsigned int)CFDataGetLength(readOnly);
    return storage ? (unsigned int)CFDataGetLength(storage) : 0;
}

CFMutableDataRef ZDBaseBuffer::MutableStorage() {
    // readOnly is dropped only after the copy succeeds, so a failed copy leaves the borrowed bytes
    // readable. After this, storage alone holds the bytes.
    if (readOnly) {
        CFMutableDataRef copy = ZDDataCreateMutableCopy(readOnly);
        if (!copy)
            return nullptr;
        storage.reset(copy);
        readOnly.reset();
    }
    return storage;
}

bool ZDBaseBuffer::SetStorageBytes(unsigned int length) {
    // Without storage, a new mutable data of that length is made, and the length check confirms
    // its size.
    if (!HasStorage()) {
        CFMutableDataRef data = ZDDataCreateMutableWithLength(length);
        if (!data)
            return false;
        storage.reset(data);
        return StorageLength() == length;
    }
    // An unchanged length returns without MutableStorage, so borrowed bytes stay uncopied.
    if (length == StorageLength())
        return true;
    CFMutableDataRef data = MutableStorage();
    if (!data)
        return false;
    // CFDataSetLength sets any added bytes to zero.
    CFDataSetLength(data, (CFIndex)length);
    return StorageLength() == length;
}

bool ZDBaseBuffer::PutBytes(unsigned int offset, const void* bytes, unsigned int count) {
    if (count == 0)
        return true;
    // The range is checked against the storage length in 64 bits. Callers grow the buffer before
    // writing past its end.
    if ((unsigned long long)offset + count > StorageLength())
        return false;
    UInt8* data = GetMutableBytes();
    if (!data)
        return false;
    if (bytes)
        memmove(data + offset, bytes, count);
    else
        memset(data + offset, 0, count);
    return true;
}

void ZDBaseBuffer::SetTags(const std::string& first, const std::string& second, int newTag) {
    name1 = first;
    name2 = second;
    tag = newTag;
}

ZDBaseCache* ZDBaseCache::Create(unsigned int length, const std::string& first, const std::string& second, int newTag) {
    ZDBaseCache* cache = new ZDBaseCache();
    // Reset here is the cache's own, and its clamped length becomes the logical length.
    cache->Reset(length);
    cache->SetTags(first, second, newTag);
    return cache;
}

ZDBaseCache::ZDBaseCache() : logicalLength(0) {
    kind = 1;
    flags = 0;
    maxLength = kMaxLength;
    // The base constructor already made a zero-length storage, so this Reset finds it, sets
    // logicalLength to 0 and sets flags bit 0.
    Reset(0);
}

ZDBaseCache::~ZDBaseCache() = default;

// Without storage the length is 0, whatever logicalLength holds.
unsigned int ZDBaseCache::GetLength() const { return HasStorage() ? logicalLength : 0; }

bool ZDBaseCache::SetLength(unsigned int length) {
    length = Clamp(length, maxLength);
    // The storage only grows. For example, with storage 100, SetLength(40) keeps 100 bytes and
    // sets logical 40, and SetLength(150) grows the storage to 150. Bytes regained between 40 and
    // 100 keep their old content.
    if (!HasStorage() || StorageLength() < length) {
        if (!SetStorageBytes(length))
            return false;
    }
    logicalLength = length;
    return true;
}

int ZDBaseCache::Reset(unsigned int length) {
    length = Clamp(length, maxLength);
    if (HasStorage())
        SetLength(length);
    else
        SetStorageBytes(length);
    if (HasStorage()) {
        // Taking the minimum keeps the logical length inside the storage when growing failed. For
        // example, with storage 100, a Reset(200) that cannot grow leaves logical 100. The result
        // is 0 in every case.
        logicalLength = Min(length, StorageLength());
        flags |= 1;
    }
    return 0;
}

bool ZDBaseCache::Clear() {
    SetLength(0);
    // logicalLength is zeroed even when SetLength fails for want of storage.
    logicalLength = 0;
    return true;
}

bool ZDBaseCache::IncreaseLength(unsigned int count) {
    if (!HasStorage())
        return false;
    // Counts from the logical end, not the storage end. For example, logical 40, storage 100 and
    // count 20 give logical 60 with no resize.
    unsigned long long end = (unsigned long long)logicalLength + count;
    if (end > maxLength)
        return false;
    // Bytes between the logical end and the storage's end keep their content.
    if (end > StorageLength() && !SetStorageBytes((unsigned int)end))
        return false;
    logicalLength = (unsigned int)end;
    return true;
}

bool ZDBaseCache::SetStorageLength(unsigned int length) {
    if (!HasStorage())
        return false;
    // Never below logicalLength, so the logical bytes survive. For example, logical 40 with a
    // request of 10 sets the storage to 40.
    return SetStorageBytes(length > logicalLength ? length : logicalLength);
}

void ListBufferRegistry() {
    // The locker holds the registry mutex for the whole walk. Null entries are skipped and the
    // values read are discarded.
    ZDMyMutexLocker locker(RegistryLock());
    for (const auto& entry : Registry()) {
        const ZDBaseBuffer* buffer = entry.second;
        if (!buffer)
            continue;
        (void)buffer->GetTag();
        (void)buffer->GetName1();
        (void)buffer->GetName2();
    }
}
