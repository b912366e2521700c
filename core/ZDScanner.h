// Reads numbers and fixed texts one after the other from a CF string.
// Each scan starts at the scan location, moves it over what it consumed and
// gives 1 on success, 0 on failure. Number scans write their out-parameter
// only on success and fail at once for a null one; text scans accept nullptr.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"

class ZDScanner {
public:
    virtual ~ZDScanner();
    ZDScanner(const ZDScanner&) = delete;
    ZDScanner& operator=(const ZDScanner&) = delete;

    // kept: no caller in this program
    CFStringRef GetString() const;  // the scanner's own copy, borrowed
    // kept: no caller in this program
    unsigned int GetScanLocation() const;
    void SetScanLocation(unsigned int location);
    // kept: no caller in this program
    int IsAtEnd() const;

    // The set passed over before texts; the whitespace set at creation.
    // kept: no caller in this program
    CFCharacterSetRef GetCharactersToBeSkipped() const;
    // kept: no caller in this program
    void SetCharactersToBeSkipped(CFCharacterSetRef set);
    // kept: no caller in this program
    CFTypeRef GetAssociatedObject() const;
    // kept: no caller in this program
    void SetAssociatedObject(CFTypeRef object);
    // kept: no caller in this program
    int GetFlag() const;
    // kept: no caller in this program
    void SetFlag(int value);

    // Spaces (U+0020 only), an optional '-', then decimal digits.
    int ScanInt(int* value);
    // kept: no caller in this program
    int ScanInteger(int* value);
    // kept: no caller in this program
    int ScanLongLong(long long* value);
    // Spaces, an optional sign, digits and a fraction; no exponent.
    int ScanDouble(double* value);
    // kept: no caller in this program
    int ScanFloat(float* value);
    // The C library's strtod over the rest of the text.
    // kept: no caller in this program
    int ScanDoubleByStrtod(double* value);
    // Spaces, an optional "0x", hexadecimal digits; 0xFFFFFFFF on overflow.
    // kept: no caller in this program
    int ScanHexInt(unsigned int* value);

    // The exact text after skipped characters; *out receives the text given.
    int ScanString(CFStringRef text, CFStringRef* out);
    // New strings in *out, owned by the caller.
    // kept: no caller in this program
    int ScanUpToString(CFStringRef text, CFStringRef* out);
    // kept: no caller in this program
    int ScanCharactersFromSet(CFCharacterSetRef set, CFStringRef* out);
    // kept: no caller in this program
    int ScanUpToCharactersFromSet(CFCharacterSetRef set, CFStringRef* out);

private:
    friend ZDScanner* ZDScannerCreate(CFStringRef string);
    explicit ZDScanner(CFRef<CFMutableStringRef> copy);

    UniChar CharacterAt(unsigned int index) const;
    unsigned int Length() const;
    bool IsSkipped(UniChar c) const;
    template <typename T>
    int ScanSigned(T* value);
    // After skipped characters, the run of characters that are (members true)
    // or are not members of the set.
    int ScanSetRun(CFCharacterSetRef set, bool members, CFStringRef* out);

    CFRef<CFMutableStringRef> string;
    unsigned int scanLocation;
    CFRef<CFCharacterSetRef> charactersToBeSkipped;
    CFRef<CFTypeRef> associatedObject;
    int flag;
};

// A new scanner over a copy of the string; nullptr for nullptr. Delete it with delete.
ZDScanner* ZDScannerCreate(CFStringRef string);
