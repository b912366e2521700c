// Predefined character sets.
#ifndef QZCF_CFCHARACTERSET_H
#define QZCF_CFCHARACTERSET_H

#include <CoreFoundation/CFBase.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef const struct __CFCharacterSet *CFCharacterSetRef;

typedef CFIndex CFCharacterSetPredefinedSet;
enum {
    // Tab and the Unicode space separators; no line breaks.
    kCFCharacterSetWhitespace = 2
};

CF_EXPORT CFTypeID CFCharacterSetGetTypeID(void);
// The immortal predefined set; NULL for a set this library does not offer.
CF_EXPORT CFCharacterSetRef CFCharacterSetGetPredefined(CFCharacterSetPredefinedSet theSetIdentifier);
CF_EXPORT Boolean CFCharacterSetIsCharacterMember(CFCharacterSetRef theSet, UniChar theChar);

#ifdef __cplusplus
}
#endif

#endif
