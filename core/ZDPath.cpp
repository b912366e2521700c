/*
 * Performs backslash-separated path operations on CF strings. Most of them read units through
 * PathUnits, which uses the string's own unit pointer or copies into a stack buffer of
 * ZD_PATH_MAX_UNITS, and they give nullptr when a copy would not fit. A path counts as absolute
 * only when it begins with a drive letter and a colon. File-system byte copies come from
 * ZDZoneMalloc and go back through ZDFreeAndClear.
 */
#include "core/ZDPath.h"

#include "core/ZDTypeTest.h"
#include "core/ZDZone.h"

namespace {

const UniChar kBackslash = '\\';

CFStringRef Separator() { return CFSTR("\\"); }

// The units of a string: the library's own pointer when it offers one, else a
// copy in the caller's buffer of ZD_PATH_MAX_UNITS units. nullptr when the string
// would have to be copied and does not fit.
class PathUnits {
public:
    // When no direct pointer exists and length reaches ZD_PATH_MAX_UNITS, units stays nullptr.
    // Copying is deleted because units may point into this object's own buffer.
    explicit PathUnits(CFStringRef string) : length(CFStringGetLength(string)) {
        units = CFStringGetCharactersPtr(string);
        if (units || length >= ZD_PATH_MAX_UNITS)
            return;
        CFStringGetCharacters(string, CFRangeMake(0, length), buffer);
        units = buffer;
    }
    PathUnits(const PathUnits&) = delete;
    PathUnits& operator=(const PathUnits&) = delete;

    const UniChar* units = nullptr;
    CFIndex length;

private:
    UniChar buffer[ZD_PATH_MAX_UNITS];
};

CFStringRef Substring(CFTypeRef string, CFIndex start, CFIndex count) {
    return CFStringCreateWithSubstring(kCFAllocatorDefault, (CFStringRef)string, CFRangeMake(start, count));
}

CFStringRef EmptyMutable() { return CFStringCreateMutable(kCFAllocatorDefault, 0); }

CFStringRef MutableCopy(CFTypeRef string) {
    return CFStringCreateMutableCopy(kCFAllocatorDefault, 0, (CFStringRef)string);
}

// The length without one trailing backslash, when the string has more than minLength units.
CFIndex LengthWithoutTrailingBackslash(const PathUnits& text, CFIndex minLength) {
    // Example: "a\" with minLength 0 gives 1, while a lone "\" with minLength 1 keeps length 1.
    CFIndex n = text.length;
    if (n > minLength && text.units[n - 1] == kBackslash)
        n--;
    return n;
}

bool IsAsciiLetter(UniChar c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// use(text) on the string's units; nullptr when the string is none or its units
// do not fit the buffer.
template <class Use>
CFStringRef WithPathUnits(CFTypeRef string, Use use) {
    if (!ZDIsString(string))
        return nullptr;
    PathUnits text((CFStringRef)string);
    if (!text.units)
        return nullptr;
    return use(text);
}

}  // namespace

int ZDPathIsAbsolute(CFTypeRef string) { return ZDPathIsAbsoluteWithSeparator(string, Separator()); }

int ZDPathIsAbsoluteWithSeparator(CFTypeRef string, CFTypeRef separator) {
    (void)separator;
    if (!ZDIsString(string))
        return 0;
    PathUnits text((CFStringRef)string);
    if (!text.units || text.length < 2)
        return 0;
    return IsAsciiLetter(text.units[0]) && text.units[1] == ':';
}

CFArrayRef ZDPathComponents(CFTypeRef string) { return ZDPathComponentsWithSeparator(string, Separator()); }

CFArrayRef ZDPathComponentsWithSeparator(CFTypeRef string, CFTypeRef separator) {
    if (!ZDIsString(string))
        return nullptr;
    if (!ZDIsString(separator))
        separator = Separator();
    return CFStringCreateArrayBySeparatingStrings(kCFAllocatorDefault, (CFStringRef)string, (CFStringRef)separator);
}

int ZDStringCopyFileSystemRepresentation(CFTypeRef string, char** out) {
    if (!ZDIsString(string) || !out)
        return 0;
    CFIndex size = CFStringGetMaximumSizeOfFileSystemRepresentation((CFStringRef)string);
    if (size <= 0)
        return 0;
    // One byte beyond the reported maximum is allocated; on any failure the block is freed and
    // *out is left as it was.
    char* block = (char*)ZDZoneMalloc(nullptr, (size_t)size + 1);
    if (!block)
        return 0;
    if (!CFStringGetFileSystemRepresentation((CFStringRef)string, block, size)) {
        ZDZoneFree(nullptr, block);
        return 0;
    }
    *out = block;
    return 1;
}

bool ZDStringGetFileSystemRepresentation(CFTypeRef string, char* buffer, CFIndex bufferSize) {
    if (!ZDIsString(string) || !buffer)
        return false;
    return CFStringGetFileSystemRepresentation((CFStringRef)string, buffer, bufferSize);
}

int ZDFreeAndClear(char** block) {
    // Clearing *block makes a second call on the same pointer do nothing; the answer is always 1.
    if (block && *block) {
        ZDZoneFree(nullptr, *block);
        *block = nullptr;
    }
    return 1;
}

CFStringRef ZDPathLastComponent(CFTypeRef string) {
    return WithPathUnits(string, [&](const PathUnits& text) {
        CFIndex n = LengthWithoutTrailingBackslash(text, 0);
        // One trailing backslash is dropped first, so "C:\dir\" gives "dir". With no backslash the
        // whole string is copied unchanged, e.g. "dir\" stays "dir\".
        for (CFIndex i = n - 2; i >= 0; i--) {
            if (text.units[i] == kBackslash)
                return Substring(string, i + 1, n - i - 1);
        }
        return CFStringCreateCopy(kCFAllocatorDefault, (CFStringRef)string);
    });
}

CFStringRef ZDPathExtension(CFTypeRef string) {
    return WithPathUnits(string, [&](const PathUnits& text) {
        CFIndex n = LengthWithoutTrailingBackslash(text, 0);
        // The scan stops at the last backslash, so "a.b\c" gives an empty string and "a\b.tar.gz"
        // gives "gz".
        for (CFIndex i = n - 1; i >= 0; i--) {
            if (text.units[i] == kBackslash)
                break;
            if (text.units[i] == '.')
                return Substring(string, i + 1, n - i - 1);
        }
        return EmptyMutable();
    });
}

CFStringRef ZDPathAppendComponent(CFTypeRef path, CFTypeRef component) {
    if (!ZDIsString(path))
        return ZDIsString(component) ? MutableCopy(component) : nullptr;
    if (!ZDIsString(component))
        return MutableCopy(path);
    CFIndex pathLength = CFStringGetLength((CFStringRef)path);
    CFIndex componentLength = CFStringGetLength((CFStringRef)component);
    // An empty path gives a copy of the component; one too long for the buffer gives a copy of the
    // path unchanged.
    if (pathLength == 0)
        return MutableCopy(component);
    if ((long long)pathLength + componentLength + 1 >= ZD_PATH_MAX_UNITS)
        return MutableCopy(path);

    UniChar joined[ZD_PATH_MAX_UNITS];
    CFStringGetCharacters((CFStringRef)path, CFRangeMake(0, pathLength), joined);
    CFIndex n = pathLength;
    // A backslash is inserted only when the path lacks one; e.g. "C:\dir" + "f.txt" gives
    // "C:\dir\f.txt".
    if (joined[n - 1] != kBackslash)
        joined[n++] = kBackslash;
    CFStringGetCharacters((CFStringRef)component, CFRangeMake(0, componentLength), joined + n);
    n += componentLength;
    // Drops one trailing backslash, so an empty component gives the path without its separator.
    if (joined[n - 1] == kBackslash)
        n--;
    return CFStringCreateWithCharacters(kCFAllocatorDefault, joined, n);
}

CFStringRef ZDPathDeleteLastComponent(CFTypeRef string) {
    return WithPathUnits(string, [&](const PathUnits& text) {
        // A backslash at the very end is skipped and one at index 0 ends the scan, so "C:\dir\"
        // and "C:\dir" both give "C:", while "\file" and "file" give an empty string.
        for (CFIndex i = text.length - 1; i >= 0; i--) {
            if (text.units[i] != kBackslash)
                continue;
            if (i == 0)
                break;
            if (i == text.length - 1)
                continue;
            return Substring(string, 0, i);
        }
        return EmptyMutable();
    });
}

CFStringRef ZDPathAppendExtension(CFTypeRef path, CFTypeRef extension) {
    if (!ZDIsString(path) || !ZDIsString(extension))
        return nullptr;
    CFIndex pathLength = CFStringGetLength((CFStringRef)path);
    CFIndex extensionLength = CFStringGetLength((CFStringRef)extension);
    // One trailing backslash is dropped, so "C:\a\" + "txt" gives "C:\a.txt". A result too long
    // for the buffer gives nullptr, unlike ZDPathAppendComponent.
    if (pathLength > 0 && CFStringGetCharacterAtIndex((CFStringRef)path, pathLength - 1) == kBackslash)
        pathLength--;
    if ((long long)pathLength + extensionLength + 1 >= ZD_PATH_MAX_UNITS)
        return nullptr;

    UniChar joined[ZD_PATH_MAX_UNITS];
    CFStringGetCharacters((CFStringRef)path, CFRangeMake(0, pathLength), joined);
    joined[pathLength] = '.';
    CFStringGetCharacters((CFStringRef)extension, CFRangeMake(0, extensionLength), joined + pathLength + 1);
    return CFStringCreateWithCharacters(kCFAllocatorDefault, joined, pathLength + 1 + extensionLength);
}

CFStringRef ZDPathDeleteExtension(CFTypeRef string) {
    return WithPathUnits(string, [&](const PathUnits& text) {
        // minLength 1 keeps a lone "\" whole.
        CFIndex n = LengthWithoutTrailingBackslash(text, 1);
        for (CFIndex i = n - 1; i >= 0; i--) {
            // The scan stops at a backslash and at a unit right after one, so "C:\a\.cfg" keeps
            // its dot, while "C:\a\b.txt" gives "C:\a\b".
            if (text.units[i] == kBackslash || (i > 0 && text.units[i - 1] == kBackslash))
                break;
            if (text.units[i] == '.')
                return Substring(string, 0, i);
        }
        // With no extension found, the path comes back without one trailing backslash.
        return Substring(string, 0, n);
    });
}
