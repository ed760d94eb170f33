// The palette grid.
#include "mtplst.h"

#include "fwgdi.h"
#include "mlpalette.h"

namespace
{

// Near-black, one pixel wide: the selection's frame.
constexpr COLORREF SELECTION_FRAME = RGB(1, 1, 1);

// The coloured middle of a cell: the cell shrunk by a sixth of its size on every side.
RECT innerRect(const RECT& cell)
{
    return RECT{(5 * cell.left + cell.right) / 6, (5 * cell.top + cell.bottom) / 6,
                (5 * cell.right + cell.left) / 6, (5 * cell.bottom + cell.top) / 6};
}

} // namespace

mtPalList::mtPalList() = default;

void mtPalList::DrawItem(LPDRAWITEMSTRUCT drawItem)
{
    CDC* dc = CDC::FromHandle(drawItem->hDC);
    if (!dc)
        return;
    // The application palette takes its system entries first; the identity palette then makes
    // index i of this DC mean system entry i. Without an application palette the first
    // selection fails and the system palette stays as it is.
    dc->SelectPalette(theApplicationPalette.get(), FALSE);
    dc->RealizePalette();
    dc->SelectPalette(&theIdentityPalette, FALSE);
    dc->RealizePalette();

    const RECT& cell = drawItem->rcItem;
    const bool selected = (drawItem->itemState & ODS_SELECTED) != 0;
    const bool entire = (drawItem->itemAction & ODA_DRAWENTIRE) != 0;
    const bool selection = (drawItem->itemAction & ODA_SELECT) != 0;
    if (entire || (selection && !selected))
    {
        CBrush white(RGB(255, 255, 255));
        dc->FillRect(&cell, &white);
        const RECT inner = innerRect(cell);
        CBrush colour(paletteIndexColour(static_cast<int>(drawItem->itemData)));
        dc->FillRect(&inner, &colour);
    }
    if (selected && (entire || selection))
    {
        CBrush frame(SELECTION_FRAME);
        dc->FrameRect(&cell, &frame);
    }
}

BOOL mtPalList::OnQueryNewPalette()
{
    CClientDC dc(this);
    return realizeApplicationPalette(&dc);
}

void mtPalList::OnPaletteChanged(CWnd* focusWindow)
{
    for (CWnd* w = focusWindow; w; w = w->GetParent())
    {
        if (w == this)
            return;
    }
    OnQueryNewPalette();
}
