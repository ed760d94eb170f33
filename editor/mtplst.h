// The grid of the Select Palette Color dialog: an owner-drawn multi-column list box whose items
// are the palette indices 0 to 255 (each item's data is its index), each shown as a colour cell
// through the identity palette, so that cell i shows the colour the preview shows for index i.
#pragma once

#include "fwctrl.h"

class mtPalList : public CListBox
{
public:
    mtPalList();

    // A white cell with the index's colour in its middle; the selected cell is framed.
    void DrawItem(LPDRAWITEMSTRUCT drawItem) override;
    BOOL OnQueryNewPalette() override;
    void OnPaletteChanged(CWnd* focusWindow) override;
};
