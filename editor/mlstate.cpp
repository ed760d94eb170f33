// The editor's program-wide objects, defined here in the order they must be made: exit takes
// them down in reverse, so the document deletes its lists after the application object is gone
// and the identity palette goes last. The engine's own statics (the assertion logger among them)
// are made after these, so the logger's exit summary comes first.
#include "mlstate.h"

#include "fwfiledlg.h"
#include "g_pal.h"
#include "gdi.h"
#include "quorvel.h"

#include <string>

namespace
{

// The display keeps its objects in a static of its own. Touching it before the editor's
// objects are made makes it outlive them: at exit they still give their icon and palettes back.
[[maybe_unused]] const int sfDisplayObjectsAtStart = gdiLiveObjectCount();

} // namespace

CPalette theIdentityPalette;
std::unique_ptr<GFXPalette> theEnginePalette;
std::unique_ptr<CPalette> theApplicationPalette;
MaterialListEdit theMaterialListEdit;
CQuorvelApp theApp;

void saveMaterialListAs()
{
    MaterialListEdit& doc = theMaterialListEdit;
    if (!doc.isValid())
        return;
    const char* initialName = *doc.getFileName() ? doc.getFileName() : "*.zml";
    // A name typed without an extension gets the list's one, once.
    CFileDialog save(FALSE, "zml", initialName, 0, MATERIAL_LIST_FILTER);
    if (save.DoModal() != IDOK)
        return;
    const std::string previousName = doc.getFileName();
    const std::string previousPath = doc.getPathName();
    doc.setFileName(save.GetFileName(), save.GetPathName());
    if (!doc.fSaveMaterialList())
    {
        // Nothing was written under the new name: the list still belongs to the old one.
        showFileFailure("save", save.GetPathName(), doc.getFailure());
        doc.setFileName(previousName.c_str(), previousPath.c_str());
    }
}

void showFileFailure(const char* action, const char* file, const char* reason)
{
    const std::string text = std::string("Unable to ") + action + " " + file + "\n\n" + reason;
    AfxMessageBox(text.c_str(), MB_OK | MB_ICONEXCLAMATION);
}
