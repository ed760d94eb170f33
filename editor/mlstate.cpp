// The editor's program-wide objects, defined here in the order they must be made: exit takes
// them down in reverse, so the document deletes its lists after the application object is gone
// and the identity palette goes last. The engine's own statics (the assertion logger among them)
// are made after these, so the logger's exit summary comes first.
#include "mlstate.h"

#include "fwfiledlg.h"
#include "g_pal.h"
#include "gdi.h"
#include "quorvel.h"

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
    CFileDialog save(FALSE, nullptr, initialName, 0, MATERIAL_LIST_FILTER);
    if (save.DoModal() != IDOK)
        return;
    doc.setFileName(save.GetFileName(), save.GetPathName());
    (void)doc.fSaveMaterialList();
}
