// Type tests of CF objects: true only for a non-null object of that type.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

inline bool ZDIsType(CFTypeRef object, CFTypeID type) { return object && CFGetTypeID(object) == type; }
inline bool ZDIsString(CFTypeRef object) { return ZDIsType(object, CFStringGetTypeID()); }
inline bool ZDIsData(CFTypeRef object) { return ZDIsType(object, CFDataGetTypeID()); }
inline bool ZDIsArray(CFTypeRef object) { return ZDIsType(object, CFArrayGetTypeID()); }
inline bool ZDIsDictionary(CFTypeRef object) { return ZDIsType(object, CFDictionaryGetTypeID()); }
inline bool ZDIsNumber(CFTypeRef object) { return ZDIsType(object, CFNumberGetTypeID()); }
inline bool ZDIsCharacterSet(CFTypeRef object) { return ZDIsType(object, CFCharacterSetGetTypeID()); }
