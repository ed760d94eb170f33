// The Edit Texture dialog: makes the selected material a Texture material. The user picks a
// bitmap file, a lighting mode and the texture attributes, sees them in the dialog's own
// preview, and stores them with OK.
#pragma once

#include "fwctrl.h"
#include "fwdlg.h"
#include "mcanvs.h"

#include <string>

class mtEditTexture : public CDialog
{
public:
    explicit mtEditTexture(CWnd* parent = nullptr);

    // 2 while Smooth is selected, else 1 while Flat is, else 0 (Unlit).
    int getLighting() const;
    // The texture flag bits of the ticked attribute boxes.
    int getAttributeFlags() const;

    BOOL OnInitDialog() override;
    void OnButtonLoadNew();
    void OnRadioSmooth();
    void OnRadioFlat();
    void OnRadioUnlit();
    void OnCheckTransparent();
    void OnCheckTranslucent();
    void OnCheckPerspective();
    void OnCheckFlipX();
    void OnCheckFlipY();
    void OnCheckRotate();
    // Stores the texture and the choices when its bitmap loads; otherwise says why and stays
    // open. Without a texture it only ends the dialog.
    void OnOK() override;
    void OnCancel() override;

    BOOL OnCmdMsg(UINT nID, int nCode) override;

    // The texture's file name and full path, kept from one opening of the dialog to the next.
    static const std::string& getTextureName();
    static const std::string& getTexturePath();
    // For tests only: forgets the kept name and path, as at program start.
    static void forgetTexture();

protected:
    void DoDataExchange(CDataExchange* dx) override;

private:
    // Previews the pending choices once a texture file is known.
    void previewChoices();

    Canvas m_canvas;
    int m_bHaveTexture;
    CButton m_buttonFlat;
    CButton m_buttonUnlit;
    CButton m_buttonTransparent;
    CButton m_buttonTranslucent;
    CButton m_buttonRotate;
    CButton m_buttonPerspective;
    CButton m_buttonFlipY;
    CButton m_buttonFlipX;
    CButton m_buttonSmooth;
};
