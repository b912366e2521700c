// Comparing and searching strings, line and paragraph bounds, composed characters.
#include "CFStringInternal.h"

#include <stdlib.h>

namespace {

// Only the ASCII digits count, for numeric comparison.
inline bool IsDigit(UniChar c) { return c >= '0' && c <= '9'; }

// The simple one-unit lowercase mapping is used for ordering as well as equality, so caseless
// comparisons order by the lowercased units.
inline UniChar Fold(UniChar c, bool caseless) { return caseless ? CFUnitToLower(c) : c; }

// Units are compared one by one and the result is -1, 0 or 1. With kCFCompareNumerically, runs of
// digits in both texts are compared by value. Example: "file9" against "file10" compares the runs
// "9" and "10"; the lengths 1 and 2 give -1. "007" and "7" are equal runs, and the comparison goes
// on after both.
int CompareUnits(const UniChar *a, CFIndex na, const UniChar *b, CFIndex nb, CFStringCompareFlags options) {
    bool caseless = options & kCFCompareCaseInsensitive;
    bool numeric = options & kCFCompareNumerically;
    CFIndex i = 0, j = 0;
    while (i < na && j < nb) {
        if (numeric && IsDigit(a[i]) && IsDigit(b[j])) {
            // Runs of digits compare by their value: leading zeros do not count.
            CFIndex ia = i, jb = j;
            while (ia < na && a[ia] == '0') ia++;
            while (jb < nb && b[jb] == '0') jb++;
            CFIndex ea = ia, eb = jb;
            while (ea < na && IsDigit(a[ea])) ea++;
            while (eb < nb && IsDigit(b[eb])) eb++;
            // After leading zeros are skipped, the longer run is the larger number; runs of equal
            // length are compared digit by digit.
            if (ea - ia != eb - jb) return ea - ia < eb - jb ? -1 : 1;
            for (; ia < ea; ia++, jb++) {
                if (a[ia] != b[jb]) return a[ia] < b[jb] ? -1 : 1;
            }
            i = ea;
            j = eb;
            continue;
        }
        UniChar ca = Fold(a[i], caseless), cb = Fold(b[j], caseless);
        if (ca != cb) return ca < cb ? -1 : 1;
        i++;
        j++;
    }
    // When one text is a prefix of the other, the shorter text is the lesser.
    if (i < na) return 1;
    if (j < nb) return -1;
    return 0;
}

// Units that are equal outright match; only when caseless are unequal units compared again
// lowercased. The caller ensures that n units exist at s.
bool MatchAt(const UniChar *s, const UniChar *find, CFIndex n, bool caseless) {
    for (CFIndex k = 0; k < n; k++) {
        if (s[k] != find[k] && (!caseless || CFUnitToLower(s[k]) != CFUnitToLower(find[k]))) return false;
    }
    return true;
}

// Finds find in s[range]; true with its location.
bool FindUnits(const UniChar *s, CFRange range, const UniChar *find, CFIndex n, CFStringCompareFlags options,
               CFIndex *location) {
    // An empty find text, or one longer than the range, never matches. last is the last start at
    // which find still fits. Example: range (2,5) with n 3 gives first 2 and last 4.
    if (n <= 0 || n > range.length) return false;
    bool caseless = options & kCFCompareCaseInsensitive;
    bool anchored = options & kCFCompareAnchored;
    CFIndex first = range.location, last = range.location + range.length - n;
    // With kCFCompareAnchored only the first candidate is tried: the start of the range going
    // forward, or the end going backwards, as a suffix.
    if (options & kCFCompareBackwards) {
        for (CFIndex p = last; p >= first; p--) {
            if (MatchAt(s + p, find, n, caseless)) {
                *location = p;
                return true;
            }
            if (anchored) break;
        }
    } else {
        for (CFIndex p = first; p <= last; p++) {
            if (MatchAt(s + p, find, n, caseless)) {
                *location = p;
                return true;
            }
            if (anchored) break;
        }
    }
    return false;
}

// Lines also end at U+2028, the line separator; paragraphs end only at LF, CR, U+0085 and U+2029.
inline bool IsLineSeparator(UniChar c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
inline bool IsParagraphSeparator(UniChar c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2029; }

// Bounds leaves the outputs untouched for a non-string or a range out of bounds. begin is moved
// back to just after the previous separator. contentsEnd is the first separator at or after the
// range's last unit, and end lies past that separator, 2 past it for CR LF. Example: "ab\r\ncd"
// with range (1,0) gives begin 0, contentsEnd 2 and end 4.
void Bounds(CFStringRef str, CFRange range, CFIndex *begin, CFIndex *end, CFIndex *contentsEnd,
            bool (*isSeparator)(UniChar)) {
    if (!CFStringIsString(str) || !CFRangeIsWithin(range, str->length)) return;
    const UniChar *s = CFStringUnits(str);
    CFIndex n = str->length;
    if (begin) {
        CFIndex b = range.location;
        // The line feed of a CR LF pair belongs to the line the carriage return ends.
        if (b > 0 && b < n && s[b] == '\n' && s[b - 1] == '\r') b--;
        while (b > 0 && !isSeparator(s[b - 1])) b--;
        *begin = b;
    }
    if (end || contentsEnd) {
        // The scan starts from the range's last unit, or from its location when the range is
        // empty. A range that ends on a separator therefore ends that line.
        CFIndex p = range.length > 0 ? range.location + range.length - 1 : range.location;
        // An LF that follows a CR is moved back onto the CR, so the pair ends one line rather than
        // two.
        if (p > 0 && p < n && s[p] == '\n' && s[p - 1] == '\r') p--;
        while (p < n && !isSeparator(s[p])) p++;
        CFIndex e = p;
        if (p < n) e = (s[p] == '\r' && p + 1 < n && s[p + 1] == '\n') ? p + 2 : p + 1;
        if (contentsEnd) *contentsEnd = p;
        if (end) *end = e;
    }
}

// These are the function-pointer forms of the separator tests that Bounds takes.
bool IsLineSep(UniChar c) { return IsLineSeparator(c); }
bool IsParaSep(UniChar c) { return IsParagraphSeparator(c); }

// A fixed list of combining ranges within the 16-bit range; units outside it count as base
// characters.
inline bool IsCombiningMark(UniChar c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x0483 && c <= 0x0489) || (c >= 0x0591 && c <= 0x05BD) ||
           (c >= 0x0610 && c <= 0x061A) || (c >= 0x064B && c <= 0x065F) || (c >= 0x1AB0 && c <= 0x1AFF) ||
           (c >= 0x1DC0 && c <= 0x1DFF) || (c >= 0x20D0 && c <= 0x20FF) || (c >= 0x3099 && c <= 0x309A) ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xFE20 && c <= 0xFE2F);
}
inline bool IsHighSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

} // namespace

// When either argument is not a string, two identical pointers are equal, and a string is greater
// than a non-string. A range outside theString1 is replaced by the whole of theString1. The range
// cuts only theString1; theString2 is always compared whole.
CFComparisonResult CFStringCompareWithOptions(CFStringRef theString1, CFStringRef theString2, CFRange rangeToCompare,
                                              CFStringCompareFlags compareOptions) {
    if (!CFStringIsString(theString1) || !CFStringIsString(theString2)) {
        if (theString1 == theString2) return kCFCompareEqualTo;
        return CFStringIsString(theString1) ? kCFCompareGreaterThan : kCFCompareLessThan;
    }
    if (!CFRangeIsWithin(rangeToCompare, theString1->length)) rangeToCompare = CFRangeMake(0, theString1->length);
    return CompareUnits(CFStringUnits(theString1) + rangeToCompare.location, rangeToCompare.length,
                        CFStringUnits(theString2), theString2->length, compareOptions);
}

CFComparisonResult CFStringCompare(CFStringRef theString1, CFStringRef theString2,
                                   CFStringCompareFlags compareOptions) {
    return CFStringCompareWithOptions(theString1, theString2, CFRangeMake(0, CFStringLen(theString1)), compareOptions);
}

// Bad arguments, a range out of bounds or no match return false and leave *result untouched.
Boolean CFStringFindWithOptions(CFStringRef theString, CFStringRef stringToFind, CFRange rangeToSearch,
                                CFStringCompareFlags searchOptions, CFRange *result) {
    if (!CFStringIsString(theString) || !CFStringIsString(stringToFind) ||
        !CFRangeIsWithin(rangeToSearch, theString->length)) {
        return false;
    }
    CFIndex location;
    if (!FindUnits(CFStringUnits(theString), rangeToSearch, CFStringUnits(stringToFind), stringToFind->length,
                   searchOptions, &location)) {
        return false;
    }
    if (result) *result = CFRangeMake(location, stringToFind->length);
    return true;
}

CFRange CFStringFind(CFStringRef theString, CFStringRef stringToFind, CFStringCompareFlags compareOptions) {
    // The range is preset so that a failed search returns location kCFNotFound with length 0.
    CFRange result = CFRangeMake(kCFNotFound, 0);
    CFStringFindWithOptions(theString, stringToFind, CFRangeMake(0, CFStringLen(theString)), compareOptions, &result);
    return result;
}

Boolean CFStringHasPrefix(CFStringRef theString, CFStringRef prefix) {
    // An anchored forward search tries only index 0. An empty prefix never matches, so it returns
    // false.
    return CFStringFindWithOptions(theString, prefix, CFRangeMake(0, CFStringLen(theString)), kCFCompareAnchored,
                                   nullptr);
}

Boolean CFStringHasSuffix(CFStringRef theString, CFStringRef suffix) {
    // An anchored backward search tries only the last position where the suffix fits.
    return CFStringFindWithOptions(theString, suffix, CFRangeMake(0, CFStringLen(theString)),
                                   kCFCompareAnchored | kCFCompareBackwards, nullptr);
}

// Units are tested one at a time, so each half of a surrogate pair is tested on its own. An empty
// range gives false. When anchored, only the first unit is tried, or the last when searching
// backwards.
Boolean CFStringFindCharacterFromSet(CFStringRef theString, CFCharacterSetRef theSet, CFRange rangeToSearch,
                                     CFStringCompareFlags searchOptions, CFRange *result) {
    if (!CFStringIsString(theString) || !theSet || !CFRangeIsWithin(rangeToSearch, theString->length) ||
        rangeToSearch.length == 0) {
        return false;
    }
    const UniChar *s = CFStringUnits(theString);
    bool anchored = searchOptions & kCFCompareAnchored;
    CFIndex first = rangeToSearch.location, last = rangeToSearch.location + rangeToSearch.length - 1;
    bool backwards = searchOptions & kCFCompareBackwards;
    for (CFIndex k = 0; k <= last - first; k++) {
        CFIndex p = backwards ? last - k : first + k;
        if (CFCharacterSetIsCharacterMember(theSet, s[p])) {
            if (result) *result = CFRangeMake(p, 1);
            return true;
        }
        if (anchored) break;
    }
    return false;
}

// Returns the number of replacements. It returns 0, with the string unchanged, on bad arguments,
// an empty find text, no match or a memory failure. Matches never overlap: a forward search
// resumes after each match, and a backward one shrinks the range to end before it. Example: "aaa"
// with "aa" replaces only at 0 forwards and only at 1 backwards.
CFIndex CFStringFindAndReplace(CFMutableStringRef theString, CFStringRef stringToFind, CFStringRef replacementString,
                               CFRange rangeToSearch, CFStringCompareFlags compareOptions) {
    if (!CFStringIsMutableString(theString) || !CFStringIsString(stringToFind) ||
        !CFStringIsString(replacementString) || !CFRangeIsWithin(rangeToSearch, theString->length)) {
        return 0;
    }
    CFIndex findLength = stringToFind->length;
    if (findLength == 0) return 0;
    const UniChar *s = CFStringUnits(theString);
    const UniChar *find = CFStringUnits(stringToFind);
    bool backwards = compareOptions & kCFCompareBackwards;
    bool anchored = compareOptions & kCFCompareAnchored;

    // Collect the matches (not overlapping) in text order, then rebuild the range once.
    CFIndex *matches = nullptr;
    CFIndex count = 0, capacity = 0;
    CFRange rest = rangeToSearch;
    CFIndex location;
    while (FindUnits(s, rest, find, findLength, compareOptions, &location)) {
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 16;
            void *block = realloc(matches, static_cast<size_t>(capacity) * sizeof(CFIndex));
            if (!block) {
                free(matches);
                return 0;
            }
            matches = static_cast<CFIndex *>(block);
        }
        matches[count++] = location;
        // Anchored finds at most one match.
        if (anchored) break;
        if (backwards) {
            rest.length = location - rest.location;
        } else {
            CFIndex end = rest.location + rest.length;
            rest.location = location + findLength;
            rest.length = end - rest.location;
        }
    }
    if (count == 0) return 0;
    // Backward matches are found in falling order, so they are reversed; the rebuild then walks
    // the text from left to right.
    if (backwards) {
        for (CFIndex a = 0, b = count - 1; a < b; a++, b--) {
            CFIndex t = matches[a];
            matches[a] = matches[b];
            matches[b] = t;
        }
    }
    // buf receives the new text of the whole search range: the gaps between matches with the
    // replacement after each. s points into theString's own storage and is read only before the
    // single replace below.
    CFUnitBuffer buf;
    CFIndex from = rangeToSearch.location;
    for (CFIndex m = 0; m < count; m++) {
        buf.Append(s + from, matches[m] - from);
        buf.Append(CFStringUnits(replacementString), replacementString->length);
        from = matches[m] + findLength;
    }
    buf.Append(s + from, rangeToSearch.location + rangeToSearch.length - from);
    free(matches);
    if (buf.failed || !CFStringReplaceUnits(theString, rangeToSearch, buf.units, buf.length)) return 0;
    return count;
}

void CFStringGetLineBounds(CFStringRef theString, CFRange range, CFIndex *lineBeginIndex, CFIndex *lineEndIndex,
                           CFIndex *contentsEndIndex) {
    Bounds(theString, range, lineBeginIndex, lineEndIndex, contentsEndIndex, IsLineSep);
}

void CFStringGetParagraphBounds(CFStringRef string, CFRange range, CFIndex *parBeginIndex, CFIndex *parEndIndex,
                                CFIndex *contentsEndIndex) {
    Bounds(string, range, parBeginIndex, parEndIndex, contentsEndIndex, IsParaSep);
}

CFRange CFStringGetRangeOfComposedCharactersAtIndex(CFStringRef theString, CFIndex theIndex) {
    CFIndex n = CFStringLen(theString);
    // An index outside the string returns location kCFNotFound with length 0.
    if (theIndex < 0 || theIndex >= n) return CFRangeMake(kCFNotFound, 0);
    const UniChar *s = CFStringUnits(theString);
    CFIndex start = theIndex;
    // Back to the base character: over combining marks and to the high half of a pair.
    while (start > 0 && IsCombiningMark(s[start])) start--;
    // After stepping back over the marks, a low surrogate preceded by a high one moves back to the
    // high half.
    if (start > 0 && IsLowSurrogate(s[start]) && IsHighSurrogate(s[start - 1])) start--;
    CFIndex end = start + 1;
    if (IsHighSurrogate(s[start]) && end < n && IsLowSurrogate(s[end])) end++;
    // CR LF is one composed unit, and any combining marks after the base are added to it. Example:
    // "e", U+0301, "x" at index 1 gives range (0,2).
    if (s[start] == '\r' && end < n && s[end] == '\n') end++;
    while (end < n && IsCombiningMark(s[end])) end++;
    return CFRangeMake(start, end - start);
}
