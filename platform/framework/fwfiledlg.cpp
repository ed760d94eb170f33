// The common open and save dialogs.
#include "fwfiledlg.h"

#include "fwapp.h"
#include "fwdlg.h"
#include "fwwindow.h"
#include "winpath.h"

#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace
{

// Strips spaces only, not tabs, from both ends, so " *.PAL " gives "*.PAL". Empty or all-space
// input gives an empty string.
std::string trimmed(const std::string& s)
{
    const size_t first = s.find_first_not_of(' ');
    if (first == std::string::npos)
        return std::string();
    return s.substr(first, s.find_last_not_of(' ') - first + 1);
}

// The error_code overload keeps a failure from throwing and turns it into an empty folder.
std::string currentFolder()
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::current_path(error);
    return error ? std::string() : folder.string();
}

// True only for a regular file at the path after resolvePath. Folders count as absent, and so does
// any filesystem error.
bool fileExists(const std::string& path)
{
    std::error_code error;
    return std::filesystem::is_regular_file(resolvePath(path.c_str()), error);
}

} // namespace

// Splits at every '|', then reads the fields in pairs. "Palette (*.PAL)|*.PAL; *.QPL||" gives the
// fields "Palette (*.PAL)", "*.PAL; *.QPL" and "". That makes one filter with the patterns "*.PAL"
// and "*.QPL". A null filter gives no filters.
std::vector<FwFileFilter> fwParseFilters(const char* filter)
{
    std::vector<FwFileFilter> filters;
    if (!filter)
        return filters;
    std::vector<std::string> fields;
    std::string field;
    for (const char* p = filter; *p; ++p)
    {
        if (*p == '|')
        {
            fields.push_back(field);
            field.clear();
        }
        else
            field += *p;
    }
    if (!field.empty())
        fields.push_back(field);
    for (size_t i = 0; i + 1 < fields.size(); i += 2)
    {
        if (fields[i].empty())
            break; // the closing "||"
        FwFileFilter f;
        f.description = fields[i];
        std::string pattern;
        // The appended ';' flushes the last pattern through the same branch. Empty or all-space
        // pieces such as "*.A;;" add nothing.
        for (char c : fields[i + 1] + ";")
        {
            if (c == ';')
            {
                if (!trimmed(pattern).empty())
                    f.patterns.push_back(trimmed(pattern));
                pattern.clear();
            }
            else
                pattern += c;
        }
        filters.push_back(std::move(f));
    }
    return filters;
}

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExtension, LPCTSTR fileName,
                         DWORD flags, LPCTSTR filter, CWnd* parent)
    : m_parent(parent)
{
    // Null strings become empty ones, so the request never holds a null.
    m_request.open = openFileDialog != FALSE;
    m_request.initialName = fileName ? fileName : "";
    m_request.flags = flags;
    m_request.filters = fwParseFilters(filter);
    m_request.defaultExtension = defaultExtension ? defaultExtension : "";
}

INT_PTR CFileDialog::DoModal()
{
    FwHost* host = fwGetHost();
    if (!host)
        return IDCANCEL;
    // Read once per call. Every relative answer of this call, including a retry after a refused
    // file, resolves against this folder.
    m_request.folder = currentFolder();
    for (;;)
    {
        std::string answer;
        // The owner is the parent if given, else the innermost running modal dialog, else none.
        CWnd* owner = m_parent ? m_parent : static_cast<CWnd*>(fwActiveModal());
        bool chosen;
        {
            // The scope covers only the host's dialog. It closes before the not-found box below is
            // shown.
            FwModalBoxScope modal(owner ? owner->m_hWnd : nullptr);
            chosen = host->fileDialog(m_request, answer);
        }
        if (!chosen || answer.empty())
            return IDCANCEL;
        std::filesystem::path path(answer);
        // With the folder "/w", "a.zml" becomes "/w/a.zml". lexically_normal then folds "." and
        // ".." without touching the disk.
        if (path.is_relative())
            path = std::filesystem::path(m_request.folder) / path;
        path = path.lexically_normal();
        // The extension is added before the existence check. With "zml", "notes" is checked as
        // "notes.zml", while "notes.txt" stays as it is.
        if (!m_request.defaultExtension.empty() && !path.has_extension())
            path += "." + m_request.defaultExtension;
        if ((m_request.flags & OFN_FILEMUSTEXIST) && !fileExists(path.string()))
        {
            const std::string text = path.filename().string() +
                                     "\nFile not found.\nPlease verify the correct file name was "
                                     "given.";
            MessageBoxA(owner ? owner->m_hWnd : nullptr, text.c_str(),
                        m_request.open ? "Open" : "Save As", MB_OK | MB_ICONEXCLAMATION);
            // Asks again with the same request, so the dialog opens in the same folder.
            continue;
        }
        m_path = path.string();
        if (!(m_request.flags & OFN_NOCHANGEDIR))
        {
            // The editor resolves bare names against the folder of the file just chosen.
            // A folder that vanished meanwhile leaves the current folder as it was.
            const std::string folder = path.parent_path().string();
            // The request's folder is refreshed only when chdir fails. Each later DoModal reads
            // the current folder anew at its start.
            if (!folder.empty() && chdir(folder.c_str()) != 0)
                m_request.folder = currentFolder();
        }
        return IDOK;
    }
}

CString CFileDialog::GetPathName() const
{
    return CString(m_path);
}

CString CFileDialog::GetFileName() const
{
    return CString(std::filesystem::path(m_path).filename().string());
}

CString CFileDialog::GetFileExt() const
{
    const std::string ext = std::filesystem::path(m_path).extension().string();
    // Drops the leading dot: "/w/a.zml" gives "zml", and a name without an extension gives an
    // empty string.
    return CString(ext.empty() ? ext : ext.substr(1));
}

CString CFileDialog::GetFileTitle() const
{
    // The name without its last extension: "/w/a.b.zml" gives "a.b".
    return CString(std::filesystem::path(m_path).stem().string());
}
