// The Create New Material dialog.
#include "mtcreate.h"

#include "resource.h"

mtCreateDialog::mtCreateDialog(CWnd* parent)
    : CDialog(IDD_CREATE_DIALOG, parent), m_nDetailLevels(1)
{
}

void mtCreateDialog::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Text(dx, IDC_EDIT_DETAIL_LEVELS, m_nDetailLevels);
    DDV_MinMaxInt(dx, m_nDetailLevels, MT_CREATE_MIN_LEVELS, MT_CREATE_MAX_LEVELS);
}
