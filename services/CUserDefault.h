// The product's settings store: one of three fixed registry keys under
// HKEY_CURRENT_USER, with value names and texts in the system code page.
// The key is flushed before every read and after every write, so other
// processes and other CUserDefault objects see each change at once. A
// CUserDefault belongs to the thread that made it; callers make one on the
// stack, open it, do a few accesses and let it go.
//
// A NULL value name, or no open key, gives the default result and touches
// nothing.
#pragma once

#include <windows.h>

#include <string>

#include "services/ZDRegKeyUtils.h"

class ZDBaseBuffer;

// Open types: Software\Lumovane\Converter, Software\Lumovane\UserDefault (every
// setting of the system); any other type opens Software\Lumovane.
#define USER_DEFAULT_KEY_CONVERTER 1
#define USER_DEFAULT_KEY_USERDEFAULT 2

class CUserDefault {
public:
    CUserDefault() = default;
    virtual ~CUserDefault();

    // Opens the key of that type, creating it when missing; true when open.
    bool Open(int type);
    bool OpenUserDefault() { return Open(USER_DEFAULT_KEY_USERDEFAULT); }

    // A REG_DWORD value can be read.
    bool HasInteger(const char* name);
    // A readable REG_SZ or REG_EXPAND_SZ value exists (an empty text counts).
    bool HasString(const char* name);

    // kept: no caller in this program
    bool GetBool(const char* name);
    // kept: no caller in this program
    void SetBool(const char* name, bool value);
    int GetInteger(const char* name);
    void SetInteger(const char* name, int value);
    // kept: no caller in this program
    long long GetInt64(const char* name);
    // kept: no caller in this program
    void SetInt64(const char* name, long long value);
    // kept: no caller in this program
    GUID GetGUID(const char* name);
    // kept: no caller in this program
    void SetGUID(const char* name, const GUID& value);
    // "" when missing or not a whole string value.
    std::string GetString(const char* name);
    // The same text as it is stored, in UTF-16.
    std::wstring GetWideString(const char* name);
    void SetString(const char* name, const std::string& text);

    // Reads a REG_BINARY value whole into *buffer, setting its length to the
    // value's size. An empty slot first receives a new 4096-byte buffer, which
    // belongs to the caller whatever the result. False for a NULL slot, a
    // missing value or one of another type.
    // kept: no caller in this program
    bool GetData(const char* name, ZDBaseBuffer** buffer);
    // kept: no caller in this program
    void SetData(const char* name, const void* bytes, unsigned int length);

    bool RemoveValue(const char* name);
    // kept: no caller in this program
    bool RemoveSubKey(const char* name);

private:
    // The open key flushed for a read, else NULL.
    ZDRegKeyUtils* ForReading(const char* name);

    ZDRegKeyUtils key;
};
