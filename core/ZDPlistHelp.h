// A view over one CF dictionary with typed getters and setters by UTF-8 key.
// The view never retains the dictionary; with owns 1 it releases it when it
// lets go. Setters take the value first and the key second and give 1 when
// the key has a value afterwards; every method gives 0, nullptr or an empty
// string on a view that holds nothing. Booleans are CF numbers of int type.
#pragma once

#include <CoreFoundation/CoreFoundation.h>
#include <windows.h>

#include <string>

// <windows.h> maps GetObject to GDI's GetObjectW; this class's member keeps its
// own name in every file that includes both (GDI callers name GetObjectW).
#undef GetObject

class ZDPlistHelp {
public:
    ZDPlistHelp();
    virtual ~ZDPlistHelp();
    ZDPlistHelp(const ZDPlistHelp&) = delete;
    ZDPlistHelp& operator=(const ZDPlistHelp&) = delete;

    void Clear();
    // kept: no caller in this program
    void Reset();
    int Attach(CFTypeRef newDictionary, int newOwns);
    int IsValid() const;

    // A new CF string of the key (UTF-8, else ASCII); nullptr for nullptr.
    static CFStringRef CreateKey(const char* key);

    // kept: no caller in this program
    CFArrayRef CopyAllKeys();
    // kept: no caller in this program
    CFArrayRef CopyAllValues();
    int HasKey(const char* key);
    // kept: no caller in this program
    int RemoveAllKeys();
    // kept: no caller in this program
    int RemoveKey(const char* key);

    // Borrowed values; the typed ones are nullptr for a value of another type.
    CFTypeRef GetObject(const char* key);
    CFNumberRef GetNumber(const char* key);
    // kept: no caller in this program
    CFNumberRef GetCFNumber(const char* key);
    // kept: no caller in this program
    CFArrayRef GetArray(const char* key);
    CFStringRef GetCFString(const char* key);
    // kept: no caller in this program
    CFDictionaryRef GetDictionary(const char* key);
    // The UTF-8 text of a string value; empty for anything else.
    std::string GetString(const char* key);

    // kept: no caller in this program
    int SetObject(CFTypeRef value, const char* key);
    // kept: no caller in this program
    int SetData(CFTypeRef value, const char* key);
    // kept: no caller in this program
    int SetArray(CFTypeRef value, const char* key);
    int SetCFString(CFTypeRef value, const char* key);
    // kept: no caller in this program
    int SetNumber(CFTypeRef value, const char* key);
    // kept: no caller in this program
    int SetDictionary(CFTypeRef value, const char* key);
    // A UTF-8 C string; an empty one is refused.
    int SetString(const char* value, const char* key);

    // kept: no caller in this program
    signed char GetChar(const char* key);
    // kept: no caller in this program
    unsigned char GetUChar(const char* key);
    // kept: no caller in this program
    short GetShort(const char* key);
    // kept: no caller in this program
    unsigned short GetUShort(const char* key);
    int GetInt(const char* key);
    // kept: no caller in this program
    unsigned int GetUInt(const char* key);
    // kept: no caller in this program
    int GetLong(const char* key);
    // kept: no caller in this program
    unsigned int GetULong(const char* key);
    // kept: no caller in this program
    long long GetLongLong(const char* key);
    unsigned long long GetULongLong(const char* key);
    float GetFloat(const char* key);
    // kept: no caller in this program
    double GetDouble(const char* key);
    int GetBool(const char* key);
    // kept: no caller in this program
    int GetInteger(const char* key);
    // kept: no caller in this program
    unsigned int GetUInteger(const char* key);

    // kept: no caller in this program
    int SetChar(signed char value, const char* key);
    // kept: no caller in this program
    int SetUChar(unsigned char value, const char* key);
    // kept: no caller in this program
    int SetShort(short value, const char* key);
    // kept: no caller in this program
    int SetUShort(unsigned short value, const char* key);
    // kept: no caller in this program
    int SetInt(int value, const char* key);
    int SetUInt(unsigned int value, const char* key);
    // kept: no caller in this program
    int SetLong(int value, const char* key);
    // kept: no caller in this program
    int SetULong(unsigned int value, const char* key);
    int SetLongLong(long long value, const char* key);
    int SetULongLong(unsigned long long value, const char* key);
    int SetFloat(float value, const char* key);
    // kept: no caller in this program
    int SetDouble(double value, const char* key);
    int SetBool(int value, const char* key);
    // kept: no caller in this program
    int SetInteger(int value, const char* key);
    // kept: no caller in this program
    int SetUInteger(unsigned int value, const char* key);

private:
    int SetTyped(CFTypeRef value, CFTypeID type, const char* key);
    int StoreNew(CFTypeRef value, const char* key);

    int owns;
    CFTypeRef dictionary;
};
