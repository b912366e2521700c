#include "common/HeldFolder.h"

#include <windows.h>

#include <functional>
#include <vector>

#include "common/FileKey.h"

namespace {

// Listing and reading a folder's own information, sharing everything.
constexpr DWORD kFolderAccess = FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

HANDLE OpenFolder(const std::wstring& path) {
    return CreateFileW(path.c_str(), kFolderAccess, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                       nullptr);
}

// Whether the folder at path is the one with that key.
bool IsFolder(const std::wstring& path, const FileKey& key) {
    ScopedHandle there(OpenFolder(path));
    FileKey found;
    return there && KeyOf(there.Get(), &found) && found == key;
}

// Calls visit with each entry's name and number, in the folder's listing,
// until it gives true; whether one did.
bool FindEntry(HANDLE folder, const std::function<bool(const std::wstring&, ULONGLONG)>& visit) {
    std::vector<ULONGLONG> buffer(8192);
    FILE_INFO_BY_HANDLE_CLASS what = FileIdBothDirectoryRestartInfo;
    while (GetFileInformationByHandleEx(folder, what, buffer.data(), DWORD(buffer.size() * sizeof(ULONGLONG)))) {
        what = FileIdBothDirectoryInfo;
        const BYTE* at = reinterpret_cast<const BYTE*>(buffer.data());
        for (;;) {
            const FILE_ID_BOTH_DIR_INFO* entry = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(at);
            if (visit(std::wstring(entry->FileName, entry->FileNameLength / sizeof(WCHAR)),
                      ULONGLONG(entry->FileId.QuadPart)))
                return true;
            if (!entry->NextEntryOffset)
                break;
            at += entry->NextEntryOffset;
        }
    }
    return false;
}

}  // namespace

void HeldFolder::HoldFolderOf(const std::wstring& path) {
    size_t slash = path.find_last_of(L'\\');
    path_ = slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
    // A drive's root does not move.
    if (!path_.empty() && path_.back() == L':')
        path_.clear();
    folder_.Reset(path_.empty() ? nullptr : OpenFolder(path_));
}

void HeldFolder::Release() {
    folder_.Reset();
    path_.clear();
}

std::wstring HeldFolder::Now(const std::wstring& path) const {
    if (!folder_ || path.size() <= path_.size() || path.compare(0, path_.size(), path_) != 0 ||
        path[path_.size()] != L'\\')
        return path;
    std::wstring folder = FolderNow();
    return folder.empty() ? path : folder + path.substr(path_.size());
}

std::wstring HeldFolder::FolderNow() const {
    FileKey key;
    if (!KeyOf(folder_.Get(), &key))
        return std::wstring();
    if (IsFolder(path_, key))
        return path_;
    // Windows names a handle's file where it is now.
    std::vector<wchar_t> name(32768);
    DWORD n = GetFinalPathNameByHandleW(folder_.Get(), name.data(), DWORD(name.size()), FILE_NAME_NORMALIZED);
    if (n > 0 && n < name.size() && IsFolder(std::wstring(name.data(), n), key))
        return std::wstring(name.data(), n);
    // Wine keeps the name a handle was opened with.
    return FolderFromItsParents();
}

std::wstring HeldFolder::FolderFromItsParents() const {
    wchar_t root[MAX_PATH];
    FileKey rootKey, key;
    ScopedHandle rootFolder(GetVolumePathNameW(path_.c_str(), root, MAX_PATH) ? OpenFolder(root) : nullptr);
    if (!rootFolder || !KeyOf(rootFolder.Get(), &rootKey) || !KeyOf(folder_.Get(), &key))
        return std::wstring();
    // Each folder's ".." entry gives its parent's number, by which the parent
    // is opened; the parent's listing gives the folder's name. (Wine tells
    // nothing more of a folder opened by its number.)
    std::wstring below;
    ScopedHandle parent;
    HANDLE current = folder_.Get();
    // The walk stays on the folder's volume (whose number Wine does not
    // always give): the root is told by its number alone.
    for (int depth = 0; depth < 256; depth++) {
        if (key.index == rootKey.index)
            return std::wstring(root) + (below.empty() ? std::wstring() : below.substr(1));
        ULONGLONG parentIndex = 0;
        if (!FindEntry(current, [&](const std::wstring& entry, ULONGLONG index) {
                parentIndex = index;
                return entry == L"..";
            }))
            break;
        FILE_ID_DESCRIPTOR id = {};
        id.dwSize = sizeof id;
        id.Type = FileIdType;
        id.FileId.QuadPart = LONGLONG(parentIndex);
        parent.Reset(OpenFileById(current, &id, kFolderAccess, kShareAll, nullptr, FILE_FLAG_BACKUP_SEMANTICS));
        std::wstring name;
        if (!parent || !FindEntry(parent.Get(), [&](const std::wstring& entry, ULONGLONG index) {
                name = entry;
                return index == key.index && entry != L"." && entry != L"..";
            }))
            break;
        below = L"\\" + name + below;
        key.index = parentIndex;
        current = parent.Get();
    }
    return std::wstring();
}
