// Argument lists of CF objects that end with nullptr, as the variadic
// creators of arrays and dictionaries take them.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include <stdarg.h>

// The number of objects in args before the nullptr that ends them; args
// itself is not moved on (a copy is read).
inline CFIndex CountUntilNull(va_list args) {
    va_list counting;
    va_copy(counting, args);
    CFIndex count = 0;
    while (va_arg(counting, CFTypeRef))
        count++;
    va_end(counting);
    return count;
}
