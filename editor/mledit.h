// The editor's document: the one object that holds the material list being edited, the file it
// came from, the selected material and the list as it was before the last structural change.
// Every part of the editor reaches the list through it; it has no window.
#pragma once

#include <memory>
#include <string>

#include "wintypes.h"

class GFXBitmap;
class VXMaterial;
class VXMaterialList;

// Names of the material types (0 to 3) and lighting types (0 to 2), as lines and exports show them.
extern const char* const mlMaterialTypeNames[4];
extern const char* const mlLightingNames[3];
// Texture flag names by bit, 0 to 5.
extern const char* const mlTextureFlagNames[6];

class MaterialListEdit
{
public:
    MaterialListEdit();
    ~MaterialListEdit();
    MaterialListEdit(const MaterialListEdit&) = delete;
    MaterialListEdit& operator=(const MaterialListEdit&) = delete;

    // State and names.
    // Takes the list file's name and full path; returns 1.
    int setFileName(const char* name, const char* path);
    const char* getFileName() const { return m_fileName.c_str(); }
    const char* getPathName() const { return m_pathName.c_str(); }
    // The folder of the last list file read, without a trailing backslash.
    const char* getTexturePath() const { return m_texturePath.c_str(); }
    // 1 when both name and path are set.
    int hasFileName() const;
    int isValid() const { return m_bValid; }
    int isModified() const { return m_bModified; }
    int getCurrent() const { return m_iCurrent; }
    int getCount() const { return m_nCount; }
    // Selects material i of each level for 0 <= i < count and returns 1; otherwise 0.
    int setCurrent(int i);

    // Files.
    // Reads the list file at the path; 1 on success. A failure leaves the previous list current.
    [[nodiscard]] int fReadMaterialList();
    // Writes the current list to the path; 1 only when every byte was written.
    [[nodiscard]] int fSaveMaterialList();
    // Writes the text listing to the named file; returns 0 in every case.
    int fSaveAsText(const char* textFileName);
    // Why the last of the three file operations failed, for the user ("Access is denied.");
    // empty when it succeeded.
    const char* getFailure() const { return m_failure.c_str(); }

    // Structure. Each keeps the list as it was as the previous list.
    // A new list of one Null material on each of detailLevels levels; returns 1.
    int createNew(int detailLevels);
    // One Null material more on every level; returns 1.
    int appendMaterial();
    // Removes material i from every level; 1 when done, 0 without a list or for a bad index.
    int deleteMaterial(int i);

    // The selected material: material "current" of the current level, only while a list is present.
    void setNull();
    void setPalette(int lighting, int index);
    // Changes nothing unless each of r, g and b is at most 255 in its low 16 bits.
    void setRGB(int lighting, WORD r, WORD g, WORD b);
    void setTexture(int lighting, int flags);
    // Loads the named bitmap and enters it as the selected material's texture.
    void setTextureName(const char* name);
    // Makes the selected material a Texture of lighting, flags and name (cut to 19 characters)
    // in one step, entering bitmap (which the caller loaded and keeps) under that name.
    void setTexture(int lighting, int flags, const char* name, const GFXBitmap& bitmap);

    // Getters read a copy of the selected material; they never lock or change the list.
    int getType() const;
    int getLighting() const;
    // The palette index of a Palette material, else -1.
    int getPaletteIndex() const;
    // The texture flags of a Texture material, else 0.
    int getTextureFlags() const;
    // The texture name of a Texture material, held until the next call; else null.
    const char* getTextureName() const;
    // The three colour bytes of an RGB material and 1; else 0 and the outputs untouched.
    int getRGB(WORD* r, WORD* g, WORD* b) const;
    // A new material (the caller owns it) with the selected material's values; a default one
    // without a list.
    VXMaterial* newCurrentMaterial() const;

    // Detail levels.
    int isValidDetail(int d) const;
    // Callers test isValidDetail first.
    void setDetailLevel(int d);
    int getDetailLevel() const;
    int getDetailCount() const;

    // The list line of material i of the current level.
    const char* describeMaterial(int i);

    // For tests only: back to the state of construction, both lists deleted, so that the cases
    // of one test program each meet the program-wide document empty. The editor never calls it.
    void reset();

private:
    VXMaterial* selectedMaterial() const;
    bool copySelected(VXMaterial* copy) const;
    void assignSelected(const VXMaterial& material);
    void keepAsPrevious();
    void copyLevels(VXMaterialList& from, VXMaterialList& to, int skip);

    int m_bValid = 0;
    int m_bModified = 0;
    // Both lists are owned; the same list is never held in both.
    std::unique_ptr<VXMaterialList> m_pmlCurr;
    std::unique_ptr<VXMaterialList> m_pmlOld;
    int m_iCurrent = 0;
    int m_nCount = 0;
    int m_nOldCount = 0;
    // Names are kept whole: a path cut short could name another file.
    std::string m_fileName;
    std::string m_pathName;
    char m_description[128] = {};
    std::string m_texturePath;
    std::string m_failure;
    // The copy getTextureName answers from, kept until the next call.
    std::unique_ptr<VXMaterial> m_nameCopy;
};

// The export text of one material: at most size - 1 characters, always terminated.
void formatMaterialText(const VXMaterial& m, char* out, int size);
