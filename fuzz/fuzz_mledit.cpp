// The editor's File Open of a material list: the document reads the file, and a list it
// takes is listed, exported as text, saved over the file and read again, as a user's
// open, edit and save would; the list read again must be the list that was saved.
#include "fuzz_harness.h"

#include "classio.h"
#include "mledit.h"
#include "vx_init.h"

namespace
{

void listMaterials(MaterialListEdit& doc)
{
    for (int d = 0; d < doc.getDetailCount(); ++d)
    {
        doc.setDetailLevel(d);
        for (int i = 0; i < doc.getCount(); ++i)
        {
            std::printf("%s\n", doc.describeMaterial(i));
            if (doc.setCurrent(i))
            {
                WORD r = 0;
                WORD g = 0;
                WORD b = 0;
                const char* name = doc.getTextureName();
                std::printf("%d %d %d %d %d %s\n", doc.getType(), doc.getLighting(),
                            doc.getPaletteIndex(), doc.getTextureFlags(), doc.getRGB(&r, &g, &b),
                            name ? name : "");
            }
        }
    }
    doc.setDetailLevel(0);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::startUp();
    static const bool registered = (VXRegisterClasses(), true);
    (void)registered;
    const std::string path = fuzz::writeInput("input.zml", data, size);
    try
    {
        MaterialListEdit doc;
        doc.setFileName("input.zml", path.c_str());
        if (!doc.fReadMaterialList())
        {
            if (doc.isValid())
                fuzz::fail("a failed first read left a list in the document");
            return 0;
        }
        const int count = doc.getCount();
        const int details = doc.getDetailCount();
        listMaterials(doc);
        (void)doc.fSaveAsText(fuzz::fileIn("input.txt").c_str());
        if (!doc.fSaveMaterialList())
            fuzz::fail("a list that was read could not be saved");
        const std::string saved = fuzz::readFile(path);

        MaterialListEdit again;
        again.setFileName("input.zml", path.c_str());
        if (!again.fReadMaterialList())
            fuzz::fail("a saved list could not be read again");
        if (again.getCount() != count || again.getDetailCount() != details)
            fuzz::fail("a saved list came back with other counts");
        listMaterials(again);
        if (!again.fSaveMaterialList() || fuzz::readFile(path) != saved)
            fuzz::fail("a saved list saved again gave other bytes");
    }
    catch (const AssertException& e)
    {
        fuzz::reportFatal(e, data, size);
    }
    return 0;
}
