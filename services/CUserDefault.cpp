/*
 * Reads and writes named values under one registry key in HKEY_CURRENT_USER, held in the single
 * ZDRegKeyUtils member. Open must pick and open the key before any access works. Every getter
 * passes through ForReading, which refuses a NULL name or a closed key and flushes first. Each
 * value name is converted from the system code page to UTF-16 on every call. Setters flush only
 * after a successful write, while removals flush whatever the result.
 */
#include "services/CUserDefault.h"

#include "core/TextConvert.h"
#include "core/ZDBaseBuffer.h"

namespace {

const char kProductKey[] = "Software\\Lumovane";
// Size of the buffer GetData creates for an empty slot; larger values make it grow inside the read
// loop.
const unsigned int kFirstDataLength = 4096;

std::string KeyPath(int type) {
    std::string path = kProductKey;
    if (type == USER_DEFAULT_KEY_CONVERTER)
        path += std::string("\\") + "Converter";
    else if (type == USER_DEFAULT_KEY_USERDEFAULT)
        path += std::string("\\") + "UserDefault";
    return path;
}

// Nothing is cached, so each accessor pays for this conversion on every call.
std::wstring Name(const char* name) { return AnsiToWide(name); }

}  // namespace

CUserDefault::~CUserDefault() { key.Close(); }

bool CUserDefault::Open(int type) {
    // An existing key is tried first. OpenOrCreate runs only when that fails, and its own result
    // is ignored because IsOpen decides the answer.
    std::wstring path = AnsiToWide(KeyPath(type).c_str());
    if (!key.Open(HKEY_CURRENT_USER, path.c_str()))
        key.OpenOrCreate(HKEY_CURRENT_USER, path.c_str());
    return key.IsOpen();
}

ZDRegKeyUtils* CUserDefault::ForReading(const char* name) {
    // The name is only checked for NULL here; each caller converts and passes it itself.
    if (!name || !key.IsOpen())
        return nullptr;
    key.Flush();
    return &key;
}

bool CUserDefault::HasInteger(const char* name) {
    DWORD value = 0;
    ZDRegKeyUtils* reader = ForReading(name);
    // The value that was read is thrown away; only whether the read succeeded counts.
    return reader && reader->GetDWORD(Name(name).c_str(), value);
}

bool CUserDefault::HasString(const char* name) {
    std::wstring text;
    ZDRegKeyUtils* reader = ForReading(name);
    return reader && reader->GetWideString(Name(name).c_str(), text);
}

bool CUserDefault::GetBool(const char* name) {
    bool value = false;
    ZDRegKeyUtils* reader = ForReading(name);
    // False both for a missing value and for a stored false.
    return reader && reader->GetBool(Name(name).c_str(), value) && value;
}

void CUserDefault::SetBool(const char* name, bool value) {
    if (name && key.SetBool(Name(name).c_str(), value))
        key.Flush();
}

int CUserDefault::GetInteger(const char* name) {
    DWORD value = 0;
    ZDRegKeyUtils* reader = ForReading(name);
    // A missing value also gives 0, so only HasInteger can tell it apart from a stored 0.
    if (!reader || !reader->GetDWORD(Name(name).c_str(), value))
        return 0;
    // A DWORD above 2147483647 comes back negative, matching the cast in SetInteger, so a round
    // trip keeps the number.
    return (int)value;
}

void CUserDefault::SetInteger(const char* name, int value) {
    if (name && key.SetDWORD(Name(name).c_str(), (DWORD)value))
        key.Flush();
}

long long CUserDefault::GetInt64(const char* name) {
    ULONGLONG value = 0;
    ZDRegKeyUtils* reader = ForReading(name);
    if (!reader || !reader->GetQWORD(Name(name).c_str(), value))
        return 0;
    // Likewise, a QWORD above 2^63 - 1 comes back negative, which mirrors the cast in SetInt64.
    return (long long)value;
}

void CUserDefault::SetInt64(const char* name, long long value) {
    if (name && key.SetQWORD(Name(name).c_str(), (ULONGLONG)value))
        key.Flush();
}

GUID CUserDefault::GetGUID(const char* name) {
    GUID value = GUID();
    ZDRegKeyUtils* reader = ForReading(name);
    // The result of GetGUID is ignored, so a missing value returns the value-initialised GUID
    // declared above.
    if (reader)
        reader->GetGUID(Name(name).c_str(), value);
    return value;
}

void CUserDefault::SetGUID(const char* name, const GUID& value) {
    if (name && key.SetGUID(Name(name).c_str(), value))
        key.Flush();
}

std::string CUserDefault::GetString(const char* name) { return WideToAnsi(GetWideString(name).c_str()); }

std::wstring CUserDefault::GetWideString(const char* name) {
    std::wstring text;
    ZDRegKeyUtils* reader = ForReading(name);
    if (!reader || !reader->GetWideString(Name(name).c_str(), text))
        return std::wstring();
    return text;
}

void CUserDefault::SetString(const char* name, const std::string& text) {
    if (name && key.SetString(Name(name).c_str(), AnsiToWide(text.c_str())))
        key.Flush();
}

bool CUserDefault::GetData(const char* name, ZDBaseBuffer** buffer) {
    if (!buffer)
        return false;
    // The new buffer goes into the slot before any other check, so it stays with the caller even
    // when the read then fails.
    if (!*buffer)
        *buffer = ZDBaseBuffer::Create(kFirstDataLength);
    ZDRegKeyUtils* reader = ForReading(name);
    if (!reader)
        return false;
    std::wstring wideName = Name(name);
    ZDBaseBuffer* data = *buffer;
    // A value longer than the buffer: grow to the size the registry reports and
    // read again (the value may change in between).
    for (int attempt = 0; attempt < 4; attempt++) {
        // With the 4096-byte first buffer and a 6000-byte value, the first GetBinary fails and
        // sets length to 6000. Since 6000 > 4096, the buffer grows to 6000, and the next pass
        // reads the value and keeps 6000.
        DWORD length = data->GetLength();
        void* bytes = length ? data->GetMutableBytes() : nullptr;
        if (length && !bytes)
            return false;
        if (reader->GetBinary(wideName.c_str(), bytes, length))
            return data->SetLength(length);
        // A reported size no larger than the buffer means growing cannot help, so the loop gives
        // up. Sizes above kMaxLength are refused.
        if (length <= data->GetLength() || length > ZDBaseBuffer::kMaxLength)
            return false;
        // The length is checked again in case SetLength did not reach the requested size.
        if (!data->SetLength(length) || data->GetLength() != length)
            return false;
    }
    // Reached only after four passes in which the value kept outgrowing the buffer.
    return false;
}

void CUserDefault::SetData(const char* name, const void* bytes, unsigned int length) {
    if (name && key.SetBinary(Name(name).c_str(), bytes, length))
        key.Flush();
}

bool CUserDefault::RemoveValue(const char* name) {
    if (!name)
        return false;
    bool removed = key.DeleteValue(Name(name).c_str());
    // Unlike the setters, this flushes even when nothing was deleted.
    key.Flush();
    return removed;
}

bool CUserDefault::RemoveSubKey(const char* name) {
    if (!name)
        return false;
    bool removed = key.DeleteSubKey(Name(name).c_str());
    key.Flush();
    return removed;
}
