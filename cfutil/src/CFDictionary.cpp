// Hash tables keyed by the key callbacks' hash and equality. Entries are kept in the order
// they were added; an index of open-addressed slots finds them.
#include "CFRuntime.h"
#include "CFStringInternal.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

enum : uint32_t { kCFDictionaryFlagMutable = 1 };

namespace {
struct Entry {
    const void *key;
    const void *value;
    // Kept with the entry so rebuilding the slots never calls the hash callback again, and so Find
    // can skip most unequal keys without the equal callback.
    CFHashCode hash;
};
} // namespace

struct __CFDictionary {
    CFRuntimeBase base;
    Entry *entries;
    CFIndex count;
    CFIndex capacity;
    // Slots hold indices into entries rather than entries, so entries keep their insertion order
    // for enumeration and description.
    int32_t *slots;     // entry index, or -1 for a free slot
    // Keeping at least half the slots free guarantees that every probe in Find reaches a free slot
    // and ends.
    uint32_t slotCount; // a power of two, at least twice the entry count; 0 before the first entry
    CFDictionaryKeyCallBacks keyCallBacks;
    CFDictionaryValueCallBacks valueCallBacks;
};

static const void *TypeRetain(CFAllocatorRef, const void *value) { return CFRetain(value); }
static void TypeRelease(CFAllocatorRef, const void *value) { CFRelease(value); }
static Boolean TypeEqual(const void *a, const void *b) { return CFEqual(a, b); }

const CFDictionaryKeyCallBacks kCFTypeDictionaryKeyCallBacks = {0,         TypeRetain, TypeRelease, CFCopyDescription,
                                                                TypeEqual, CFHash};
const CFDictionaryValueCallBacks kCFTypeDictionaryValueCallBacks = {0, TypeRetain, TypeRelease, CFCopyDescription,
                                                                    TypeEqual};

static bool IsDictionary(CFTypeRef cf) { return CFRuntimeIsType(cf, kCFRuntimeIDDictionary); }
static bool IsMutableDictionary(CFTypeRef cf) {
    return IsDictionary(cf) && (static_cast<CFDictionaryRef>(cf)->base.flags & kCFDictionaryFlagMutable);
}

static CFHashCode HashKey(CFDictionaryRef d, const void *key) {
    if (d->keyCallBacks.hash) return d->keyCallBacks.hash(key);
    uintptr_t address = reinterpret_cast<uintptr_t>(key);
    // With no hash callback, keys hash by address, folding the high half into the low.
    return static_cast<CFHashCode>(address ^ (address >> 32));
}
static bool KeysEqual(CFDictionaryRef d, const void *a, const void *b) {
    // Pointer identity counts as equal before the callback; with no equal callback, only identical
    // pointers match.
    return a == b || (d->keyCallBacks.equal && d->keyCallBacks.equal(a, b));
}
static bool ValuesEqual(CFDictionaryRef d, const void *a, const void *b) {
    return a == b || (d->valueCallBacks.equal && d->valueCallBacks.equal(a, b));
}

static uint32_t Mix(CFHashCode hash) {
    uint32_t h = hash;
    // The bits are mixed because the slot is taken from the low bits alone; hashes that differ
    // only in high bits would otherwise share a slot.
    h ^= h >> 16;
    h *= 0x45d9f3bu;
    h ^= h >> 16;
    return h;
}

// The entry index of the key, or -1.
static CFIndex Find(CFDictionaryRef d, const void *key, CFHashCode hash) {
    if (!d->slotCount) return -1;
    uint32_t mask = d->slotCount - 1;
    // Linear probing: the search steps one slot at a time, wrapping through the mask, until it
    // finds the key or a free slot.
    for (uint32_t i = Mix(hash) & mask;; i = (i + 1) & mask) {
        int32_t e = d->slots[i];
        if (e < 0) return -1;
        if (d->entries[e].hash == hash && KeysEqual(d, d->entries[e].key, key)) return e;
    }
}

static bool Rebuild(__CFDictionary *d, uint32_t slotCount) {
    auto *slots = static_cast<int32_t *>(malloc(static_cast<size_t>(slotCount) * sizeof(int32_t)));
    if (!slots) return false;
    // Every byte 0xFF sets every int32 slot to -1, the free mark.
    memset(slots, 0xFF, static_cast<size_t>(slotCount) * sizeof(int32_t));
    uint32_t mask = slotCount - 1;
    for (CFIndex e = 0; e < d->count; e++) {
        uint32_t i = Mix(d->entries[e].hash) & mask;
        while (slots[i] >= 0) i = (i + 1) & mask;
        // Rebuilding takes every entry's stored hash, in entry order, into the new table.
        slots[i] = e;
    }
    free(d->slots);
    d->slots = slots;
    d->slotCount = slotCount;
    return true;
}

// Adds a new entry (the key is known to be absent); false when memory runs out.
static bool AddEntry(__CFDictionary *d, const void *key, const void *value, CFHashCode hash) {
    // The cap of 2^29 entries keeps twice the count, and so the power-of-two slot count, within
    // uint32, and entry indices within int32.
    if (d->count >= (1 << 29)) return false;
    if (d->count == d->capacity) {
        // Entry storage starts at 8 and doubles.
        CFIndex grown = d->capacity ? d->capacity * 2 : 8;
        void *block = realloc(d->entries, static_cast<size_t>(grown) * sizeof(Entry));
        if (!block) return false;
        d->entries = static_cast<Entry *>(block);
        d->capacity = grown;
    }
    // Slots start at 16 and double before an add would fill more than half; with 16 slots the
    // ninth entry (9*2 > 16) triggers a rebuild to 32.
    if (static_cast<uint64_t>(d->count + 1) * 2 > d->slotCount) {
        uint32_t slotCount = d->slotCount ? d->slotCount * 2 : 16;
        if (!Rebuild(d, slotCount)) return false;
    }
    // The callbacks retain only after every allocation has succeeded, so a failed add leaves no
    // extra references behind.
    const void *k = d->keyCallBacks.retain ? d->keyCallBacks.retain(nullptr, key) : key;
    const void *v = d->valueCallBacks.retain ? d->valueCallBacks.retain(nullptr, value) : value;
    CFIndex e = d->count++;
    d->entries[e] = Entry{k, v, hash};
    uint32_t mask = d->slotCount - 1;
    uint32_t i = Mix(hash) & mask;
    while (d->slots[i] >= 0) i = (i + 1) & mask;
    d->slots[i] = e;
    return true;
}

static void ReplaceEntryValue(__CFDictionary *d, CFIndex e, const void *value) {
    const void *old = d->entries[e].value;
    // The new value is retained before the old one is released, so setting a key to its current
    // value never drops it to zero in between.
    d->entries[e].value = d->valueCallBacks.retain ? d->valueCallBacks.retain(nullptr, value) : value;
    if (d->valueCallBacks.release) d->valueCallBacks.release(nullptr, old);
}

static void ReleaseEntry(CFDictionaryRef d, const Entry &entry) {
    if (d->keyCallBacks.release) d->keyCallBacks.release(nullptr, entry.key);
    if (d->valueCallBacks.release) d->valueCallBacks.release(nullptr, entry.value);
}

static void DictionaryFinalize(CFTypeRef cf) {
    auto *d = const_cast<__CFDictionary *>(static_cast<CFDictionaryRef>(cf));
    for (CFIndex e = 0; e < d->count; e++) ReleaseEntry(d, d->entries[e]);
    free(d->entries);
    free(d->slots);
}

static Boolean DictionaryEqual(CFTypeRef cf1, CFTypeRef cf2) {
    auto *a = static_cast<CFDictionaryRef>(cf1);
    auto *b = static_cast<CFDictionaryRef>(cf2);
    // Equal counts plus every key of a being found in b make the key sets the same; values are
    // compared with a's value callbacks.
    if (a->count != b->count) return false;
    for (CFIndex e = 0; e < a->count; e++) {
        CFIndex other = Find(b, a->entries[e].key, HashKey(b, a->entries[e].key));
        if (other < 0 || !ValuesEqual(a, a->entries[e].value, b->entries[other].value)) return false;
    }
    return true;
}

static CFHashCode DictionaryHash(CFTypeRef cf) {
    // Only the count is hashed, so dictionaries that compare equal always hash equally, whatever
    // their order or contents.
    return static_cast<CFHashCode>(static_cast<CFDictionaryRef>(cf)->count);
}

void CFDictionaryAppendDescription(CFUnitBuffer *buf, CFDictionaryRef d, int indent) {
    // Each entry goes on its own line as key = value; with its indent one level deeper than the
    // closing brace.
    buf->AppendAscii("{\n", 2);
    for (CFIndex e = 0; e < d->count && !buf->failed; e++) {
        CFRuntimeAppendIndent(buf, indent + 1);
        CFRuntimeAppendDescription(buf, d->keyCallBacks.copyDescription, d->entries[e].key, indent + 1);
        buf->AppendAscii(" = ", 3);
        CFRuntimeAppendDescription(buf, d->valueCallBacks.copyDescription, d->entries[e].value, indent + 1);
        buf->AppendAscii(";\n", 2);
    }
    CFRuntimeAppendIndent(buf, indent);
    buf->Append('}');
}

static CFStringRef DictionaryCopyDescription(CFTypeRef cf) {
    CFUnitBuffer buf;
    CFDictionaryAppendDescription(&buf, static_cast<CFDictionaryRef>(cf), 0);
    if (buf.failed) return nullptr;
    return CFStringCreateFromUnits(buf.units, buf.length, false);
}

const CFRuntimeClass kCFDictionaryClass = {"CFDictionary", DictionaryFinalize, DictionaryEqual, DictionaryHash,
                                           DictionaryCopyDescription};

CFTypeID CFDictionaryGetTypeID(void) { return kCFRuntimeIDDictionary; }

static __CFDictionary *NewDictionary(const CFDictionaryKeyCallBacks *keyCallBacks,
                                     const CFDictionaryValueCallBacks *valueCallBacks, bool isMutable) {
    auto *d = static_cast<__CFDictionary *>(CFRuntimeCreateInstance(kCFRuntimeIDDictionary, sizeof(__CFDictionary)));
    if (!d) return nullptr;
    if (isMutable) d->base.flags |= kCFDictionaryFlagMutable;
    if (keyCallBacks) d->keyCallBacks = *keyCallBacks;
    if (valueCallBacks) d->valueCallBacks = *valueCallBacks;
    return d;
}

// Sets the key to the value, adding the entry when absent; false when memory runs out.
static bool Set(__CFDictionary *d, const void *key, const void *value) {
    CFHashCode hash = HashKey(d, key);
    CFIndex e = Find(d, key, hash);
    if (e >= 0) {
        ReplaceEntryValue(d, e, value);
        return true;
    }
    return AddEntry(d, key, value, hash);
}

static __CFDictionary *CopyOf(CFDictionaryRef source, bool isMutable) {
    __CFDictionary *d = NewDictionary(&source->keyCallBacks, &source->valueCallBacks, isMutable);
    if (!d) return nullptr;
    for (CFIndex e = 0; e < source->count; e++) {
        // Source keys are already distinct, so entries are added directly with their stored
        // hashes, skipping Find; the new dictionary retains through the copied callbacks.
        if (!AddEntry(d, source->entries[e].key, source->entries[e].value, source->entries[e].hash)) {
            // Releasing the partial copy also releases the entries it has retained so far.
            CFRelease(d);
            return nullptr;
        }
    }
    return d;
}

CFDictionaryRef CFDictionaryCreate(CFAllocatorRef allocator, const void **keys, const void **values, CFIndex numValues,
                                   const CFDictionaryKeyCallBacks *keyCallBacks,
                                   const CFDictionaryValueCallBacks *valueCallBacks) {
    if (numValues < 0 || (numValues > 0 && (!keys || !values))) return nullptr;
    __CFDictionary *d = NewDictionary(keyCallBacks, valueCallBacks, false);
    if (!d) return nullptr;
    for (CFIndex i = 0; i < numValues; i++) {
        // Set is used so duplicate keys collapse into one entry, keeping the last value given.
        if (!Set(d, keys[i], values[i])) {
            CFRelease(d);
            return nullptr;
        }
    }
    return d;
}

CFDictionaryRef CFDictionaryCreateCopy(CFAllocatorRef allocator, CFDictionaryRef theDict) {
    return IsDictionary(theDict) ? CopyOf(theDict, false) : nullptr;
}

CFMutableDictionaryRef CFDictionaryCreateMutable(CFAllocatorRef allocator, CFIndex capacity,
                                                 const CFDictionaryKeyCallBacks *keyCallBacks,
                                                 const CFDictionaryValueCallBacks *valueCallBacks) {
    return NewDictionary(keyCallBacks, valueCallBacks, true);
}

CFMutableDictionaryRef CFDictionaryCreateMutableCopy(CFAllocatorRef allocator, CFIndex capacity,
                                                     CFDictionaryRef theDict) {
    return IsDictionary(theDict) ? CopyOf(theDict, true) : nullptr;
}

CFIndex CFDictionaryGetCount(CFDictionaryRef theDict) { return IsDictionary(theDict) ? theDict->count : 0; }

Boolean CFDictionaryContainsKey(CFDictionaryRef theDict, const void *key) {
    return IsDictionary(theDict) && Find(theDict, key, HashKey(theDict, key)) >= 0;
}

Boolean CFDictionaryContainsValue(CFDictionaryRef theDict, const void *value) {
    if (!IsDictionary(theDict)) return false;
    for (CFIndex e = 0; e < theDict->count; e++) {
        if (ValuesEqual(theDict, theDict->entries[e].value, value)) return true;
    }
    return false;
}

Boolean CFDictionaryGetValueIfPresent(CFDictionaryRef theDict, const void *key, const void **value) {
    if (!IsDictionary(theDict)) return false;
    CFIndex e = Find(theDict, key, HashKey(theDict, key));
    if (e < 0) return false;
    // A NULL out pointer turns this into a presence test.
    if (value) *value = theDict->entries[e].value;
    return true;
}

const void *CFDictionaryGetValue(CFDictionaryRef theDict, const void *key) {
    const void *value = nullptr;
    // A key that maps to NULL cannot be told from a missing key here.
    return CFDictionaryGetValueIfPresent(theDict, key, &value) ? value : nullptr;
}

// Each array must hold as many items as the count; they are filled in insertion order, and either
// may be NULL.
void CFDictionaryGetKeysAndValues(CFDictionaryRef theDict, const void **keys, const void **values) {
    if (!IsDictionary(theDict)) return;
    for (CFIndex e = 0; e < theDict->count; e++) {
        if (keys) keys[e] = theDict->entries[e].key;
        if (values) values[e] = theDict->entries[e].value;
    }
}

void CFDictionaryApplyFunction(CFDictionaryRef theDict, CFDictionaryApplierFunction applier, void *context) {
    if (!IsDictionary(theDict) || !applier) return;
    for (CFIndex e = 0; e < theDict->count; e++) applier(theDict->entries[e].key, theDict->entries[e].value, context);
}

void CFDictionaryAddValue(CFMutableDictionaryRef theDict, const void *key, const void *value) {
    if (!IsMutableDictionary(theDict)) return;
    CFHashCode hash = HashKey(theDict, key);
    // An existing key keeps its value; a failed allocation is ignored silently.
    if (Find(theDict, key, hash) < 0) AddEntry(theDict, key, value, hash);
}

void CFDictionarySetValue(CFMutableDictionaryRef theDict, const void *key, const void *value) {
    if (!IsMutableDictionary(theDict)) return;
    Set(theDict, key, value);
}

void CFDictionaryReplaceValue(CFMutableDictionaryRef theDict, const void *key, const void *value) {
    if (!IsMutableDictionary(theDict)) return;
    CFIndex e = Find(theDict, key, HashKey(theDict, key));
    // Absent keys are left absent, unlike CFDictionarySetValue.
    if (e >= 0) ReplaceEntryValue(theDict, e, value);
}

void CFDictionaryRemoveValue(CFMutableDictionaryRef theDict, const void *key) {
    if (!IsMutableDictionary(theDict)) return;
    CFIndex e = Find(theDict, key, HashKey(theDict, key));
    if (e < 0) return;
    Entry removed = theDict->entries[e];
    // Shifting the later entries keeps insertion order but lowers their indices by one, so every
    // slot index is stale afterwards.
    memmove(theDict->entries + e, theDict->entries + e + 1,
            static_cast<size_t>(theDict->count - e - 1) * sizeof(Entry));
    theDict->count--;
    // Rebuilding in place cannot fail for want of memory: reuse the slot block.
    uint32_t mask = theDict->slotCount - 1;
    // All slots are cleared and refilled, which also spares probe chains from the gaps a single
    // freed slot would leave.
    memset(theDict->slots, 0xFF, static_cast<size_t>(theDict->slotCount) * sizeof(int32_t));
    for (CFIndex k = 0; k < theDict->count; k++) {
        uint32_t i = Mix(theDict->entries[k].hash) & mask;
        while (theDict->slots[i] >= 0) i = (i + 1) & mask;
        theDict->slots[i] = k;
    }
    // The removed entry is released only after the table no longer refers to it.
    ReleaseEntry(theDict, removed);
}

void CFDictionaryRemoveAllValues(CFMutableDictionaryRef theDict) {
    if (!IsMutableDictionary(theDict)) return;
    CFIndex count = theDict->count;
    Entry *entries = theDict->entries;
    // The dictionary is emptied before any release callback runs, so the callbacks see an empty
    // dictionary.
    theDict->entries = nullptr;
    theDict->count = theDict->capacity = 0;
    free(theDict->slots);
    theDict->slots = nullptr;
    theDict->slotCount = 0;
    for (CFIndex e = 0; e < count; e++) ReleaseEntry(theDict, entries[e]);
    free(entries);
}
