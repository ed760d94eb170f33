// The material list document: reading, saving, exporting and editing the current list.
#include "mledit.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "classio.h"
#include "filrstrm.h"
#include "filwstrm.h"
#include "g_bitmap.h"
#include "mltrace.h"
#include "vx_init.h"
#include "vx_mat.h"
#include "vx_search.h"
#include "vx_txman.h"
#include "win32.h"

// Indexed by the type order that describeMaterial and formatMaterialText use: 0 Null, 1 Palette, 2
// RGB, 3 Texture.
const char* const mlMaterialTypeNames[4] = {"Null", "Palette", "RGB", "Texture"};
const char* const mlLightingNames[3] = {"Unlit", "Flat", "Smooth"};
// Entry i names flag bit i, in the order flagList walks the bits.
const char* const mlTextureFlagNames[6] = {"Transparent", "Translucent", "Perspective",
                                           "FlipX",       "FlipY",       "Rotate"};

namespace
{

// Used only when neither the open nor the read left a system error code behind.
constexpr const char* NOT_A_LIST = "The file is not a material list, or it is damaged.";
constexpr const char* NOT_WRITTEN = "The file could not be written whole.";

// The system's reason for the last failed call, or the fallback when it gave none.
std::string systemReason(const char* fallback)
{
    // Read before anything else runs, since any later system call could overwrite the last error.
    const DWORD code = GetLastError();
    return code == NO_ERROR ? std::string(fallback) : win32ErrorText(code);
}

// Keeps the six flag bits that have names; the setters store only these bits, so flags 0x45 are
// stored as 5.
constexpr int TEXTURE_FLAG_MASK = 0x3F;
// The longest search path the shape library takes.
constexpr size_t SEARCH_PATH_MAX = 258;

// Guards every index into mlLightingNames; values outside 0 to 2 are shown as numbers or as
// corrupted.
bool isLighting(int lighting)
{
    return lighting >= 0 && lighting <= 2;
}

// What every setter starts from: a Null material with every stored field cleared.
void makeFresh(VXMaterial* m)
{
    // Every setter starts from this, so a field of an earlier type, such as an old palette index,
    // never survives into a material of another type.
    m->fType = VX_MAT_NULL;
    m->fReserved1 = 0;
    m->fLighting = 0;
    m->fReserved2 = 0;
    m->fPaletteIndex = 0;
    m->fRGB = 0;
    m->fFlags = 0;
    m->fName[0] = '\0';
}

void copyName(char (&field)[VXMaterial::NAME_SIZE], const char* name)
{
    std::snprintf(field, sizeof field, "%s", name); // cut to 19 characters, terminated
}

// The folder of a path: everything before its last separator. Paths come from the file
// dialog as full paths; a bare name lies in the current folder.
std::string folderOf(const std::string& path)
{
    // Both separators are accepted: "C:\lists\a.ml" gives "C:\lists", and "a.ml" gives ".".
    const size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return ".";
    return path.substr(0, cut);
}

// "Transparent+Perspective" for flags 5; "plain" for 0.
std::string flagList(int flags)
{
    if (flags == 0)
        return "plain";
    std::string list;
    // Only bits 0 to 5 are named, joined by '+' in bit order; bits above 5 are ignored.
    for (int bit = 0; bit < 6; ++bit)
    {
        if (flags & (1 << bit))
        {
            if (!list.empty())
                list += '+';
            list += mlTextureFlagNames[bit];
        }
    }
    return list;
}

} // namespace

// The name copy exists from construction, so getTextureName can write into it without a null
// check.
MaterialListEdit::MaterialListEdit() : m_nameCopy(std::make_unique<VXMaterial>()) {}

MaterialListEdit::~MaterialListEdit() = default;

void MaterialListEdit::reset()
{
    m_bValid = 0;
    m_bModified = 0;
    m_pmlCurr.reset();
    m_pmlOld.reset();
    m_iCurrent = 0;
    m_nCount = 0;
    m_nOldCount = 0;
    m_fileName.clear();
    m_pathName.clear();
    m_description[0] = '\0';
    m_texturePath.clear();
    m_failure.clear();
    // Recreated rather than cleared, so the document is back to its state after construction.
    m_nameCopy = std::make_unique<VXMaterial>();
}

int MaterialListEdit::setFileName(const char* name, const char* path)
{
    // Null counts as empty, so hasFileName is then 0 and the read and save calls refuse to run.
    m_fileName = name ? name : "";
    m_pathName = path ? path : "";
    return 1;
}

int MaterialListEdit::hasFileName() const
{
    return !m_fileName.empty() && !m_pathName.empty() ? 1 : 0;
}

int MaterialListEdit::setCurrent(int i)
{
    // With no materials (count 0), every index is refused.
    if (i < 0 || i >= m_nCount)
        return 0;
    m_iCurrent = i;
    return 1;
}

int MaterialListEdit::fReadMaterialList()
{
    mlTrace("MaterialListEdit::fReadMaterialList() --loading from %s\n", m_pathName.c_str());
    m_failure.clear();
    if (!hasFileName())
        return 0;

    // Cleared first so that systemReason can tell a failure the system reported from one it did
    // not report.
    SetLastError(NO_ERROR);
    FileRStream stream(m_pathName.c_str());
    if (stream.getStatus() != STREAM_OK)
    {
        m_failure = systemReason(NOT_A_LIST);
        mlTrace("--> open failed\n");
        return 0;
    }

    // The current list moves aside before the load, so a failed load can put it back; any list
    // kept as previous before this is deleted here.
    keepAsPrevious();

    // Only a material list that loaded whole is taken: anything else would put a list the
    // file does not hold in front of the user. Lists are read by their content, so a list
    // whose stored size runs past the end of the file (or whose last pad byte is missing)
    // ends the stream after loading whole; only an error of the stream itself refuses it.
    std::unique_ptr<ClassItem> item(ClassItem::loadItem(stream, CLASS_ITEM_NO_FLAGS));
    const int status = stream.getStatus();
    const bool streamInOrder = status == STREAM_OK || status == STREAM_EOS;
    // A file the system could not read says why, rather than that it holds no list.
    const DWORD readError = streamInOrder ? NO_ERROR : GetLastError();
    stream.close();
    VXMaterialList* list = nullptr;
    // The class type is checked before the static_cast below, so the cast never takes some other
    // class for a material list.
    if (item && item->classType() == VX_CLASS_MATERIAL_LIST && streamInOrder)
    {
        list = static_cast<VXMaterialList*>(item.get());
        if (!list->isLoadedWhole() || list->GetMaterialCount() < 1 || list->GetDetailCount() < 1)
            list = nullptr;
    }

    if (list == nullptr)
    {
        m_failure = readError != NO_ERROR ? win32ErrorText(readError) : NOT_A_LIST;
        mlTrace("--> couldn't load file\n");
        if (m_pmlOld)
        {
            m_pmlCurr = std::move(m_pmlOld);
            m_nCount = m_nOldCount;
            m_iCurrent = 0;
        }
        else
        {
            m_bValid = 0;
        }
        return 0;
    }

    // Ownership passes to m_pmlCurr; without release, item would delete the list when it goes out
    // of scope.
    item.release();
    m_pmlCurr.reset(list);
    // A freshly read list is always shown from its first detail level.
    m_pmlCurr->SetDetailLevel(0);
    m_bValid = 1;
    m_iCurrent = 0;
    m_bModified = 0;
    // m_texturePath is set even when it is too long for the search path; in that case the previous
    // search path stays in force.
    m_nCount = m_pmlCurr->GetMaterialCount();

    m_texturePath = folderOf(m_pathName);
    if (m_texturePath.size() <= SEARCH_PATH_MAX)
        VXSetSearchPath(m_texturePath.c_str());
    else
        mlTrace("--> folder too long for the texture search path\n");
    mlTrace("--> load was successful\n");
    return 1;
}

int MaterialListEdit::fSaveMaterialList()
{
    mlTrace("MaterialListEdit::fSaveMaterialList() -- saving to %s\n", m_pathName.c_str());
    m_failure.clear();
    if (!hasFileName() || !m_bValid)
        return 0;

    SetLastError(NO_ERROR);
    FileWStream stream(m_pathName.c_str());
    if (stream.getStatus() != STREAM_OK)
    {
        m_failure = systemReason(NOT_WRITTEN);
        mlTrace("MaterialListEdit::fSaveMaterialList() -- open failed\n");
        return 0;
    }
    m_pmlCurr->storeItem(stream, CLASS_ITEM_NO_FLAGS);
    // The status is read before close, because after close the stream reports its closed state
    // instead.
    const bool written = stream.getStatus() == STREAM_OK;
    stream.close();
    // A write or close that failed leaves a file that does not hold the list: the work is
    // still only in memory, so the document stays modified.
    if (!written || stream.getStatus() != STREAM_CLOSED)
    {
        m_failure = systemReason(NOT_WRITTEN);
        mlTrace("MaterialListEdit::fSaveMaterialList() -- write failed\n");
        return 0;
    }
    mlTrace("--> read was successful\n");
    m_bModified = 0;
    return 1;
}

int MaterialListEdit::fSaveAsText(const char* textFileName)
{
    m_failure.clear();
    if (textFileName == nullptr || !m_pmlCurr)
        return 0;
    SetLastError(NO_ERROR);
    // CREATE_ALWAYS replaces any existing file, and share mode 0 keeps other processes out while
    // it is written.
    HANDLE file = CreateFileA(textFileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
    {
        m_failure = systemReason(NOT_WRITTEN);
        return 0;
    }
    FileWStream stream(file);

    // Write results are ignored one by one; the single status check after the loop catches any
    // failed write.
    auto writeLine = [&stream](const std::string& line)
    { (void)stream.writeBytes(static_cast<int>(line.size()), line.data()); };
    writeLine("# Contents of material list \"" + m_fileName + "\"\r\n");

    // The loop moves the list through every level, and the selected material depends on the level,
    // so the level is saved here and restored afterwards.
    const int level = m_pmlCurr->GetDetailLevel();
    char text[128];
    for (int d = 0; d < m_pmlCurr->GetDetailCount(); ++d)
    {
        m_pmlCurr->SetDetailLevel(d);
        for (int i = 0; i < m_nCount; ++i)
        {
            formatMaterialText(*m_pmlCurr->GetMaterial(i), text, sizeof text);
            writeLine(std::to_string(d) + ", " + std::to_string(i) + "\t" + text + "\r\n");
        }
    }
    m_pmlCurr->SetDetailLevel(level);
    if (stream.getStatus() != STREAM_OK)
        m_failure = systemReason(NOT_WRITTEN);
    stream.close();
    CloseHandle(file);
    return 0;
}

void MaterialListEdit::keepAsPrevious()
{
    // The earlier previous list is deleted, and m_pmlCurr is left empty until the caller installs
    // a new list.
    m_nOldCount = m_nCount;
    m_pmlOld = std::move(m_pmlCurr);
}

int MaterialListEdit::createNew(int detailLevels)
{
    // Without a valid list there is nothing to keep, and the old previous list stays.
    if (m_bValid)
        keepAsPrevious();
    m_pmlCurr = std::make_unique<VXMaterialList>(1, detailLevels);
    for (int d = 0; d < detailLevels; ++d)
    {
        m_pmlCurr->SetDetailLevel(d);
        makeFresh(m_pmlCurr->GetMaterial(0));
    }
    m_pmlCurr->SetDetailLevel(0);
    m_nCount = 1;
    m_iCurrent = 0;
    m_bValid = 1;
    m_bModified = 1;
    // Clearing the names makes fSaveMaterialList refuse the new list until a name and path are
    // set.
    m_fileName.clear();
    m_pathName.clear();
    return 1;
}

// Copies every level of from into to, leaving out material skip (or none for -1); the
// slots of to that nothing is copied into are fresh Null materials.
void MaterialListEdit::copyLevels(VXMaterialList& from, VXMaterialList& to, int skip)
{
    for (int d = 0; d < to.GetDetailCount(); ++d)
    {
        from.SetDetailLevel(d);
        to.SetDetailLevel(d);
        int slot = 0;
        // Stops when either list runs out of slots. For example, 3 materials with skip 1 copy slot
        // 0 to 0 and slot 2 to 1; skip -1 matches no j.
        for (int j = 0; j < from.GetMaterialCount() && slot < to.GetMaterialCount(); ++j)
        {
            if (j != skip)
                *to.GetMaterial(slot++) = *from.GetMaterial(j);
        }
        // When appending, this fills the one new slot on each level.
        for (; slot < to.GetMaterialCount(); ++slot)
            makeFresh(to.GetMaterial(slot));
    }
}

int MaterialListEdit::appendMaterial()
{
    // Without a list nothing changes, yet the call still returns 1.
    if (!m_bValid)
        return 1;
    keepAsPrevious();
    // copyLevels leaves both lists on their last level, so the level is saved here and restored
    // below.
    const int level = m_pmlOld->GetDetailLevel();
    m_pmlCurr = std::make_unique<VXMaterialList>(m_nCount + 1, m_pmlOld->GetDetailCount());
    ++m_nCount;
    copyLevels(*m_pmlOld, *m_pmlCurr, -1);
    m_pmlOld->SetDetailLevel(level);
    m_pmlCurr->SetDetailLevel(level);
    m_iCurrent = m_nCount - 1;
    m_bValid = 1;
    m_bModified = 1;
    return 1;
}

int MaterialListEdit::deleteMaterial(int i)
{
    if (!m_bValid || i < 0 || i >= m_nCount)
        return 0;
    keepAsPrevious();
    const int level = m_pmlOld->GetDetailLevel();
    // A list never has 0 materials: deleting the only one leaves a one-material list behind.
    m_pmlCurr = std::make_unique<VXMaterialList>(m_nCount >= 2 ? m_nCount - 1 : 1,
                                                 m_pmlOld->GetDetailCount());
    --m_nCount;
    copyLevels(*m_pmlOld, *m_pmlCurr, i);
    m_pmlOld->SetDetailLevel(level);
    m_pmlCurr->SetDetailLevel(level);
    // Moving the selection back one keeps it in range whichever index was deleted: with count 3
    // and current 2, deleting 0 leaves count 2 and current 1.
    if (m_iCurrent > 0)
        --m_iCurrent;
    // Deleting the only material leaves count 0, and the document then has no valid list even
    // though a one-slot list is held.
    const int remaining = m_nCount > 0 ? 1 : 0;
    m_bValid = remaining;
    m_bModified = remaining;
    return 1;
}

VXMaterial* MaterialListEdit::selectedMaterial() const
{
    // Precondition: callers check m_bValid first; the pointer is not tested here.
    return m_pmlCurr->GetMaterial(m_iCurrent);
}

void MaterialListEdit::assignSelected(const VXMaterial& material)
{
    *selectedMaterial() = material;
}

void MaterialListEdit::setNull()
{
    if (!m_bValid)
        return;
    VXMaterial m;
    makeFresh(&m);
    assignSelected(m);
    m_bModified = 1;
}

void MaterialListEdit::setPalette(int lighting, int index)
{
    if (!m_bValid)
        return;
    VXMaterial m;
    makeFresh(&m);
    m.fType = VX_MAT_PALETTE;
    m.fLighting = lighting;
    m.fPaletteIndex = index;
    assignSelected(m);
    m_bModified = 1;
}

void MaterialListEdit::setRGB(int lighting, WORD r, WORD g, WORD b)
{
    if (!m_bValid || r > 255 || g > 255 || b > 255)
        return;
    VXMaterial m;
    makeFresh(&m);
    m.fType = VX_MAT_RGB;
    m.fLighting = lighting;
    // One byte per channel, red lowest: r 0x12, g 0x34, b 0x56 gives 0x563412. getRGB and
    // describeMaterial unpack it in the same order.
    m.fRGB = static_cast<int32_t>(r | (g << 8) | (b << 16));
    assignSelected(m);
    m_bModified = 1;
}

void MaterialListEdit::setTexture(int lighting, int flags)
{
    if (!m_bValid)
        return;
    VXMaterial m;
    makeFresh(&m);
    m.fType = VX_MAT_TEXTURE;
    m.fLighting = lighting;
    m.fFlags = flags & TEXTURE_FLAG_MASK;
    assignSelected(m);
    m_bModified = 1;
}

void MaterialListEdit::setTexture(int lighting, int flags, const char* name,
                                  const GFXBitmap& bitmap)
{
    if (!m_bValid || name == nullptr)
        return;
    VXMaterial m;
    makeFresh(&m);
    m.fType = VX_MAT_TEXTURE;
    m.fLighting = lighting;
    m.fFlags = flags & TEXTURE_FLAG_MASK;
    copyName(m.fName, name);
    // Registered under the name as cut, so a lookup by the stored fName finds this bitmap.
    VXTextureManager::registerTexture(m.fName, &bitmap);
    assignSelected(m);
    m_bModified = 1;
}

void MaterialListEdit::setTextureName(const char* name)
{
    if (!m_bValid || name == nullptr)
        return;
    VXMaterial copy;
    // Starts from the selected material, so type, lighting and flags stay as they are and only the
    // name changes.
    copy = *selectedMaterial();
    copyName(copy.fName, name);

    std::unique_ptr<GFXBitmap> bitmap = GFXBitmap::load(name, GFX_BMP_READ_PIXELS);
    // A bitmap that does not load leaves the selected material unchanged.
    if (!bitmap)
    {
        MessageBoxA(nullptr, "MaterialListEdit: Error loading bitmap file", "Quorvel", MB_OK);
        return;
    }
    VXTextureManager::registerTexture(copy.fName, bitmap.get());
    bitmap.reset();
    assignSelected(copy);
}

bool MaterialListEdit::copySelected(VXMaterial* copy) const
{
    if (!m_bValid)
        return false;
    *copy = *selectedMaterial();
    return true;
}

int MaterialListEdit::getType() const
{
    VXMaterial m;
    return copySelected(&m) ? m.fType : VX_MAT_NULL;
}

int MaterialListEdit::getLighting() const
{
    VXMaterial m;
    return copySelected(&m) ? m.fLighting : 0;
}

int MaterialListEdit::getPaletteIndex() const
{
    VXMaterial m;
    return copySelected(&m) && m.fType == VX_MAT_PALETTE ? m.fPaletteIndex : -1;
}

int MaterialListEdit::getTextureFlags() const
{
    VXMaterial m;
    return copySelected(&m) && m.fType == VX_MAT_TEXTURE ? m.fFlags : 0;
}

const char* MaterialListEdit::getTextureName() const
{
    // Works in a const method because the pointer is const and the material is not. The copy is
    // kept so that the returned name outlives the call.
    if (!copySelected(m_nameCopy.get()) || m_nameCopy->fType != VX_MAT_TEXTURE)
        return nullptr;
    return m_nameCopy->fName;
}

int MaterialListEdit::getRGB(WORD* r, WORD* g, WORD* b) const
{
    VXMaterial m;
    if (!copySelected(&m) || m.fType != VX_MAT_RGB)
        return 0;
    *r = static_cast<WORD>(m.fRGB & 0xFF);
    *g = static_cast<WORD>((m.fRGB >> 8) & 0xFF);
    *b = static_cast<WORD>((m.fRGB >> 16) & 0xFF);
    return 1;
}

VXMaterial* MaterialListEdit::newCurrentMaterial() const
{
    // Without a list, copySelected fails and the material keeps its default values.
    auto* material = new VXMaterial;
    (void)copySelected(material);
    return material;
}

int MaterialListEdit::isValidDetail(int d) const
{
    // m_bValid is tested first, so m_pmlCurr is only dereferenced while a list is present.
    return m_bValid && d >= 0 && d < m_pmlCurr->GetDetailCount() ? 1 : 0;
}

void MaterialListEdit::setDetailLevel(int d)
{
    if (m_bValid)
        m_pmlCurr->SetDetailLevel(d);
}

int MaterialListEdit::getDetailLevel() const
{
    return m_bValid ? m_pmlCurr->GetDetailLevel() : 0;
}

int MaterialListEdit::getDetailCount() const
{
    return m_bValid ? m_pmlCurr->GetDetailCount() : 0;
}

const char* MaterialListEdit::describeMaterial(int i)
{
    if (!m_bValid)
    {
        m_description[0] = '\0';
        return m_description;
    }
    // A bad index returns the previous description unchanged.
    if (i < 0 || i >= m_nCount)
        return m_description;

    const VXMaterial& m = *m_pmlCurr->GetMaterial(i);
    char* out = m_description;
    const size_t size = sizeof m_description;
    switch (m.fType)
    {
    case VX_MAT_NULL:
        std::snprintf(out, size, "%d %s", i, mlMaterialTypeNames[0]);
        break;
    case VX_MAT_PALETTE:
        // A lighting value no name stands for shows as its number.
        if (isLighting(m.fLighting))
            std::snprintf(out, size, "%d %s, %s (%d)", i, mlMaterialTypeNames[1],
                          mlLightingNames[m.fLighting], m.fPaletteIndex);
        else
            std::snprintf(out, size, "%d %s, %d (%d)", i, mlMaterialTypeNames[1], m.fLighting,
                          m.fPaletteIndex);
        break;
    case VX_MAT_TEXTURE:
        std::snprintf(out, size, "%d %s, (%s)", i, mlMaterialTypeNames[3],
                      m.fName[0] ? m.fName : "---");
        break;
    case VX_MAT_RGB:
        std::snprintf(out, size, "%d %s (%d,%d,%d)", i, mlMaterialTypeNames[2], m.fRGB & 0xFF,
                      (m.fRGB >> 8) & 0xFF, (m.fRGB >> 16) & 0xFF);
        break;
    default:
        std::snprintf(out, size, "%d (unknown?!)", i);
        break;
    }
    return m_description;
}

void formatMaterialText(const VXMaterial& m, char* out, int size)
{
    if (out == nullptr || size <= 0)
        return;
    // The text is built in a large buffer and then copied, so a small out receives a cut but
    // terminated copy; %.127s caps the name.
    char work[256];
    const bool lit = isLighting(m.fLighting);
    if (m.fType == VX_MAT_NULL)
    {
        std::snprintf(work, sizeof work, "%s", mlMaterialTypeNames[0]);
    }
    else if (m.fType == VX_MAT_PALETTE && lit && m.fPaletteIndex >= 0 && m.fPaletteIndex <= 255)
    {
        std::snprintf(work, sizeof work, "%s %s %d", mlMaterialTypeNames[1],
                      mlLightingNames[m.fLighting], m.fPaletteIndex);
    }
    else if (m.fType == VX_MAT_RGB && lit)
    {
        std::snprintf(work, sizeof work, "%s %s (%d,%d,%d)", mlMaterialTypeNames[2],
                      mlLightingNames[m.fLighting], m.fRGB & 0xFF, (m.fRGB >> 8) & 0xFF,
                      (m.fRGB >> 16) & 0xFF);
    }
    else if (m.fType == VX_MAT_TEXTURE && lit && m.fFlags >= 0 && m.fFlags <= 63)
    {
        // With flags 5, Smooth lighting and an empty name this reads "Texture Smooth (---)
        // Transparent+Perspective".
        std::snprintf(work, sizeof work, "%s %s (%.127s) %s", mlMaterialTypeNames[3],
                      mlLightingNames[m.fLighting], m.fName[0] ? m.fName : "---",
                      flagList(m.fFlags).c_str());
    }
    else
    {
        std::snprintf(work, sizeof work, "corrupted!");
    }
    std::snprintf(out, static_cast<size_t>(size), "%s", work);
}
