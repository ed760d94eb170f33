// The 3D shape library's program-wide state under test: the texture pages and the file search
// path. Cases of one test program share a process, so each puts them back as it found them.
#pragma once

#include <string>

#include "vx_search.h"
#include "vx_txman.h"

// Takes every texture off its page, whatever its references, and deletes the pages, leaving the
// manager as a program starts. Nothing may use a texture of the manager afterwards.
inline void emptyTextureManager()
{
    for (Sheet* sheet = VXTextureManager::getSheetList(); sheet != nullptr;
         sheet = sheet->getNext())
    {
        while (MapDef* map = sheet->getMapDefs())
        {
            while (!map->isUnlocked())
                map->unlock();
            sheet->removeMapDef(map);
        }
    }
    VXTextureManager::shutdown();
}

// A case that places textures starts and ends with an empty manager. Declare it before the
// materials, documents and surfaces of the case, so that they are gone when it empties the
// manager.
class TexturePagesScope
{
public:
    TexturePagesScope() { emptyTextureManager(); }
    ~TexturePagesScope() { emptyTextureManager(); }
    TexturePagesScope(const TexturePagesScope&) = delete;
    TexturePagesScope& operator=(const TexturePagesScope&) = delete;
};

// Puts the search path back as it was when the scope began.
class SearchPathScope
{
public:
    SearchPathScope() : fSaved(VXGetSearchPath()) {}
    ~SearchPathScope() { VXSetSearchPath(fSaved.c_str()); }
    SearchPathScope(const SearchPathScope&) = delete;
    SearchPathScope& operator=(const SearchPathScope&) = delete;

private:
    std::string fSaved;
};
