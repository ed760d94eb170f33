// The editor's resources as data: what the original program carried in its resource script.
#include "resource.h"

#include "fwdefs.h"
#include "fwres.h"

#include <utility>
#include <vector>

namespace
{

// Several controls in one dialog share this id, so ids need to be distinct only among the controls
// that are looked up.
constexpr int NO_ID = -1; // labels and frames that nothing refers to
// Every dialog below starts from this style; the main dialog adds WS_MINIMIZEBOX, and the palette
// and RGB dialogs add DS_CENTER.
constexpr DWORD DIALOG_STYLE = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;
// Each push button is its own tab stop, while RADIO carries none: in a radio group only the first
// button adds WS_GROUP | WS_TABSTOP, so Tab enters the group once and the arrow keys move inside
// it.
constexpr DWORD PUSH = BS_PUSHBUTTON | WS_TABSTOP;
constexpr DWORD RADIO = BS_AUTORADIOBUTTON;

// Takes its arguments in template order (kind, id, text, style, then x, y, width, height in dialog
// units), so each control in the lists below reads as one row.
DialogItemTemplate item(FwControl kind, int id, const char* text, DWORD style, int x, int y, int cx,
                        int cy)
{
    return DialogItemTemplate{kind, id, text, style, x, y, cx, cy};
}

// The only dialog with a menu (IDR_MENU); the others pass 0. Its size comes from resource.h rather
// than literals.
DialogTemplate mainDialog()
{
    using enum FwControl;
    // The up-down control relies on order: UDS_AUTOBUDDY takes the control created just before it
    // as its buddy, which is the IDC_DETAIL_LEVEL edit, and UDS_SETBUDDYINT writes its position
    // there. Moving either item breaks that pairing. The IDC_PREVIEW static (110..170 by 15..50)
    // sits inside the Preview frame (105..175 by 5..55).
    return DialogTemplate{
        IDD_QUORVEL_DIALOG,
        "Quorvel",
        "MS Sans Serif",
        8,
        DIALOG_STYLE | WS_MINIMIZEBOX,
        0,
        0,
        QUORVEL_DIALOG_WIDTH,
        QUORVEL_DIALOG_HEIGHT,
        IDR_MENU,
        {
            item(listBox, IDC_MAT_LIST_BOX, "",
                 LBS_NOTIFY | WS_VSCROLL | WS_BORDER | LBS_NOINTEGRALHEIGHT | WS_TABSTOP, 10, 20,
                 80, 85),
            item(staticText, NO_ID, "Materials", SS_LEFT, 10, 10, 80, 10),
            item(button, IDC_BUTTON_MT_APPEND, "Append", PUSH, 195, 10, 49, 14),
            item(button, IDC_BUTTON_MT_DELETE, "Delete", PUSH, 195, 30, 49, 14),
            item(button, IDC_BUTTON_MT_EDRGB, "Edit as RGB...", PUSH, 185, 55, 70, 14),
            item(button, IDC_BUTTON_MT_EDPAL, "Edit as Palette...", PUSH, 185, 75, 70, 14),
            item(button, IDC_BUTTON_MT_EDTEXT, "Edit as Texture...", PUSH, 185, 95, 70, 14),
            item(button, IDC_BUTTON_MT_NULL, "Null Entry", PUSH, 185, 115, 70, 14),
            item(button, IDC_PREVIEW_FRAME, "Preview", BS_GROUPBOX, 105, 5, 70, 50),
            item(staticText, IDC_PREVIEW, "", SS_LEFT, 110, 15, 60, 35),
            item(staticText, NO_ID, "Current Palette:  ", SS_LEFT, 10, 120, 54, 8),
            item(staticText, IDC_PALETTE_NAME, "", SS_LEFT, 75, 120, 65, 8),
            item(staticText, NO_ID, "Current Detail Level:  ", SS_LEFT, 105, 65, 69, 8),
            item(edit, IDC_DETAIL_LEVEL, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 120, 80, 15,
                 13),
            item(upDown, IDC_DTL_SPIN, "", UDS_ARROWKEYS | UDS_AUTOBUDDY | UDS_SETBUDDYINT, 145, 80,
                 10, 14),
            item(staticText, IDC_LEVELS_TOTAL, "   ", SS_LEFT, 110, 95, 7, 8),
            item(staticText, NO_ID, "Levels Total  ", SS_LEFT, 130, 95, 44, 8),
        },
    };
}

// The group box IDC_STATIC_BMP_NAME doubles as the texture's label, since its caption is its text.
// Load New reuses 1005, the main dialog's Append id, which is harmless because ids are looked up
// per dialog.
DialogTemplate editTextureDialog()
{
    using enum FwControl;
    // Unlike radio buttons, each check box is a tab stop of its own.
    constexpr DWORD CHECK = BS_AUTOCHECKBOX | WS_TABSTOP;
    // WS_GROUP on Transparent ends the lighting radio group, so the arrow keys do not run from
    // Unlit into the check boxes. WS_GROUP on OK likewise closes the check-box group.
    return DialogTemplate{
        IDD_EDIT_TEXTURE,
        "Edit Texture",
        "MS Sans Serif",
        8,
        DIALOG_STYLE,
        0,
        0,
        265,
        132,
        0,
        {
            item(button, IDC_STATIC_BMP_NAME, "Filename.bmp", BS_GROUPBOX, 10, 5, 80, 60),
            item(staticText, IDC_TEXTURE_PREVIEW, "", SS_LEFT, 15, 15, 70, 45),
            item(button, IDC_BUTTON_LOAD_NEW, "Load New...", PUSH, 10, 75, 49, 14),
            item(button, NO_ID, "Lighting", BS_GROUPBOX, 100, 5, 155, 25),
            item(button, IDC_TEX_SMOOTH, "Smooth", BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 110,
                 15, 40, 10),
            item(button, IDC_TEX_FLAT, "Flat", BS_AUTORADIOBUTTON, 155, 15, 40, 10),
            item(button, IDC_TEX_UNLIT, "Unlit", BS_AUTORADIOBUTTON, 205, 15, 40, 10),
            item(button, NO_ID, "Texture Attributes", BS_GROUPBOX, 100, 40, 150, 60),
            item(button, IDC_TEX_TRANSPARENT, "Transparent", CHECK | WS_GROUP, 110, 55, 55, 10),
            item(button, IDC_TEX_TRANSLUCENT, "Translucent", CHECK, 110, 70, 55, 10),
            item(button, IDC_TEX_PERSPECTIVE, "Perspective", CHECK, 110, 85, 55, 10),
            item(button, IDC_TEX_FLIPX, "FlipX", CHECK, 195, 55, 40, 10),
            item(button, IDC_TEX_FLIPY, "FlipY", CHECK, 195, 70, 40, 10),
            item(button, IDC_TEX_ROTATE, "Rotate", CHECK, 195, 85, 43, 10),
            item(button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 40, 110, 65, 14),
            item(button, IDCANCEL, "Cancel", PUSH, 130, 110, 65, 14),
        },
    };
}

// One edit for the number of detail levels, plus OK and Cancel with the standard ids.
DialogTemplate createDialog()
{
    using enum FwControl;
    return DialogTemplate{
        IDD_CREATE_DIALOG,
        "Create New Material",
        "MS Sans Serif",
        8,
        DIALOG_STYLE,
        0,
        0,
        160,
        55,
        0,
        {
            item(staticText, NO_ID, "Number of Detail Levels:  ", SS_LEFT, 10, 12, 90, 8),
            item(edit, IDC_EDIT_DETAIL_LEVELS, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 105, 10,
                 40, 13),
            item(button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 25, 33, 50, 14),
            item(button, IDCANCEL, "Cancel", PUSH, 85, 33, 50, 14),
        },
    };
}

// LBS_OWNERDRAWFIXED means the list paints none of its entries: its owner draws each one at a
// fixed height. LBS_MULTICOLUMN lays the entries out in columns rather than scrolling one long
// column.
DialogTemplate paletteColorDialog()
{
    using enum FwControl;
    return DialogTemplate{
        IDD_PALETTE_COLOR,
        "Select Palette Color",
        "MS Sans Serif",
        8,
        DIALOG_STYLE | DS_CENTER,
        0,
        0,
        PALETTE_COLOR_WIDTH,
        PALETTE_COLOR_HEIGHT,
        0,
        {
            item(listBox, IDC_PALETTE_LIST, "",
                 LBS_OWNERDRAWFIXED | LBS_MULTICOLUMN | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT |
                     WS_BORDER | WS_TABSTOP,
                 5, 5, 175, 165),
            item(button, NO_ID, "Lighting", BS_GROUPBOX, 205, 5, 60, 65),
            item(button, IDC_PAL_SMOOTH, "Smooth ", RADIO | WS_GROUP | WS_TABSTOP, 215, 20, 37, 10),
            item(button, IDC_PAL_FLAT, "Flat", RADIO, 215, 35, 35, 10),
            item(button, IDC_PAL_UNLIT, "Unlit", RADIO, 215, 50, 35, 10),
            item(button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_GROUP | WS_TABSTOP, 200, 85, 70, 14),
            item(button, IDCANCEL, "Cancel", PUSH, 200, 110, 70, 14),
        },
    };
}

// One value of the RGB dialog: its label, its bar and its edit on one row.
void addValueRow(std::vector<DialogItemTemplate>& items, const char* label, int barId, int editId,
                 int y)
{
    using enum FwControl;
    // Label at x 10, bar from x 30 to 115, edit from x 125 to 145.
    items.push_back(item(staticText, NO_ID, label, SS_LEFT, 10, y, 20, 8));
    items.push_back(item(scrollBar, barId, "", SBS_HORZ, 30, y, 85, 11));
    // The edit starts one unit higher and is 13 tall against the bar's 11, so both centre on y +
    // 5.5. For the row at y 10, the bar spans 10..21 and the edit spans 9..22.
    items.push_back(
        item(edit, editId, "", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 125, y - 1, 20, 13));
}

// Built in a vector because the six value rows repeat. Items are pushed in creation order, which
// is also the tab and radio-group order. The rows at y 10/30/50 fit in the first frame (0..65),
// and the rows at 80/100/120 fit in the second (70..135); the last edit ends at 133.
DialogTemplate rgbDialog()
{
    using enum FwControl;
    std::vector<DialogItemTemplate> items;
    // An unlabelled frame around the red, green and blue rows.
    items.push_back(item(button, NO_ID, "", BS_GROUPBOX, 5, 0, 145, 65));
    addValueRow(items, "Red ", IDC_SCROLL_RED, IDC_EDIT_RED, 10);
    addValueRow(items, "Green", IDC_SCROLL_GREEN, IDC_EDIT_GREEN, 30);
    addValueRow(items, "Blue", IDC_SCROLL_BLUE, IDC_EDIT_BLUE, 50);
    // The second unlabelled frame, around hue, saturation and luminance.
    items.push_back(item(button, NO_ID, "", BS_GROUPBOX, 5, 70, 145, 65));
    addValueRow(items, "Hue", IDC_SCROLL_HUE, IDC_EDIT_HUE, 80);
    addValueRow(items, "Sat", IDC_SCROLL_SAT, IDC_EDIT_SAT, 100);
    addValueRow(items, "Lum", IDC_SCROLL_LUM, IDC_EDIT_LUM, 120);
    items.push_back(item(button, NO_ID, "Preview", BS_GROUPBOX, 160, 0, 55, 65));
    items.push_back(item(staticText, IDC_RGB_PREVIEW, "", SS_LEFT, 165, 10, 45, 50));
    items.push_back(item(button, NO_ID, "Lighting", BS_GROUPBOX, 165, 70, 45, 55));
    // Here Flat comes first and starts the group. It holds id 1001, as Smooth does in the texture
    // and palette dialogs, so code shared across dialogs cannot assume that 1001 means the same
    // lighting.
    items.push_back(
        item(button, IDC_RGB_FLAT, "Flat", RADIO | WS_GROUP | WS_TABSTOP, 170, 80, 37, 10));
    items.push_back(item(button, IDC_RGB_SMOOTH, "Smooth", RADIO, 170, 95, 37, 10));
    items.push_back(item(button, IDC_RGB_UNLIT, "Unlit", RADIO, 170, 110, 37, 10));
    // An ordinary push button: Enter sends the dialog's OK id, which only traces.
    items.push_back(item(button, IDC_RGB_OK, "OK", PUSH | WS_GROUP, 35, 145, 55, 14));
    items.push_back(item(button, IDCANCEL, "Cancel", PUSH, 130, 145, 55, 14));
    // DS_CENTER places the dialog at the centre, so the 0, 0 position is not used.
    return DialogTemplate{
        IDD_RGB_DIALOG,
        "Edit RGB",
        "MS Sans Serif",
        8,
        DIALOG_STYLE | DS_CENTER,
        0,
        0,
        RGB_DIALOG_WIDTH,
        RGB_DIALOG_HEIGHT,
        0,
        std::move(items),
    };
}

// A caption line and a default OK button, which closes the box through IDOK.
DialogTemplate aboutDialog()
{
    using enum FwControl;
    return DialogTemplate{
        IDD_ABOUTBOX,
        "About quorvel",
        "MS Sans Serif",
        8,
        DIALOG_STYLE,
        0,
        0,
        180,
        50,
        0,
        {
            item(staticText, NO_ID, "quorvel", SS_LEFT, 15, 15, 100, 8),
            item(button, IDOK, "OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 125, 12, 45, 14),
        },
    };
}

// A plain command: its id is sent on selection, with no flags and no submenu.
MenuItemTemplate command(const char* text, UINT id)
{
    return MenuItemTemplate{text, id, 0, {}};
}

// A submenu header: its id stays 0 because MF_POPUP entries send no command.
MenuItemTemplate popup(const char* text, std::vector<MenuItemTemplate> items)
{
    return MenuItemTemplate{text, 0, MF_POPUP, std::move(items)};
}

// The separator entry has empty text, id 0 and MF_SEPARATOR only. File's New, Open and Save use
// ids in the framework's standard range, while the editor's own commands use the 327xx ids.
MenuTemplate mainMenu()
{
    return MenuTemplate{
        IDR_MENU,
        {
            popup("&File",
                  {
                      command("&New...", ID_FILE_NEW),
                      command("&Open...", ID_FILE_OPEN),
                      command("&Save", ID_FILE_SAVE),
                      command("Save &As...", ID_FILE_SAVEAS),
                      command("Save As Text...", ID_FILE_SAVEASTEXT),
                      MenuItemTemplate{"", 0, MF_SEPARATOR, {}},
                      command("E&xit", ID_FILE_EXIT),
                  }),
            popup("&Palette", {command("&Open...", ID_PALETTE_OPEN)}),
        },
    };
}

} // namespace

// Each builder makes its template on the call, so nothing here holds static state. All six
// dialogs, the menu, the strings and the icon are registered under the ids from resource.h.
void registerQuorvelResources()
{
    fwAddDialogTemplate(editTextureDialog());
    fwAddDialogTemplate(aboutDialog());
    fwAddDialogTemplate(mainDialog());
    fwAddDialogTemplate(createDialog());
    fwAddDialogTemplate(paletteColorDialog());
    fwAddDialogTemplate(rgbDialog());
    fwAddMenuTemplate(mainMenu());

    // The text of the system-menu item whose command is IDM_ABOUTBOX; the & marks A as its key.
    fwAddString(IDS_ABOUTBOX, "&About quorvel...");
    // Status-line prompts of the menu commands.
    fwAddString(ID_FILE_SAVEAS, "Save Material List with a new name");
    fwAddString(ID_FILE_EXIT, "Quit the application");
    fwAddString(ID_PALETTE_OPEN, "Open a palette file");
    fwAddString(ID_FILE_NEW, "Create new Material List");
    fwAddString(ID_FILE_OPEN, "Open Material List");
    fwAddString(ID_FILE_SAVE, "Save Material List");

    // The icon is registered under IDR_MAINFRAME with the colour RGB(0, 128, 128).
    fwAddIcon(IDR_MAINFRAME, RGB(0, 128, 128));
}
