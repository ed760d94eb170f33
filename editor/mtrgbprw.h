// The swatch of the Edit RGB dialog: a static control that paints itself in one colour.
#pragma once

#include "fwctrl.h"

class mtRGBPreview : public CStatic
{
public:
    // Black until a colour is set.
    mtRGBPreview();

    // The colour becomes RGB(r & 0xFF, g & 0xFF, b & 0xFF); the caller repaints.
    void setColor(int r, int g, int b);
    // Fills the area to be painted with the colour.
    void OnPaint() override;

private:
    COLORREF m_color;
};
