// The editor's palettes: the identity palette through which palette indices name system palette
// entries, and the application palette built from a loaded engine palette file, with the engine
// palette the preview draws with. The objects themselves are program-wide (mlstate.h).
#pragma once

#include <memory>
#include <string>

#include "fwgdi.h"

class GFXPalette;

// The identity palette: entry i names system palette entry i. Filled once at start-up.
extern CPalette theIdentityPalette;
// The engine palette and the application palette (its first 236 entries, no-collapse); both null
// until a palette file is loaded, then replaced by every load and kept to the end of the program.
extern std::unique_ptr<GFXPalette> theEnginePalette;
extern std::unique_ptr<CPalette> theApplicationPalette;

// Fills the identity palette.
void createIdentityPalette();
// Reads an engine or RIFF palette file into a new engine palette and rebuilds the application
// palette from it; 1 on success, 0 when the palette could not be created. A file that does not
// read still gives palettes (as far as the read got); failure, when given, then says why for
// the user, and is empty otherwise.
int loadPalette(const char* name, std::string* failure = nullptr);
// Realises the application palette in dc and repaints dc's window; 1 when it realised colours.
int realizeApplicationPalette(CDC* dc);
// The colour that names palette index i in a DC holding the identity palette, as the preview
// shows a Palette material of that index: the loaded palette's own colour i, and the display's
// static colours at both ends. The application palette is realised from system entry 10 on,
// so the index alone would name another colour.
COLORREF paletteIndexColour(int index);
