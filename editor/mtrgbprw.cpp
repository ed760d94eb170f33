// The RGB dialog's swatch.
#include "mtrgbprw.h"

#include "fwgdi.h"

// The colour starts as black, so a swatch painted before setColor shows black.
mtRGBPreview::mtRGBPreview() : m_color(RGB(0, 0, 0)) {}

void mtRGBPreview::setColor(int r, int g, int b)
{
    m_color =
        RGB(static_cast<BYTE>(r & 0xFF), static_cast<BYTE>(g & 0xFF), static_cast<BYTE>(b & 0xFF));
}

void mtRGBPreview::OnPaint()
{
    CPaintDC dc(this);
    CBrush brush(m_color);
    // Only the rectangle this paint call reports is filled, so a partial repaint redraws just that
    // part of the swatch.
    dc.FillRect(&dc.m_ps.rcPaint, &brush);
}
