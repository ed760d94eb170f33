// The Create New Material dialog: asks File > New for the number of detail levels of the new list.
#pragma once

#include "fwdlg.h"

// Detail levels a new list may have.
constexpr int MT_CREATE_MIN_LEVELS = 1;
constexpr int MT_CREATE_MAX_LEVELS = 1000;

class mtCreateDialog : public CDialog
{
public:
    explicit mtCreateDialog(CWnd* parent = nullptr);

    // The number the user confirmed; 1 until then.
    int m_nDetailLevels;

protected:
    // Exchanged with edit 1017 and kept to 1 to 1000: anything else keeps the dialog open
    // with the framework's message.
    void DoDataExchange(CDataExchange* dx) override;
};
