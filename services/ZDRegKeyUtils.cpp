/*
 * Wraps one registry key handle and maps typed reads and writes onto the Win32 registry calls. All
 * setters go through SetValue. DWORD, QWORD and bool reads go through GetFixed, which demands an
 * exact type and byte size. Text reads go through GetWideString, which GetString and GetGUID build
 * on. Opening first closes any key already held, and Close flushes before it releases the handle;
 * the destructor calls Close.
 */
#include "services/ZDRegKeyUtils.h"

#include <objbase.h>

#include <string.h>

#include <vector>

#include "core/TextConvert.h"

namespace {

const REGSAM kAccess = KEY_READ | KEY_WRITE;

}  // namespace

ZDRegKeyUtils::~ZDRegKeyUtils() { Close(); }

bool ZDRegKeyUtils::Flush() { return key && RegFlushKey(key) == ERROR_SUCCESS; }

// The flush result is ignored, so Close reports true even when no key was open.
bool ZDRegKeyUtils::Close() {
    if (key) {
        RegFlushKey(key);
        RegCloseKey(key);
        key = nullptr;
    }
    return true;
}

// On failure the object stays closed, because the old key is closed first and key is set only on
// success.
bool ZDRegKeyUtils::Open(HKEY parent, const wchar_t* subkey) {
    Close();
    HKEY opened = nullptr;
    if (RegOpenKeyExW(parent, subkey, 0, kAccess, &opened) != ERROR_SUCCESS)
        return false;
    key = opened;
    return true;
}

// Any failure of Open, not only a missing key, leads to the create attempt; RegCreateKeyExW also
// opens a key that already exists.
bool ZDRegKeyUtils::OpenOrCreate(HKEY parent, const wchar_t* subkey) {
    if (Open(parent, subkey))
        return true;
    HKEY created = nullptr;
    if (RegCreateKeyExW(parent, subkey, 0, nullptr, REG_OPTION_NON_VOLATILE, kAccess, nullptr, &created, nullptr) !=
        ERROR_SUCCESS)
        return false;
    key = created;
    return true;
}

bool ZDRegKeyUtils::DeleteValue(const wchar_t* name) { return key && RegDeleteValueW(key, name) == ERROR_SUCCESS; }

bool ZDRegKeyUtils::DeleteSubKey(const wchar_t* name) {
    return key && name && RegDeleteKeyW(key, name) == ERROR_SUCCESS;
}

bool ZDRegKeyUtils::RecurseDeleteKey(const wchar_t* name) {
    // An empty or NULL name would empty this key itself.
    if (!key || !name || !*name)
        return false;
    return RegDeleteTreeW(key, name) == ERROR_SUCCESS;
}

bool ZDRegKeyUtils::SetBool(const wchar_t* name, bool value) { return SetDWORD(name, value ? 1 : 0); }

bool ZDRegKeyUtils::GetBool(const wchar_t* name, bool& value) {
    DWORD number = 0;
    if (!GetDWORD(name, number))
        return false;
    value = number != 0;
    return true;
}

bool ZDRegKeyUtils::SetDWORD(const wchar_t* name, DWORD value) {
    return SetValue(name, REG_DWORD, &value, sizeof value);
}

bool ZDRegKeyUtils::GetDWORD(const wchar_t* name, DWORD& value) {
    return GetFixed(name, REG_DWORD, &value, sizeof value);
}

bool ZDRegKeyUtils::SetQWORD(const wchar_t* name, ULONGLONG value) {
    return SetValue(name, REG_QWORD, &value, sizeof value);
}

bool ZDRegKeyUtils::GetQWORD(const wchar_t* name, ULONGLONG& value) {
    return GetFixed(name, REG_QWORD, &value, sizeof value);
}

bool ZDRegKeyUtils::SetString(const wchar_t* name, const std::wstring& text) {
    // The byte count includes the terminating null: for L"ab" that is (2 + 1) * 2 = 6 bytes.
    return SetValue(name, REG_SZ, text.c_str(), (DWORD)((text.size() + 1) * sizeof(wchar_t)));
}

bool ZDRegKeyUtils::GetWideString(const wchar_t* name, std::wstring& text) {
    if (!key)
        return false;
    // The value may change between the size query and the read: ask again.
    for (int attempt = 0; attempt < 4; attempt++) {
        DWORD type = 0, size = 0;
        if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS)
            return false;
        // This check comes before allocating: an odd size cannot hold whole UTF-16 units, and zero
        // bytes cannot hold a terminator.
        if ((type != REG_SZ && type != REG_EXPAND_SZ) || size == 0 || size % sizeof(wchar_t) != 0)
            return false;
        std::vector<wchar_t> units(size / sizeof(wchar_t));
        DWORD read = size;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, (BYTE*)units.data(), &read);
        // The value grew after the size query, so the loop queries again with the new size, for up
        // to four attempts in all.
        if (status == ERROR_MORE_DATA)
            continue;
        if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ) || read != size)
            return false;
        // A value stored without its own terminator is refused; no terminator is appended.
        if (units.back() != L'\0')
            return false;
        // Drops the final terminator, so a 6-byte value of 3 units gives 2 characters.
        text.assign(units.data(), units.size() - 1);
        // A terminator inside the data ends the text, as for any C string.
        text.resize(wcslen(text.c_str()));
        return true;
    }
    // Reached only when the value kept growing on all four attempts.
    return false;
}

bool ZDRegKeyUtils::GetString(const wchar_t* name, std::string& text) {
    std::wstring wide;
    if (!GetWideString(name, wide))
        return false;
    text = WideToAnsi(wide.c_str());
    return true;
}

bool ZDRegKeyUtils::SetGUID(const wchar_t* name, const GUID& value) {
    wchar_t text[64] = {};
    if (!StringFromGUID2(value, text, 64))
        return false;
    return SetString(name, text);
}

bool ZDRegKeyUtils::GetGUID(const wchar_t* name, GUID& value) {
    // Cleared first so that every failure leaves a zero GUID.
    value = GUID();
    std::wstring text;
    // Only the braced form gets through; without the brace check, CLSIDFromString would also try
    // the text as a ProgID.
    if (!GetWideString(name, text) || text.empty() || text[0] != L'{')
        return false;
    GUID parsed;
    if (FAILED(CLSIDFromString(text.c_str(), &parsed)))
        return false;
    value = parsed;
    return true;
}

bool ZDRegKeyUtils::SetBinary(const wchar_t* name, const void* bytes, DWORD length) {
    if (!bytes && length)
        return false;
    return SetValue(name, REG_BINARY, bytes, length);
}

bool ZDRegKeyUtils::GetBinary(const wchar_t* name, void* buffer, DWORD& length) {
    if (!key)
        return false;
    DWORD type = 0, size = 0;
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS || type != REG_BINARY) {
        return false;
    }
    // This is the size probe. With a 16-byte buffer and a 40-byte value, length becomes 40 and the
    // call returns false, so the caller can allocate and call again. A null buffer with a
    // non-empty value does the same.
    if (size > length || (!buffer && size)) {
        length = size;
        return false;
    }
    DWORD read = length;
    LSTATUS status = RegQueryValueExW(key, name, nullptr, &type, (BYTE*)buffer, &read);
    length = read;
    return status == ERROR_SUCCESS && type == REG_BINARY;
}

bool ZDRegKeyUtils::SetValue(const wchar_t* name, DWORD type, const void* bytes, DWORD length) {
    return key && RegSetValueExW(key, name, 0, type, (const BYTE*)bytes, length) == ERROR_SUCCESS;
}

// Reads into a scratch buffer of exactly the expected size, so a larger stored value fails to fit.
// The caller's variable is written only after both the type and the size match.
bool ZDRegKeyUtils::GetFixed(const wchar_t* name, DWORD type, void* bytes, DWORD length) {
    if (!key)
        return false;
    DWORD actualType = 0, size = length;
    std::vector<BYTE> read(length);
    if (RegQueryValueExW(key, name, nullptr, &actualType, read.data(), &size) != ERROR_SUCCESS)
        return false;
    if (actualType != type || size != length)
        return false;
    memcpy(bytes, read.data(), length);
    return true;
}
