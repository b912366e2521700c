// A view over one mutable CF array, the companion of ZDPlistHelp: it never
// retains the array and releases it on letting go only with owns 1. Every
// operation gives 0 on a view that holds nothing.
#pragma once

#include <CoreFoundation/CoreFoundation.h>

class ZDArrayHelp {
public:
    ZDArrayHelp();
    virtual ~ZDArrayHelp();
    ZDArrayHelp(const ZDArrayHelp&) = delete;
    ZDArrayHelp& operator=(const ZDArrayHelp&) = delete;

    void Clear();
    void Reset();
    int Attach(CFTypeRef array, int owns);
    int IsValid() const;
    CFTypeRef Array() const { return array; }

    int AddObject(CFTypeRef value);
    // An index at or past the end appends.
    int InsertObject(CFTypeRef value, unsigned int index);
    int RemoveObject(CFTypeRef value);
    int ContainsObject(CFTypeRef value);
    int RemoveAll();
    int RemoveObjectAtIndex(unsigned int index);
    // A UTF-8 C string (ASCII when it is no UTF-8).
    int AddString(const char* value);

    int AddChar(signed char value);
    int AddUChar(unsigned char value);
    int AddShort(short value);
    int AddUShort(unsigned short value);
    int AddInt(int value);
    int AddUInt(unsigned int value);
    int AddLong(int value);
    int AddULong(unsigned int value);
    int AddLongLong(long long value);
    int AddULongLong(unsigned long long value);
    int AddFloat(float value);
    int AddDouble(double value);
    int AddBool(int value);
    int AddInteger(int value);
    int AddUInteger(unsigned int value);

private:
    int AddNew(CFTypeRef value);

    int owns;
    CFTypeRef array;
};
