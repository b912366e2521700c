// The settings key of the tests' own wine prefix, deleted before and after
// each test, and raw access to it past the classes under test.
#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace registrytest {

const wchar_t kUserDefaultKey[] = L"Software\\Lumovane\\UserDefault";

inline void DeleteKey(const wchar_t* path) { RegDeleteTreeW(HKEY_CURRENT_USER, path); }

inline bool KeyExists(const wchar_t* path) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

// Writes a value with exactly these bytes, creating the key.
inline void SetRaw(const wchar_t* name, DWORD type, const void* bytes, DWORD length) {
    HKEY key = nullptr;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CURRENT_USER, kUserDefaultKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr,
                                             &key, nullptr));
    ASSERT_EQ(ERROR_SUCCESS, RegSetValueExW(key, name, 0, type, (const BYTE*)bytes, length));
    RegCloseKey(key);
}

// The stored value's type and bytes; false when it is missing.
inline bool GetRaw(const wchar_t* name, DWORD& type, std::string& bytes) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserDefaultKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return false;
    DWORD size = 0;
    bool found = RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) == ERROR_SUCCESS;
    if (found) {
        bytes.assign(size, '\0');
        found = RegQueryValueExW(key, name, nullptr, &type, (BYTE*)&bytes[0], &size) == ERROR_SUCCESS;
        bytes.resize(size);
    }
    RegCloseKey(key);
    return found;
}

inline bool ValueExists(const wchar_t* name) {
    DWORD type;
    std::string bytes;
    return GetRaw(name, type, bytes);
}

// The stored REG_SZ text without its terminator; "<missing>" or "<type N>" otherwise.
inline std::wstring StoredText(const wchar_t* name) {
    DWORD type = 0;
    std::string bytes;
    if (!GetRaw(name, type, bytes))
        return L"<missing>";
    if (type != REG_SZ)
        return L"<type " + std::to_wstring(type) + L">";
    std::wstring text((const wchar_t*)bytes.data(), bytes.size() / sizeof(wchar_t));
    if (!text.empty() && text.back() == L'\0')
        text.pop_back();
    return text;
}

// The stored REG_DWORD; -1 when missing or of another type.
inline long long StoredNumber(const wchar_t* name) {
    DWORD type = 0;
    std::string bytes;
    if (!GetRaw(name, type, bytes) || type != REG_DWORD || bytes.size() != sizeof(DWORD))
        return -1;
    return *(const DWORD*)bytes.data();
}

inline DWORD ValueCount() {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, kUserDefaultKey, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return 0;
    DWORD count = 0;
    RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &count, nullptr, nullptr, nullptr,
                     nullptr);
    RegCloseKey(key);
    return count;
}

// Every test starts from a deleted settings key and leaves none behind.
class FreshKeyTest : public ::testing::Test {
protected:
    void SetUp() override { DeleteKey(kUserDefaultKey); }
    void TearDown() override { DeleteKey(kUserDefaultKey); }
};

}  // namespace registrytest
