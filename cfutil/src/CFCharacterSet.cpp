// The predefined character sets.
#include "CFRuntime.h"

// Each predefined set is one static instance tagged with its identifier, and membership is worked
// out from that identifier rather than from stored characters.
struct __CFCharacterSet {
    CFRuntimeBase base;
    CFCharacterSetPredefinedSet identifier;
};

const CFRuntimeClass kCFCharacterSetClass = {"CFCharacterSet", nullptr, nullptr, nullptr, nullptr};

static __CFCharacterSet g_whitespace = {CF_RUNTIME_STATIC_BASE(kCFRuntimeIDCharacterSet), kCFCharacterSetWhitespace};

CFTypeID CFCharacterSetGetTypeID(void) { return kCFRuntimeIDCharacterSet; }

CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet theSetIdentifier) {
    // Only the whitespace set exists; any other identifier gives NULL.
    return theSetIdentifier == kCFCharacterSetWhitespace ? &g_whitespace : nullptr;
}

// Whitespace: the tab and the space separators (Unicode category Zs).
static bool IsWhitespace(UniChar c) {
    // Line feed, carriage return and the other control characters except tab are not members.
    return c == '\t' || c == ' ' || c == 0x00A0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar) {
    // A NULL or non-set reference contains nothing.
    if (!CFRuntimeIsType(theSet, kCFRuntimeIDCharacterSet)) return false;
    switch (theSet->identifier) {
    case kCFCharacterSetWhitespace: return IsWhitespace(theChar);
    default: return false;
    }
}
