// The Edit RGB dialog, its pair table and the conversions between the RGB and HLS models.
#include "mtrgbdia.h"

#include "fwtrace.h"
#include "mlstate.h"
#include "mltrace.h"
#include "resource.h"
#include "vx_mat.h"

#include <algorithm>
#include <cstdio>

// While this is above 0, UpdateConverseSliders does nothing. fillControls and the update itself
// raise it so that their own edit writes start no conversion.
int mtRGBUpdateDepth = 0;

// ---- The pair table --------------------------------------------------------------------------

AssocRGBArray::AssocRGBArray() : m_id{}, m_partner{}, m_isRgb{}, m_count(0) {}

void AssocRGBArray::setAssocId(int id, int partner, int isRgb)
{
    // A pair beyond CAPACITY is traced and dropped, and it is then never found.
    if (m_count >= CAPACITY)
    {
        mlTrace("AssocRGBArray::setAssocId() -- out of space\n");
        return;
    }
    m_id[m_count] = id;
    m_partner[m_count] = partner;
    m_isRgb[m_count] = isRgb;
    ++m_count;
}

// Looks in both directions and returns the first match. For example, findAssoc(IDC_EDIT_RED) gives
// IDC_SCROLL_RED, and an unknown id gives -1.
int AssocRGBArray::findAssoc(int id) const
{
    for (int i = 0; i < m_count; ++i)
    {
        if (m_id[i] == id)
            return m_partner[i];
        if (m_partner[i] == id)
            return m_id[i];
    }
    return -1;
}

int AssocRGBArray::isRGB(int id) const
{
    // The flag of the pair holding id, whether id is the bar or the edit.
    for (int i = 0; i < m_count; ++i)
    {
        if (m_id[i] == id || m_partner[i] == id)
            return m_isRgb[i];
    }
    // An id in no pair counts as an RGB component.
    return 1;
}

// ---- The conversions -------------------------------------------------------------------------

namespace
{

// A component of the HLS model beyond HLSMAX is traced and limited to it. Negative results
// become large words first, as the model's words hold them, and are limited the same way.
WORD limitHls(int value, const char* name)
{
    const WORD word = static_cast<WORD>(value);
    if (word <= HLSMAX)
        return word;
    mlTrace("--> %s=%d, mapping to HLSMAX", name, word);
    return HLSMAX;
}

// A colour component is kept within 0 to RGBMAX: values beyond it are traced. A negative one
// (from hue, lightness or saturation typed beyond 240) is 0, not a wrapped word limited to
// RGBMAX, which would turn black into full intensity.
WORD limitRgb(int value, const char* name)
{
    if (value < 0)
        return 0;
    if (value <= RGBMAX)
        return static_cast<WORD>(value);
    mlTrace("--> %s=%d, mapping to RGBMAX", name, value);
    return RGBMAX;
}

} // namespace

void RGBtoHLS(WORD red, WORD green, WORD blue, WORD* hue, WORD* lum, WORD* sat)
{
    const int r = red;
    const int g = green;
    const int b = blue;
    // The extremes as bytes: the model's own components are bytes.
    const int cMax = std::max({r, g, b}) & 0xFF;
    const int cMin = std::min({r, g, b}) & 0xFF;

    // The mean of the extremes, scaled to HLSMAX and rounded. For example, (255, 0, 0) gives (255
    // * 240 + 255) / 510 = 120.
    const int l = ((cMax + cMin) * HLSMAX + RGBMAX) / (2 * RGBMAX);
    // A grey (all extremes equal) keeps UNDEFINED_HUE and saturation 0.
    int h = UNDEFINED_HUE;
    int s = 0;
    if (cMax != cMin)
    {
        // The ratio first, in double precision, then truncated: (121, 39, 39) gives 122.
        const double range = cMax - cMin;
        // The saturation formula switches at half lightness, dividing by the sum of the extremes
        // below it and by what is left to 2 * RGBMAX above it.
        if (l <= HLSMAX / 2)
            s = static_cast<int>(range / (cMax + cMin) * HLSMAX);
        else
            s = static_cast<int>(range / (2 * RGBMAX - cMax - cMin) * HLSMAX);

        const int half = (cMax - cMin) / 2; // rounds the deltas
        // Each delta is the component's distance from the largest, in sixths of the hue circle (40
        // for HLSMAX 240). For (255, 0, 0), blue and green both give 40, so the hue is 0.
        const int rDelta = ((cMax - r) * (HLSMAX / 6) + half) / (cMax - cMin);
        const int gDelta = ((cMax - g) * (HLSMAX / 6) + half) / (cMax - cMin);
        const int bDelta = ((cMax - b) * (HLSMAX / 6) + half) / (cMax - cMin);
        // The largest component picks the sector: red is centred at 0, green at a third of the
        // circle and blue at two thirds.
        if (r == cMax)
            h = bDelta - gDelta;
        else if (g == cMax)
            h = HLSMAX / 3 + rDelta - bDelta;
        else
            h = 2 * HLSMAX / 3 + gDelta - rDelta;
        // One wrap brings a hue just outside 0 to HLSMAX back inside it.
        if (h < 0)
            h += HLSMAX;
        if (h > HLSMAX)
            h -= HLSMAX;
    }
    *hue = limitHls(h, "wHue");
    *sat = limitHls(s, "wSat");
    *lum = limitHls(l, "wLum");
}

int HueToRGB(int low, int high, int hue)
{
    // Callers shift the hue by a third of the circle, so one wrap brings it back into 0 to HLSMAX.
    if (hue < 0)
        hue += HLSMAX;
    if (hue > HLSMAX)
        hue -= HLSMAX;
    // The level rises from low to high over the first sixth, stays high up to half, falls back
    // over the next sixth, and is low after that. Adding HLSMAX / 12 rounds each division.
    if (hue < HLSMAX / 6)
        return low + ((high - low) * hue + HLSMAX / 12) / (HLSMAX / 6);
    if (hue < HLSMAX / 2)
        return high;
    if (hue < 2 * HLSMAX / 3)
        return low + ((high - low) * (2 * HLSMAX / 3 - hue) + HLSMAX / 12) / (HLSMAX / 6);
    return low;
}

void HLStoRGB(WORD hue, WORD lum, WORD sat, WORD* red, WORD* green, WORD* blue)
{
    const int h = hue;
    const int l = lum;
    const int s = sat;
    int r, g, b;
    if (s == 0)
    {
        // A grey takes its level straight from lightness, truncated. For example, 120 gives 120 *
        // 255 / 240 = 127.
        r = g = b = l * RGBMAX / HLSMAX;
    }
    else
    {
        // magic2 is the upper level and magic1 its mirror below the lightness. HueToRGB blends
        // between the two.
        const int magic2 = l <= HLSMAX / 2 ? (l * (HLSMAX + s) + HLSMAX / 2) / HLSMAX
                                           : l + s - (l * s + HLSMAX / 2) / HLSMAX;
        const int magic1 = 2 * l - magic2;
        // Red samples the curve a third of the circle ahead of the hue and blue a third behind,
        // each scaled to RGBMAX and rounded.
        r = (HueToRGB(magic1, magic2, h + HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
        g = (HueToRGB(magic1, magic2, h) * RGBMAX + HLSMAX / 2) / HLSMAX;
        b = (HueToRGB(magic1, magic2, h - HLSMAX / 3) * RGBMAX + HLSMAX / 2) / HLSMAX;
    }
    *red = limitRgb(r, "wRed");
    *green = limitRgb(g, "wGreen");
    *blue = limitRgb(b, "wBlue");
}

// ---- The dialog ------------------------------------------------------------------------------

namespace
{

// The edits take at most three characters, so values up to 999 can be typed.
constexpr int EDIT_DIGITS = 3;

void formatValue(int value, char (&text)[16])
{
    // Zero-padded to three digits, so 7 is shown as "007".
    std::snprintf(text, sizeof text, "%3.3d", value);
}

} // namespace

// One row per component ties its bar, edit, value member and largest value together.
// DoDataExchange, fillControls and OnEditChange all work from this table.
const mtRGBDialog::Channel mtRGBDialog::CHANNELS[6] = {
    {IDC_SCROLL_RED, IDC_EDIT_RED, &mtRGBDialog::m_red, &mtRGBDialog::m_scrollRed,
     &mtRGBDialog::m_editRed, RGBMAX},
    {IDC_SCROLL_GREEN, IDC_EDIT_GREEN, &mtRGBDialog::m_green, &mtRGBDialog::m_scrollGreen,
     &mtRGBDialog::m_editGreen, RGBMAX},
    {IDC_SCROLL_BLUE, IDC_EDIT_BLUE, &mtRGBDialog::m_blue, &mtRGBDialog::m_scrollBlue,
     &mtRGBDialog::m_editBlue, RGBMAX},
    {IDC_SCROLL_HUE, IDC_EDIT_HUE, &mtRGBDialog::m_hue, &mtRGBDialog::m_scrollHue,
     &mtRGBDialog::m_editHue, HLSMAX},
    {IDC_SCROLL_LUM, IDC_EDIT_LUM, &mtRGBDialog::m_lum, &mtRGBDialog::m_scrollLum,
     &mtRGBDialog::m_editLum, HLSMAX},
    {IDC_SCROLL_SAT, IDC_EDIT_SAT, &mtRGBDialog::m_sat, &mtRGBDialog::m_scrollSat,
     &mtRGBDialog::m_editSat, HLSMAX},
};

// Matches either the bar or the edit id; any other id gives null.
const mtRGBDialog::Channel* mtRGBDialog::channelOf(int id)
{
    for (const Channel& c : CHANNELS)
    {
        if (c.barId == id || c.editId == id)
            return &c;
    }
    return nullptr;
}

// Every component starts at 0; OnInitDialog fills them from the document.
mtRGBDialog::mtRGBDialog(CWnd* parent)
    : CDialog(IDD_RGB_DIALOG, parent), m_red(0), m_green(0), m_blue(0), m_hue(0), m_lum(0), m_sat(0)
{
}

mtRGBDialog::~mtRGBDialog() = default;

void mtRGBDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_RGB_UNLIT, m_radioUnlit);
    DDX_Control(dx, IDC_RGB_SMOOTH, m_radioSmooth);
    DDX_Control(dx, IDC_RGB_FLAT, m_radioFlat);
    for (const Channel& c : CHANNELS)
    {
        // The pointers to members pick this dialog's own bar and edit for the row.
        DDX_Control(dx, c.barId, this->*c.bar);
        DDX_Control(dx, c.editId, this->*c.edit);
        // A value beyond its range (typed: the edits take up to 999) is refused with the
        // framework's range message, and the edit gets the focus.
        dx->PrepareEditCtrl(c.editId);
        DDV_MinMaxInt(dx, this->*c.value, 0, c.most);
    }
}

BOOL mtRGBDialog::OnCmdMsg(UINT nID, int nCode)
{
    // Edit changes in the id range from the red edit to the lightness edit go to OnEditChange.
    // That method drops any id that has no channel.
    if (nCode == EN_CHANGE && nID >= static_cast<UINT>(IDC_EDIT_RED) &&
        nID <= static_cast<UINT>(IDC_EDIT_LUM))
    {
        OnEditChange(static_cast<int>(nID));
        return TRUE;
    }
    // Only the dialog's own OK button stores the colour; see OnOK below.
    static const CommandEntry<mtRGBDialog> commands[] = {
        {BN_CLICKED, IDC_RGB_OK, &mtRGBDialog::OnClickedOk},
    };
    if (dispatchCommand(this, commands, nID, nCode))
        return TRUE;
    return CDialog::OnCmdMsg(nID, nCode);
}

BOOL mtRGBDialog::OnInitDialog()
{
    // Subclassed before the base opening, so the preview swatch is drawn by m_preview.
    VERIFY(m_preview.SubclassDlgItem(IDC_RGB_PREVIEW, this));
    CDialog::OnInitDialog();
    // Trace output prints from this opening on, for the whole program.
    setTraceEnabled(true);

    MaterialListEdit& doc = theMaterialListEdit;
    if (doc.getType() == VX_MAT_RGB)
    {
        // An unknown lighting value leaves no radio checked, and OnClickedOk then stores Flat.
        switch (doc.getLighting())
        {
        case VX_LIGHT_UNLIT:
            m_radioUnlit.SetCheck(BST_CHECKED);
            break;
        case VX_LIGHT_FLAT:
            m_radioFlat.SetCheck(BST_CHECKED);
            break;
        case VX_LIGHT_SMOOTH:
            m_radioSmooth.SetCheck(BST_CHECKED);
            break;
        default:
            break;
        }
    }
    else
        m_radioFlat.SetCheck(BST_CHECKED);

    m_red = m_green = m_blue = 0;
    doc.getRGB(&m_red, &m_green, &m_blue); // leaves black for any other material
    // Hue, lightness and saturation are derived once from the stored colour; the document holds
    // only RGB.
    RGBtoHLS(m_red, m_green, m_blue, &m_hue, &m_lum, &m_sat);
    m_preview.setColor(m_red, m_green, m_blue);
    // The pairs and ranges must exist before fillControls: without the pairs, findAssoc gives -1
    // and every edit stays blank.
    initControls();
    fillControls();
    return TRUE;
}

void mtRGBDialog::initControls()
{
    // The last argument marks the red, green and blue pairs as RGB; isRGB reads it to choose the
    // direction of conversion.
    m_assoc.setAssocId(IDC_SCROLL_RED, IDC_EDIT_RED, 1);
    m_assoc.setAssocId(IDC_SCROLL_BLUE, IDC_EDIT_BLUE, 1);
    m_assoc.setAssocId(IDC_SCROLL_GREEN, IDC_EDIT_GREEN, 1);
    m_assoc.setAssocId(IDC_SCROLL_HUE, IDC_EDIT_HUE, 0);
    m_assoc.setAssocId(IDC_SCROLL_SAT, IDC_EDIT_SAT, 0);
    m_assoc.setAssocId(IDC_SCROLL_LUM, IDC_EDIT_LUM, 0);
    for (CEdit* edit : {&m_editRed, &m_editBlue, &m_editGreen, &m_editHue, &m_editSat, &m_editLum})
        edit->LimitText(EDIT_DIGITS);
    for (CScrollBar* bar : {&m_scrollRed, &m_scrollBlue, &m_scrollGreen})
        bar->SetScrollRange(0, RGBMAX, TRUE);
    for (CScrollBar* bar : {&m_scrollHue, &m_scrollSat, &m_scrollLum})
        bar->SetScrollRange(0, HLSMAX, TRUE);
}

void mtRGBDialog::fillControls()
{
    // Once, at opening, with the update held: a conversion now would round-trip the colour
    // through the other model and change it before the user did anything (128, 128, 128
    // would come back as 127, 127, 127).
    ++mtRGBUpdateDepth;
    for (const Channel& c : CHANNELS)
        setScrollAndEdit(this->*c.value, &(this->*c.bar));
    --mtRGBUpdateDepth;
}

void mtRGBDialog::setScrollAndEdit(WORD value, CScrollBar* bar)
{
    // The bar moves first, then the partner edit found through the pair table gets the zero-padded
    // text. Writing the edit raises its change notification.
    bar->SetScrollPos(value, TRUE);
    char text[16];
    formatValue(value, text);
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(m_assoc.findAssoc(bar->GetDlgCtrlID()))))
    {
        edit->SetSel(0, -1);
        edit->ReplaceSel(text);
    }
}

void mtRGBDialog::OnEditChange(int id)
{
    const Channel* c = channelOf(id);
    auto* edit = dynamic_cast<CEdit*>(GetDlgItem(id));
    if (!c || !edit)
        return;
    // GetLine fills at most EDIT_DIGITS characters; the count it returns bounds the parse, so no
    // terminator is needed.
    char line[EDIT_DIGITS] = {};
    const int length = edit->GetLine(0, line, EDIT_DIGITS);
    int number = 0;
    // Only the leading digits count: "12a" gives 12, and an empty edit gives 0.
    for (int i = 0; i < length && line[i] >= '0' && line[i] <= '9'; ++i)
        number = number * 10 + (line[i] - '0');
    // The member takes the number even beyond its range; DDV in OnClickedOk refuses it later.
    this->*c->value = static_cast<WORD>(number);
    // Hue, lightness and saturation take up to 255 here too; their bars stop at 240.
    if (number > RGBMAX)
        return;
    const int partner = m_assoc.findAssoc(id);
    // The edit's bar follows, and the other model is recomputed from the new value.
    if (auto* bar = dynamic_cast<CScrollBar*>(GetDlgItem(partner)))
    {
        bar->SetScrollPos(number, TRUE);
        UpdateConverseSliders(partner);
    }
}

void mtRGBDialog::OnHScroll(UINT code, UINT position, CScrollBar* bar)
{
    if (!bar)
        return;
    // The next position is worked out from the current one and the bar's own range, so RGB and HLS
    // bars step alike.
    const int current = bar->GetScrollPos();
    int low = 0, high = 0;
    bar->GetScrollRange(&low, &high);
    int next;
    const char* name;
    switch (code)
    {
    case SB_LINELEFT:
        name = "SB_LINELEFT\n";
        // One step left, but from 1 or below it goes straight to the low end.
        next = current > 1 ? current - 1 : low;
        break;
    case SB_LINERIGHT:
        name = "SB_LINERIGHT\n";
        // One step right, stopping at the high end.
        next = current < high - 1 ? current + 1 : high;
        break;
    case SB_PAGELEFT:
        name = "SB_PAGELEFT\n";
        // Page left halves the position: 200 becomes 100.
        next = current / 2;
        break;
    case SB_PAGERIGHT:
        name = "SB_PAGERIGHT\n";
        // Page right halves the distance to the end: 100 on a bar ending at 255 becomes 177.
        next = current + (high - current) / 2;
        break;
    case SB_THUMBTRACK:
        name = "SB_THUMBTRACK\n";
        // The thumb is followed while it is dragged. Every other code, the final thumb position
        // among them, is ignored.
        next = static_cast<int>(position);
        break;
    default:
        return;
    }
    mlTrace("OnHScroll() -- nPos=%u, current=%d, in range (%d, %d) ", position, current, low, high);
    mlTrace("%s", name);

    // No value member is written here. The new number reaches m_red and the rest through the
    // edit's change notification, which OnEditChange handles.
    bar->SetScrollPos(next, TRUE);
    char text[16];
    formatValue(next, text);
    const int id = bar->GetDlgCtrlID();
    if (auto* edit = dynamic_cast<CEdit*>(GetDlgItem(m_assoc.findAssoc(id))))
    {
        edit->SetSel(0, -1);
        edit->ReplaceSel(text);
    }
    // Called with the bar's id; isRGB finds the pair from either id.
    UpdateConverseSliders(id);
}

void mtRGBDialog::UpdateConverseSliders(int id)
{
    // Writing the other model's edits notifies again; those changes start no update of their own.
    if (++mtRGBUpdateDepth > 1)
    {
        --mtRGBUpdateDepth;
        return;
    }
    // RGB changes recompute HLS, and HLS changes recompute RGB. Only components that came out
    // different are rewritten, so unchanged edits raise no notifications.
    if (m_assoc.isRGB(id) == 1)
    {
        const WORD hue = m_hue, lum = m_lum, sat = m_sat;
        RGBtoHLS(m_red, m_green, m_blue, &m_hue, &m_lum, &m_sat);
        if (m_hue != hue)
            setScrollAndEdit(m_hue, &m_scrollHue);
        if (m_sat != sat)
            setScrollAndEdit(m_sat, &m_scrollSat);
        if (m_lum != lum)
            setScrollAndEdit(m_lum, &m_scrollLum);
    }
    else
    {
        const WORD red = m_red, green = m_green, blue = m_blue;
        HLStoRGB(m_hue, m_lum, m_sat, &m_red, &m_green, &m_blue);
        if (m_red != red)
            setScrollAndEdit(m_red, &m_scrollRed);
        if (m_green != green)
            setScrollAndEdit(m_green, &m_scrollGreen);
        if (m_blue != blue)
            setScrollAndEdit(m_blue, &m_scrollBlue);
    }
    // The depth is lowered before the preview is repainted; the repaint writes no edits.
    --mtRGBUpdateDepth;

    // The swatch always shows the RGB side, whichever model was edited.
    m_preview.setColor(m_red, m_green, m_blue);
    m_preview.Invalidate(TRUE);
    mlTrace("UpdateConverseSliders() -- Red=%d Blue=%d Green=%d Hue=%d Sat=%d Lum=%d\n", m_red,
            m_blue, m_green, m_hue, m_sat, m_lum);
}

void mtRGBDialog::OnClickedOk()
{
    mlTrace("mtRGBDialog::OnClickedOk()\n");
    // Validation first: the document would refuse a component beyond 255 without a word, and
    // the user would believe the colour stored.
    if (!UpdateData(TRUE))
        return;
    // Flat is stored unless Unlit or Smooth is checked.
    int lighting = VX_LIGHT_FLAT;
    if (m_radioUnlit.GetCheck() == BST_CHECKED)
        lighting = VX_LIGHT_UNLIT;
    else if (m_radioSmooth.GetCheck() == BST_CHECKED)
        lighting = VX_LIGHT_SMOOTH;
    // Stores the three components with the lighting, then ends the dialog with IDOK.
    theMaterialListEdit.setRGB(lighting, m_red, m_green, m_blue);
    CDialog::OnOK();
}

// Does not end the dialog, so an IDOK command stores nothing and closes nothing. Only the dialog's
// own OK button (OnClickedOk) stores and closes.
void mtRGBDialog::OnOK()
{
    mlTrace("mtRGBDialog::OnOK()\n");
}

void mtRGBDialog::OnCancel()
{
    // Closes without touching the document; the colour edited here is dropped.
    CDialog::OnCancel();
}
