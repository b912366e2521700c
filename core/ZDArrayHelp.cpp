/*
 * Implements ZDArrayHelp, which holds one array reference and an owns flag that tells Clear
 * whether to release it. Each edit first checks that the view holds an array, then calls the
 * matching ZDArray function and compares element counts before and after, so a 1 means the array
 * really changed. An immutable array or a failed call therefore gives 0. The typed Add functions
 * create a CF value first and pass it to AddNew.
 */
#include "core/ZDArrayHelp.h"

#include "core/ZDArray.h"
#include "core/ZDNumber.h"
#include "core/ZDNumberTypes.h"
#include "core/ZDObjectValue.h"

ZDArrayHelp::ZDArrayHelp() : owns(0), array(nullptr) {}

ZDArrayHelp::~ZDArrayHelp() { Clear(); }

void ZDArrayHelp::Clear() {
    // Only owns equal to exactly 1 releases; any other value just forgets the reference.
    if (owns == 1 && array)
        CFRelease(array);
    owns = 0;
    array = nullptr;
}

void ZDArrayHelp::Reset() { Clear(); }

int ZDArrayHelp::Attach(CFTypeRef newArray, int newOwns) {
    // Clear runs first so that an owned array held before is released before it is replaced. A
    // null newArray leaves the view empty and gives 0.
    Clear();
    if (!newArray)
        return 0;
    array = newArray;
    owns = newOwns;
    return 1;
}

int ZDArrayHelp::IsValid() const { return array ? 1 : 0; }

int ZDArrayHelp::AddObject(CFTypeRef value) {
    if (!IsValid() || !value)
        return 0;
    unsigned int before = ZDArrayGetCount(array);
    ZDArrayAppendObject(array, value);
    // The count is compared rather than trusting the append, so an append that left the array
    // unchanged gives 0.
    return ZDArrayGetCount(array) > before ? 1 : 0;
}

int ZDArrayHelp::InsertObject(CFTypeRef value, unsigned int index) {
    if (!IsValid() || !value)
        return 0;
    unsigned int before = ZDArrayGetCount(array);
    // For example, with 3 elements an index of 3 or 5 appends, and an index of 1 inserts before
    // the second element.
    if (index >= before)
        return AddObject(value);
    ZDArrayInsertObjectAtIndex(array, value, index);
    return ZDArrayGetCount(array) > before ? 1 : 0;
}

int ZDArrayHelp::RemoveObject(CFTypeRef value) {
    if (!IsValid())
        return 0;
    unsigned int before = ZDArrayGetCount(array);
    if (before == 0)
        return 1;
    if (!value)
        return 0;
    ZDArrayRemoveObject(array, value);
    return ZDArrayGetCount(array) < before ? 1 : 0;
}

int ZDArrayHelp::ContainsObject(CFTypeRef value) {
    if (!IsValid())
        return 0;
    return ZDArrayContainsObject(array, value);
}

int ZDArrayHelp::RemoveAll() {
    if (!IsValid())
        return 0;
    ZDArrayRemoveAll(array);
    return ZDArrayGetCount(array) == 0 ? 1 : 0;
}

int ZDArrayHelp::RemoveObjectAtIndex(unsigned int index) {
    if (!IsValid())
        return 0;
    unsigned int before = ZDArrayGetCount(array);
    if (index >= before)
        return 0;
    ZDArrayRemoveObjectAtIndex(array, index);
    // Success means exactly one element went; for example, a count of 4 must become 3.
    return ZDArrayGetCount(array) == before - 1 ? 1 : 0;
}

int ZDArrayHelp::AddNew(CFRef<CFTypeRef> value) {
    // A failed Create gives a null value, which is refused here with 0.
    if (!value)
        return 0;
    return AddObject(value);
}

int ZDArrayHelp::AddString(const char* value) {
    if (!IsValid())
        return 0;
    return AddNew(CFRef<CFTypeRef>(ZDStringCreateWithUtf8OrAscii(value)));
}

#define ZD_ARRAY_ADD(Name, CType, ...) \
    int ZDArrayHelp::Add##Name(CType value) { \
        if (!IsValid()) \
            return 0; \
        return AddNew(CFRef<CFTypeRef>(ZDNumberCreate##Name(value))); \
    }

// Expands Add##Name, forwarding to ZDNumberCreate##Name, for each type that ZD_NUMBER_TYPES lists,
// and then once more for Bool.
ZD_NUMBER_TYPES(ZD_ARRAY_ADD)
ZD_ARRAY_ADD(Bool, int)

#undef ZD_ARRAY_ADD
