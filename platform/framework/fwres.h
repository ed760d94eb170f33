// The program's resources as data: dialog templates in dialog units, menus, the string table
// and icons. A program registers its resources once at start-up (before the first dialog runs);
// dialogs, menus, CString::LoadString and CWinApp::LoadIcon look them up by id.
#pragma once

#include "fwdefs.h"

#include <string>
#include <vector>

// The kinds of control a dialog template holds.
enum class FwControl
{
    button, // push, default push, check box, radio button, group box (BS_* style)
    edit,
    staticText,
    listBox,
    scrollBar,
    upDown, // the up-down (spin) control
};

// One control of a dialog template; position and size in dialog units.
struct DialogItemTemplate
{
    FwControl kind;
    int id; // -1 for labels and frames that nothing refers to
    std::string text;
    DWORD style; // WS_* and the kind's own styles; WS_CHILD and WS_VISIBLE are implied
    int x, y, cx, cy;
};

struct DialogTemplate
{
    UINT id;
    std::string caption;
    std::string fontName;
    int fontSize;
    DWORD style;                           // WS_CAPTION, WS_SYSMENU, DS_MODALFRAME ...
    int x, y, cx, cy;                      // dialog units
    UINT menuId;                           // 0 for none
    std::vector<DialogItemTemplate> items; // in tab (creation) order
};

struct MenuItemTemplate
{
    std::string text; // empty for a separator
    UINT id;          // 0 for a separator or a popup
    UINT flags;       // MF_SEPARATOR, MF_POPUP, MF_GRAYED, MF_CHECKED
    std::vector<MenuItemTemplate> popup;
};

struct MenuTemplate
{
    UINT id;
    std::vector<MenuItemTemplate> items;
};

// Registration copies the resource; a second one with the same id replaces the first.
void fwAddDialogTemplate(const DialogTemplate& dialog);
void fwAddMenuTemplate(const MenuTemplate& menu);
void fwAddString(UINT id, const char* text);
// Icons of this display are framed squares of one colour.
void fwAddIcon(UINT id, COLORREF color);
// Forgets every registered resource (tests).
void fwClearResources();

// Lookups: null when nothing has that id.
const DialogTemplate* fwFindDialogTemplate(UINT id);
const MenuTemplate* fwFindMenuTemplate(UINT id);
const char* fwFindString(UINT id);
// The registered icon's colour; false when there is none.
[[nodiscard]] bool fwFindIcon(UINT id, COLORREF* color);

// Every registered dialog template, by id.
std::vector<const DialogTemplate*> fwDialogTemplates();

// A template rectangle in pixels: position and size each converted with the base units
// (x = du * units.x / 4, y = du * units.y / 8, truncating); the framework's 6 x 13 by default.
RECT fwTemplateRect(int x, int y, int cx, int cy, FwBaseUnits units = FwBaseUnits{});
