// A view over one mutable CF array, the companion of ZDPlistHelp: it never
// retains the array and releases it on letting go only with owns 1. Every
// operation gives 0 on a view that holds nothing.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

#include "core/CFRef.h"

class ZDArrayHelp {
public:
    // kept: no caller in this program
    ZDArrayHelp();
    virtual ~ZDArrayHelp();
    ZDArrayHelp(const ZDArrayHelp&) = delete;
    ZDArrayHelp& operator=(const ZDArrayHelp&) = delete;

    void Clear();
    // kept: no caller in this program
    void Reset();
    // kept: no caller in this program
    int Attach(CFTypeRef newArray, int newOwns);
    int IsValid() const;

    int AddObject(CFTypeRef value);
    // An index at or past the end appends.
    // kept: no caller in this program
    int InsertObject(CFTypeRef value, unsigned int index);
    // kept: no caller in this program
    int RemoveObject(CFTypeRef value);
    // kept: no caller in this program
    int ContainsObject(CFTypeRef value);
    // kept: no caller in this program
    int RemoveAll();
    // kept: no caller in this program
    int RemoveObjectAtIndex(unsigned int index);
    // A UTF-8 C string (ASCII when it is no UTF-8).
    // kept: no caller in this program
    int AddString(const char* value);

    // kept: no caller in this program
    int AddChar(signed char value);
    // kept: no caller in this program
    int AddUChar(unsigned char value);
    // kept: no caller in this program
    int AddShort(short value);
    // kept: no caller in this program
    int AddUShort(unsigned short value);
    // kept: no caller in this program
    int AddInt(int value);
    // kept: no caller in this program
    int AddUInt(unsigned int value);
    // kept: no caller in this program
    int AddLong(int value);
    // kept: no caller in this program
    int AddULong(unsigned int value);
    // kept: no caller in this program
    int AddLongLong(long long value);
    // kept: no caller in this program
    int AddULongLong(unsigned long long value);
    // kept: no caller in this program
    int AddFloat(float value);
    // kept: no caller in this program
    int AddDouble(double value);
    // kept: no caller in this program
    int AddBool(int value);
    // kept: no caller in this program
    int AddInteger(int value);
    // kept: no caller in this program
    int AddUInteger(unsigned int value);

private:
    // Appends a value it takes over (a Create result).
    int AddNew(CFRef<CFTypeRef> value);

    int owns;
    CFTypeRef array;
};
