// The Select Palette Color dialog: makes the selected material a Palette material with the
// index picked from the 16 x 16 grid of the palette and the lighting chosen beside it.
#pragma once

#include "fwctrl.h"
#include "fwdlg.h"
#include "mtplst.h"

class mtPalClr : public CDialog
{
public:
    explicit mtPalClr(CWnd* parent = nullptr);

    // Builds the grid (16 rows of 16 cells filling the list) and selects the material's index
    // and lighting, or cell 0 and Flat for a material that is no Palette material.
    BOOL OnInitDialog() override;
    // Stores lighting and index into the document, then ends the dialog with IDOK.
    void OnOK() override;
    // A double-click on a cell does what OK does.
    void OnDblclkPaletteList();

    BOOL OnCmdMsg(UINT nID, int nCode) override;

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    mtPalList m_paletteList;
    CButton m_radioUnlit;
    CButton m_radioSmooth;
    CButton m_radioFlat;
};
