/*
 * Tests CUserDefault and ZDRegKeyUtils against the real registry. Each test starts from
 * FreshKeyTest's setup and opens the UserDefault key with the store under test. The tests then
 * compare what the class reads and writes with raw values handled by the registrytest helpers.
 * They pin down the type checks (a DWORD is no string, a string is no data), how a string must be
 * sized and terminated, that a null name changes nothing, and how GetData sizes its buffer.
 */
#include "services/CUserDefault.h"

#include <gtest/gtest.h>
#include <string.h>

#include <memory>
#include <string>

#include "core/ZDBaseBuffer.h"
#include "services/ZDRegKeyUtils.h"
#include "services/tests/RegistryTestKey.h"

using namespace registrytest;

namespace {

class UserDefaultTest : public FreshKeyTest {
protected:
    void SetUp() override {
        FreshKeyTest::SetUp();
        ASSERT_TRUE(store.OpenUserDefault());
    }

    CUserDefault store;
};

// The length comes from the buffer, so zero bytes inside the value are kept in the comparison.
std::string Bytes(const ZDBaseBuffer* buffer) {
    return std::string((const char*)buffer->GetBytes(), buffer->GetLength());
}

}  // namespace

TEST_F(UserDefaultTest, OpenCreatesTheKeys) {
    EXPECT_TRUE(KeyExists(kUserDefaultKey));

    // The key is deleted first, so the Open below shows that opening creates it.
    DeleteKey(L"Software\\Lumovane\\Converter");
    CUserDefault converter;
    EXPECT_TRUE(converter.Open(USER_DEFAULT_KEY_CONVERTER));
    EXPECT_TRUE(KeyExists(L"Software\\Lumovane\\Converter"));
    converter.SetInteger("Probe", 3);
    EXPECT_FALSE(ValueExists(L"Probe"));  // not in UserDefault
    CUserDefault product;
    EXPECT_TRUE(product.Open(7));
    EXPECT_FALSE(product.HasInteger("Probe"));
    EXPECT_TRUE(product.RemoveSubKey("Converter"));
    EXPECT_FALSE(KeyExists(L"Software\\Lumovane\\Converter"));

    // A store that was never opened ignores setters and gives empty results to getters.
    CUserDefault closed;
    closed.SetInteger("Probe", 1);
    EXPECT_FALSE(closed.HasInteger("Probe"));
    EXPECT_EQ("", closed.GetString("Probe"));
}

TEST_F(UserDefaultTest, TypedValuesRoundTrip) {
    store.SetBool("Flag", true);
    store.SetInteger("Number", -5);
    store.SetInt64("Big", 0x123456789ALL);
    store.SetString("Text", "hello");
    const GUID guid = {0x12345678, 0x9abc, 0xdef0, {1, 2, 3, 4, 5, 6, 7, 8}};
    store.SetGUID("Id", guid);

    // Another object sees every change at once.
    CUserDefault other;
    ASSERT_TRUE(other.OpenUserDefault());
    EXPECT_TRUE(other.GetBool("Flag"));
    // SetBool stores the DWORD 1.
    EXPECT_EQ(1, StoredNumber(L"Flag"));
    EXPECT_EQ(-5, other.GetInteger("Number"));
    EXPECT_EQ(0x123456789ALL, other.GetInt64("Big"));
    EXPECT_EQ("hello", other.GetString("Text"));
    EXPECT_TRUE(IsEqualGUID(guid, other.GetGUID("Id")));
    // A GUID is stored as braced upper-case text.
    EXPECT_EQ(L"{12345678-9ABC-DEF0-0102-030405060708}", StoredText(L"Id"));

    // Wrong types give the defaults.
    EXPECT_EQ(0, other.GetInt64("Number"));
    EXPECT_EQ(0, other.GetInteger("Big"));
    EXPECT_FALSE(other.GetBool("Text"));
    store.SetString("NotBraced", "12345678-9ABC-DEF0-0102-030405060708");
    // Unbraced text does not parse and gives the value-initialised GUID.
    EXPECT_TRUE(IsEqualGUID(GUID(), other.GetGUID("NotBraced")));

    EXPECT_TRUE(store.RemoveValue("Text"));
    EXPECT_FALSE(other.HasString("Text"));
    // A second removal finds nothing and returns false.
    EXPECT_FALSE(store.RemoveValue("Text"));
}

TEST_F(UserDefaultTest, WideStringsReadAsStored) {
    // "Réunion 録画": the narrow read has '?' where the code page lacks a character.
    const std::wstring text = L"R\u00e9union \u9332\u753b";
    // The byte count includes the terminator: (10 + 1) × 2 = 22 bytes.
    SetRaw(L"Folder", REG_SZ, text.c_str(), DWORD((text.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(text, store.GetWideString("Folder"));
    // This expects a code page that holds é as 0xE9 but has neither of the last two characters.
    EXPECT_EQ("R\xe9union ??", store.GetString("Folder"));
    store.SetInteger("Number", 7);
    EXPECT_EQ(L"", store.GetWideString("Number"));
    EXPECT_EQ(L"", store.GetWideString("Missing"));
    // A null name gives an empty text rather than failing.
    EXPECT_EQ(L"", store.GetWideString(nullptr));
}

TEST_F(UserDefaultTest, DwordIsNoStringAndEmptyStringIsPresent) {
    store.SetInteger("Number", 7);
    EXPECT_EQ("", store.GetString("Number"));
    // HasString and HasInteger each check the value's type, not only its presence.
    EXPECT_FALSE(store.HasString("Number"));
    EXPECT_TRUE(store.HasInteger("Number"));

    store.SetString("Empty", "");
    EXPECT_TRUE(store.HasString("Empty"));
    EXPECT_EQ("", store.GetString("Empty"));
    EXPECT_FALSE(store.HasInteger("Empty"));
    EXPECT_FALSE(store.HasString("Missing"));
}

TEST_F(UserDefaultTest, NullNameTouchesNothing) {
    store.SetString(nullptr, "x");
    store.SetInteger(nullptr, 1);
    store.SetBool(nullptr, true);
    store.SetInt64(nullptr, 1);
    store.SetGUID(nullptr, GUID());
    store.SetData(nullptr, "ab", 2);
    EXPECT_EQ(0u, ValueCount());

    // An empty name addresses the key's unnamed value; only a null name is refused.
    store.SetString("", "default value");
    EXPECT_FALSE(store.HasString(nullptr));
    EXPECT_FALSE(store.HasInteger(nullptr));
    EXPECT_EQ("", store.GetString(nullptr));
    EXPECT_EQ(0, store.GetInteger(nullptr));
    EXPECT_FALSE(store.RemoveValue(nullptr));
    ZDBaseBuffer* buffer = nullptr;
    EXPECT_FALSE(store.GetData(nullptr, &buffer));
    // Whatever GetData left in the buffer is freed; deleting null does nothing.
    delete buffer;
    EXPECT_EQ(L"default value", StoredText(L""));
}

TEST_F(UserDefaultTest, GetDataReadsWholeValuesOnly) {
    // A missing value: false, and the new buffer is the caller's.
    ZDBaseBuffer* buffer = nullptr;
    EXPECT_FALSE(store.GetData("Blob", &buffer));
    ASSERT_NE(nullptr, buffer);
    // Even for a missing value, GetData hands back a buffer of 4096 bytes.
    EXPECT_EQ(4096u, buffer->GetLength());
    EXPECT_FALSE(store.GetData("Blob", nullptr));

    // Longer than the default buffer: read whole.
    std::string big(10000, '\0');
    // The pattern i × 7 + 3 includes zero bytes and makes any truncated or shifted bytes show.
    for (size_t i = 0; i < big.size(); i++)
        big[i] = (char)(i * 7 + 3);
    store.SetData("Blob", big.data(), (unsigned int)big.size());
    EXPECT_TRUE(store.GetData("Blob", &buffer));
    EXPECT_EQ(big, Bytes(buffer));

    // Shorter than the buffer: the buffer ends with the value.
    store.SetData("Blob", "abc", 3);
    EXPECT_TRUE(store.GetData("Blob", &buffer));
    EXPECT_EQ("abc", Bytes(buffer));
    // A zero-length binary value still exists: GetData gives true and length 0.
    store.SetData("Empty", "", 0);
    EXPECT_TRUE(store.GetData("Empty", &buffer));
    EXPECT_EQ(0u, buffer->GetLength());
    delete buffer;

    // A string value is no data.
    store.SetString("Text", "abc");
    ZDBaseBuffer* other = nullptr;
    EXPECT_FALSE(store.GetData("Text", &other));
    delete other;
}

TEST_F(UserDefaultTest, StringsMustBeWholeAndTerminated) {
    struct Case {
        const char* name;
        DWORD type;
        const void* bytes;
        DWORD length;
        bool accepted;
        std::string text;
    };
    const wchar_t abc[] = L"abc";
    const wchar_t withInnerZero[] = L"ab\0cd";
    // The registry adds a terminator that the count missed when one follows in
    // memory; none follows here.
    const wchar_t abcd[] = L"abcd";
    // Byte lengths: "abc" is 6 bytes plus a 2-byte terminator, so 8; "%TEMP%" is 14 and is read
    // without expansion; 7 is no whole number of wide characters; 6 leaves out the terminator; 0
    // bytes is rejected; 12 bytes of "ab\0cd" read only as far as the first zero.
    const Case cases[] = {
        {"Whole", REG_SZ, abc, 8, true, "abc"},    {"Expand", REG_EXPAND_SZ, L"%TEMP%", 14, true, "%TEMP%"},
        {"OddLength", REG_SZ, abcd, 7, false, ""}, {"NoTerminator", REG_SZ, abcd, 6, false, ""},
        {"ZeroBytes", REG_SZ, abc, 0, false, ""},  {"InnerZero", REG_SZ, withInnerZero, 12, true, "ab"},
        {"Binary", REG_BINARY, abc, 8, false, ""},
    };
    for (const Case& c : cases) {
        std::string name = c.name;
        // Each name is widened character by character, which works for these ASCII names.
        SetRaw(std::wstring(name.begin(), name.end()).c_str(), c.type, c.bytes, c.length);
        EXPECT_EQ(c.accepted, store.HasString(c.name)) << name;
        EXPECT_EQ(c.text, store.GetString(c.name)) << name;
    }

    // A long text is read whole.
    std::wstring longText(100000, L'q');
    // 100000 characters plus the terminator make 200002 bytes.
    SetRaw(L"Long", REG_SZ, longText.c_str(), (DWORD)((longText.size() + 1) * sizeof(wchar_t)));
    EXPECT_EQ(std::string(100000, 'q'), store.GetString("Long"));

    // A character outside the system code page becomes its substitute.
    SetRaw(L"Foreign", REG_SZ, L"a\x4e2d", 6);
    EXPECT_EQ("a?", store.GetString("Foreign"));
}

TEST_F(UserDefaultTest, KeyUtilsBinarySizeAndDeletes) {
    ZDRegKeyUtils key;
    // An unopened key makes Flush and GetBinary fail.
    EXPECT_FALSE(key.Flush());
    DWORD length = 4;
    EXPECT_FALSE(key.GetBinary(L"Blob", nullptr, length));
    ASSERT_TRUE(key.OpenOrCreate(HKEY_CURRENT_USER, kUserDefaultKey));
    ASSERT_TRUE(key.SetBinary(L"Blob", "0123456789", 10));
    char small[4];
    length = sizeof small;
    // A buffer that is too small gives false and sets length to the 10 bytes needed.
    EXPECT_FALSE(key.GetBinary(L"Blob", small, length));
    EXPECT_EQ(10u, length);
    char whole[16] = {};
    length = sizeof whole;
    EXPECT_TRUE(key.GetBinary(L"Blob", whole, length));
    EXPECT_EQ(10u, length);
    EXPECT_EQ(0, memcmp(whole, "0123456789", 10));

    ZDRegKeyUtils child;
    ASSERT_TRUE(child.OpenOrCreate(HKEY_CURRENT_USER, L"Software\\Lumovane\\UserDefault\\A\\B"));
    child.Close();
    // DeleteSubKey refuses a key that has subkeys, and an empty name is refused; RecurseDeleteKey
    // on A removes A and B, while the value Blob stays.
    EXPECT_FALSE(key.DeleteSubKey(L"A"));  // has a subkey
    EXPECT_FALSE(key.RecurseDeleteKey(L""));
    EXPECT_TRUE(key.RecurseDeleteKey(L"A"));
    EXPECT_FALSE(KeyExists(L"Software\\Lumovane\\UserDefault\\A"));
    EXPECT_TRUE(ValueExists(L"Blob"));
}
