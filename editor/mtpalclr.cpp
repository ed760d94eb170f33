// The Select Palette Color dialog.
#include "mtpalclr.h"

#include "mlstate.h"
#include "mltrace.h"
#include "resource.h"
#include "vx_mat.h"

namespace
{

// The grid is square, so 16 on each side gives 256 cells, one per palette index.
constexpr int GRID_CELLS = 16; // cells on each side of the grid
constexpr int PALETTE_SIZE = GRID_CELLS * GRID_CELLS;

} // namespace

mtPalClr::mtPalClr(CWnd* parent) : CDialog(IDD_PALETTE_COLOR, parent) {}

void mtPalClr::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    // The lighting radios; the grid itself is subclassed in OnInitDialog, not bound here.
    DDX_Control(dx, IDC_PAL_UNLIT, m_radioUnlit);
    DDX_Control(dx, IDC_PAL_SMOOTH, m_radioSmooth);
    DDX_Control(dx, IDC_PAL_FLAT, m_radioFlat);
}

BOOL mtPalClr::OnCmdMsg(UINT nID, int nCode)
{
    // A double-click on a cell is the dialog's only command of its own.
    static const CommandEntry<mtPalClr> commands[] = {
        {LBN_DBLCLK, IDC_PALETTE_LIST, &mtPalClr::OnDblclkPaletteList},
    };
    if (dispatchCommand(this, commands, nID, nCode))
        return TRUE;
    return CDialog::OnCmdMsg(nID, nCode);
}

BOOL mtPalClr::OnInitDialog()
{
    // Subclassed before the base opening, so the grid's drawing and palette handling are
    // mtPalList's from the start.
    VERIFY(m_paletteList.SubclassDlgItem(IDC_PALETTE_LIST, this));
    CDialog::OnInitDialog();

    RECT client;
    m_paletteList.GetClientRect(&client);
    mlTrace("mtPalClr::OnInitDialog()\n");
    mlTrace("--> list box has dimensions (%d, %d, %d, %d)\n", static_cast<int>(client.left),
            static_cast<int>(client.top), static_cast<int>(client.right),
            static_cast<int>(client.bottom));
    // 16 items fill a column and 16 columns the list: index i lies in column i / 16, row i % 16.
    m_paletteList.SetItemHeight(0, static_cast<UINT>(client.bottom / GRID_CELLS));
    // Columns are a sixteenth of the client width, so 16 columns fit without scrolling.
    m_paletteList.SetColumnWidth(client.right / GRID_CELLS);
    for (int i = 0; i < PALETTE_SIZE; ++i)
        m_paletteList.SetItemData(m_paletteList.AddString(nullptr), static_cast<DWORD_PTR>(i));

    MaterialListEdit& doc = theMaterialListEdit;
    if (doc.isValid() && doc.getType() == VX_MAT_PALETTE)
    {
        // An index outside the palette selects no cell.
        m_paletteList.SetCurSel(doc.getPaletteIndex());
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
            // An unknown lighting value is shown as Unlit.
            m_radioUnlit.SetCheck(BST_CHECKED);
            mlTrace("mtPalColor::OnDialogInit() default lighting condition\n");
            break;
        }
    }
    else
    {
        // With no list or a non-Palette material, the dialog starts on cell 0 with Flat lighting.
        m_paletteList.SetCurSel(0);
        m_radioFlat.SetCheck(BST_CHECKED);
    }
    return TRUE;
}

void mtPalClr::OnOK()
{
    // Unlit is what remains when neither Smooth nor Flat is checked.
    int lighting = VX_LIGHT_UNLIT;
    if (m_radioSmooth.GetCheck() == BST_CHECKED)
        lighting = VX_LIGHT_SMOOTH;
    else if (m_radioFlat.GetCheck() == BST_CHECKED)
        lighting = VX_LIGHT_FLAT;

    MaterialListEdit& doc = theMaterialListEdit;
    int index = m_paletteList.GetCurSel();
    // With no cell selected, a Palette material keeps its old index.
    if (index == LB_ERR && doc.getType() == VX_MAT_PALETTE)
        index = doc.getPaletteIndex();
    doc.setPalette(lighting, index);
    CDialog::OnOK();
}

void mtPalClr::OnDblclkPaletteList()
{
    // Stores the clicked cell and lighting and ends the dialog, just as OK does.
    OnOK();
}
