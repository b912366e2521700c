/*
 * Runs the common open-file dialog and the shell folder browser. Each keeps its settings in the
 * API structure it fills in its constructor, and DoModal returns IDOK or IDCANCEL.
 */
#include "winui/FileDialogs.h"

#include <cwchar>

COpenFileDialog::COpenFileDialog(LPCWSTR defaultExt, LPCWSTR fileName, DWORD flags, LPCWSTR filter, HWND parent)
    : m_ofn(), m_szFileName(), m_szFileTitle(), m_parent(parent) {
    // The buffer is zeroed by the member initializer, so copying at most MAX_PATH - 1 characters
    // always leaves a terminator.
    if (fileName)
        wcsncpy(m_szFileName, fileName, MAX_PATH - 1);
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    m_ofn.lpstrDefExt = defaultExt;
    m_ofn.Flags = flags | OFN_EXPLORER | OFN_ENABLESIZING;
    m_ofn.lpstrFilter = filter;
}

INT_PTR COpenFileDialog::DoModal(HWND owner) {
    // A null owner falls back to the parent given at construction.
    m_ofn.hwndOwner = owner ? owner : m_parent;
    return ::GetOpenFileNameW(&m_ofn) ? IDOK : IDCANCEL;
}

CFolderDialog::CFolderDialog(HWND parent, LPCWSTR title, UINT flags)
    : m_bi(), m_parent(parent), m_title(title ? title : L""), m_displayName() {
    m_bi.pszDisplayName = m_displayName;
    m_bi.ulFlags = flags;
    m_bi.lpfn = BrowseCallback;
}

void CFolderDialog::SetInitialFolder(LPCWSTR path, bool expand) {
    m_initialFolder = path ? path : L"";
    m_expand = expand;
}

int CALLBACK CFolderDialog::BrowseCallback(HWND hWnd, UINT uMsg, LPARAM lParam, LPARAM data) {
    auto* self = reinterpret_cast<CFolderDialog*>(data);
    // data is the lParam that DoModal set to this object. On BFFM_INITIALIZED the initial folder
    // is selected, and expanded if requested; on a selection change, the path is shown as status
    // text when BIF_STATUSTEXT is set.
    if (uMsg == BFFM_INITIALIZED && !self->m_initialFolder.empty()) {
        LPARAM path = reinterpret_cast<LPARAM>(self->m_initialFolder.c_str());
        ::SendMessageW(hWnd, BFFM_SETSELECTIONW, TRUE, path);
        if (self->m_expand)
            ::SendMessageW(hWnd, BFFM_SETEXPANDED, TRUE, path);
    } else if (uMsg == BFFM_SELCHANGED && (self->m_bi.ulFlags & BIF_STATUSTEXT)) {
        wchar_t path[MAX_PATH] = {};
        if (::SHGetPathFromIDListW(reinterpret_cast<PCIDLIST_ABSOLUTE>(lParam), path))
            ::SendMessageW(hWnd, BFFM_SETSTATUSTEXTW, 0, reinterpret_cast<LPARAM>(path));
    }
    return 0;
}

INT_PTR CFolderDialog::DoModal(HWND owner) {
    // Cleared first, so a cancelled or failed run leaves an empty path.
    m_folderPath.clear();
    m_bi.hwndOwner = owner ? owner : m_parent;
    m_bi.lpszTitle = m_title.empty() ? nullptr : m_title.c_str();
    m_bi.lParam = reinterpret_cast<LPARAM>(this);
    PIDLIST_ABSOLUTE chosen = ::SHBrowseForFolderW(&m_bi);
    if (chosen == nullptr)
        return IDCANCEL;
    wchar_t path[MAX_PATH] = {};
    BOOL ok = ::SHGetPathFromIDListW(chosen, path);
    ::CoTaskMemFree(chosen);
    if (!ok)
        return IDCANCEL;
    m_folderPath = path;
    return IDOK;
}
