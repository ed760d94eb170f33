// The common open and save dialogs. The host shows the dialog (FwHost::fileDialog); the
// framework parses the filters, checks that a file to open exists, adds a default extension
// and, unless OFN_NOCHANGEDIR is given, makes the chosen file's folder the current folder.
#pragma once

#include "fwhost.h"
#include "fwstring.h"
#include "fwwnd.h"

#include <string>
#include <vector>

constexpr DWORD OFN_HIDEREADONLY = 0x0004;
constexpr DWORD OFN_NOCHANGEDIR = 0x0008;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;

// Filters in the framework's form: description and patterns ("*.QPL; *.PAL") separated by
// '|', ending with "||". An incomplete last pair is dropped.
std::vector<FwFileFilter> fwParseFilters(const char* filter);

class CFileDialog
{
public:
    CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension = nullptr, LPCTSTR fileName = nullptr,
                DWORD flags = OFN_HIDEREADONLY, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
    virtual ~CFileDialog() = default;

    // IDOK with a chosen file, IDCANCEL when the user cancels (or there is no host). A file
    // to open that does not exist (OFN_FILEMUSTEXIST) is refused with a box and the dialog
    // asks again.
    virtual INT_PTR DoModal();

    // The chosen file: full path, name with extension, extension, name without extension.
    CString GetPathName() const;
    CString GetFileName() const;
    CString GetFileExt() const;
    CString GetFileTitle() const;

    const FwFileRequest& request() const { return m_request; }

private:
    FwFileRequest m_request;
    CWnd* m_parent;
    std::string m_path;
};
