// The Edit RGB dialog: makes the selected material an RGB material. The colour is edited as
// red, green and blue (0 to 255) and as hue, lightness and saturation (0 to 240), each value
// with a scroll bar and a three-digit edit; a change of one recomputes the other model, and a
// swatch shows the colour. Only its own OK button (1043) stores lighting and colour.
#pragma once

#include "fwctrl.h"
#include "fwdlg.h"
#include "mtrgbprw.h"
#include "wintypes.h"

// The largest value of the hue, lightness and saturation model, and of a colour component.
constexpr int HLSMAX = 240;
constexpr int RGBMAX = 255;

// The hue of a grey, which has none.
constexpr int UNDEFINED_HUE = HLSMAX * 2 / 3;

// Pairs each scroll bar of the dialog with its edit, and says which model the pair belongs to.
class AssocRGBArray
{
public:
    AssocRGBArray();

    // Adds a pair; with every entry taken it traces and adds nothing.
    void setAssocId(int id, int partner, int isRgb);
    // The other control of the first pair holding id (as control or as partner); -1 for none.
    int findAssoc(int id) const;
    // 1 for a red, green or blue control, 0 for a hue, lightness or saturation one; 1 for an id
    // no pair holds.
    int isRGB(int id) const;

private:
    static constexpr int CAPACITY = 20;
    int m_id[CAPACITY];
    int m_partner[CAPACITY];
    int m_isRgb[CAPACITY];
    int m_count;
};

// Conversions between the two models (HLSMAX 240, RGBMAX 255); results are kept within range,
// the out-of-range ones traced.
void RGBtoHLS(WORD red, WORD green, WORD blue, WORD* hue, WORD* lum, WORD* sat);
void HLStoRGB(WORD hue, WORD lum, WORD sat, WORD* red, WORD* green, WORD* blue);
// One component from the two magic numbers of the lightness and a hue, in HLS units.
int HueToRGB(int low, int high, int hue);

// The re-entry counter of mtRGBDialog::UpdateConverseSliders: 0 while no update runs.
extern int mtRGBUpdateDepth;

class mtRGBDialog : public CDialog
{
public:
    explicit mtRGBDialog(CWnd* parent = nullptr);
    ~mtRGBDialog() override;

    // Takes the material's colour and lighting (black and Flat for any other material) and
    // fills every bar and edit once.
    BOOL OnInitDialog() override;
    // A change of edit id: its value takes the number typed; a number of 0 to 255 moves the
    // partner bar and recomputes the other model.
    void OnEditChange(int id);
    // Line, page and thumb-track moves of a bar, written into its edit.
    void OnHScroll(UINT code, UINT position, CScrollBar* bar) override;
    // Button 1043: a value beyond its range is refused with the framework's message and the
    // dialog stays; otherwise lighting and colour go to the document and the dialog ends.
    void OnClickedOk();
    // Enter: only traced, the dialog stays.
    void OnOK() override;
    void OnCancel() override;

    void initControls();
    // Moves bar to value and writes the value into the bar's edit, replacing its text.
    void setScrollAndEdit(WORD value, CScrollBar* bar);
    // Recomputes the other model from the one control id belongs to, then shows the colour.
    void UpdateConverseSliders(int id);

    BOOL OnCmdMsg(UINT nID, int nCode) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // One value with its controls and the most it may be when stored.
    struct Channel
    {
        int barId;
        int editId;
        WORD mtRGBDialog::*value;
        CScrollBar mtRGBDialog::*bar;
        CEdit mtRGBDialog::*edit;
        int most;
    };
    static const Channel CHANNELS[6];
    static const Channel* channelOf(int id);
    // Writes every value into its bar and edit, converting nothing.
    void fillControls();

    mtRGBPreview m_preview;
    CButton m_radioUnlit;
    CButton m_radioSmooth;
    CButton m_radioFlat;
    CScrollBar m_scrollBlue;
    CScrollBar m_scrollSat;
    CScrollBar m_scrollRed;
    CScrollBar m_scrollLum;
    CScrollBar m_scrollHue;
    CScrollBar m_scrollGreen;
    CEdit m_editSat;
    CEdit m_editRed;
    CEdit m_editLum;
    CEdit m_editHue;
    CEdit m_editGreen;
    CEdit m_editBlue;
    AssocRGBArray m_assoc;
    WORD m_red;
    WORD m_green;
    WORD m_blue;
    WORD m_hue;
    WORD m_lum;
    WORD m_sat;
};
