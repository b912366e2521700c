// One open registry key with typed reads and writes by UTF-16 value name.
// Every operation but IsOpen and Close fails (false) when no key is open.
#pragma once

#include <windows.h>

#include <string>

class ZDRegKeyUtils {
public:
    ZDRegKeyUtils() = default;
    virtual ~ZDRegKeyUtils();
    ZDRegKeyUtils(const ZDRegKeyUtils&) = delete;
    ZDRegKeyUtils& operator=(const ZDRegKeyUtils&) = delete;

    bool IsOpen() const { return key != nullptr; }
    bool Flush();
    // Flushes and closes an open key; always true.
    bool Close();
    // Closes, then opens parent\subkey with read and write access.
    bool Open(HKEY parent, const wchar_t* subkey);
    // Closes, then opens parent\subkey, creating it when it does not exist.
    bool OpenOrCreate(HKEY parent, const wchar_t* subkey);

    bool DeleteValue(const wchar_t* name);
    // Deletes a subkey that has no subkeys of its own.
    bool DeleteSubKey(const wchar_t* name);
    // Deletes a subkey with everything under it.
    // kept: no caller in this program
    bool RecurseDeleteKey(const wchar_t* name);

    bool SetBool(const wchar_t* name, bool value);
    bool GetBool(const wchar_t* name, bool& value);
    bool SetDWORD(const wchar_t* name, DWORD value);
    bool GetDWORD(const wchar_t* name, DWORD& value);
    bool SetQWORD(const wchar_t* name, ULONGLONG value);
    bool GetQWORD(const wchar_t* name, ULONGLONG& value);
    // REG_SZ.
    bool SetString(const wchar_t* name, const std::wstring& text);
    // A REG_SZ or REG_EXPAND_SZ value (not expanded) read whole. Refused: other
    // types, a value of zero bytes, an odd byte count or no terminator.
    bool GetWideString(const wchar_t* name, std::wstring& text);
    // The same converted to the system code page.
    bool GetString(const wchar_t* name, std::string& text);
    // The braced text form; the GUID is zeroed first.
    bool SetGUID(const wchar_t* name, const GUID& value);
    bool GetGUID(const wchar_t* name, GUID& value);
    // REG_BINARY. length goes in as the buffer's size (buffer may be NULL to
    // ask) and comes back as the value's size, also when the buffer was too
    // small (then false).
    bool SetBinary(const wchar_t* name, const void* bytes, DWORD length);
    bool GetBinary(const wchar_t* name, void* buffer, DWORD& length);

private:
    bool SetValue(const wchar_t* name, DWORD type, const void* bytes, DWORD length);
    // Reads a value of exactly the given type and size.
    bool GetFixed(const wchar_t* name, DWORD type, void* bytes, DWORD length);

    HKEY key = nullptr;
};
