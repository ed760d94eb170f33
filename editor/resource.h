// The editor's resources: the ids of its dialog templates, controls, menu commands, strings and
// icon, and the registration that makes them known to the dialog framework.
#pragma once

#include "wintypes.h"

// Dialog templates.
constexpr UINT IDD_ABOUTBOX = 100;
constexpr UINT IDD_QUORVEL_DIALOG = 102;
constexpr UINT IDD_EDIT_TEXTURE = 130;
constexpr UINT IDD_CREATE_DIALOG = 131;
constexpr UINT IDD_PALETTE_COLOR = 132;
constexpr UINT IDD_RGB_DIALOG = 133;

// Strings.
constexpr UINT IDS_ABOUTBOX = 101;

// The application icon and the main dialog's menu.
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_MENU = 129;

// The system menu item that opens the About box.
constexpr UINT IDM_ABOUTBOX = 0x10;

// Controls of the main dialog.
constexpr int IDC_MAT_LIST_BOX = 1000;
constexpr int IDC_BUTTON_MT_APPEND = 1005;
constexpr int IDC_BUTTON_MT_DELETE = 1006;
constexpr int IDC_BUTTON_MT_EDRGB = 1007;
constexpr int IDC_BUTTON_MT_EDPAL = 1009;
constexpr int IDC_BUTTON_MT_EDTEXT = 1010;
constexpr int IDC_BUTTON_MT_NULL = 1018;
constexpr int IDC_PALETTE_NAME = 1020;
constexpr int IDC_LEVELS_TOTAL = 1026;
constexpr int IDC_PREVIEW = 1027;
constexpr int IDC_DTL_SPIN = 1044;
constexpr int IDC_DETAIL_LEVEL = 1046;
constexpr int IDC_PREVIEW_FRAME = 1048;

// Controls of the Edit Texture dialog: the frame that names the texture, the preview's
// placeholder, Load New, the lighting buttons and the attribute boxes.
constexpr int IDC_TEX_SMOOTH = 1001;
constexpr int IDC_TEX_FLAT = 1002;
constexpr int IDC_TEX_UNLIT = 1003;
constexpr int IDC_BUTTON_LOAD_NEW = 1005;
constexpr int IDC_TEX_TRANSPARENT = 1011;
constexpr int IDC_TEX_TRANSLUCENT = 1012;
constexpr int IDC_TEX_PERSPECTIVE = 1013;
constexpr int IDC_TEX_FLIPX = 1014;
constexpr int IDC_TEX_FLIPY = 1015;
constexpr int IDC_TEX_ROTATE = 1016;
constexpr int IDC_STATIC_BMP_NAME = 1019;
constexpr int IDC_TEXTURE_PREVIEW = 1028;

// Controls of the Create New Material dialog.
constexpr int IDC_EDIT_DETAIL_LEVELS = 1017;

// Controls of the Select Palette Color dialog; its lighting buttons have ids of their own.
constexpr int IDC_PALETTE_LIST = 1000;
constexpr int IDC_PAL_SMOOTH = 1001;
constexpr int IDC_PAL_FLAT = 1002;
constexpr int IDC_PAL_UNLIT = 1003;

// Controls of the Edit RGB dialog: a scroll bar and an edit for each value, the swatch, the
// lighting buttons and the button that stores the colour.
constexpr int IDC_RGB_FLAT = 1001;
constexpr int IDC_RGB_SMOOTH = 1002;
constexpr int IDC_RGB_UNLIT = 1003;
constexpr int IDC_SCROLL_RED = 1029;
constexpr int IDC_SCROLL_BLUE = 1030;
constexpr int IDC_SCROLL_GREEN = 1031;
constexpr int IDC_SCROLL_HUE = 1032;
constexpr int IDC_SCROLL_SAT = 1033;
constexpr int IDC_SCROLL_LUM = 1034;
constexpr int IDC_EDIT_RED = 1035;
constexpr int IDC_EDIT_BLUE = 1036;
constexpr int IDC_EDIT_GREEN = 1037;
constexpr int IDC_EDIT_HUE = 1038;
constexpr int IDC_EDIT_SAT = 1039;
constexpr int IDC_EDIT_LUM = 1040;
constexpr int IDC_RGB_OK = 1043;
constexpr int IDC_RGB_PREVIEW = 1045;

// Menu commands.
constexpr UINT ID_FILE_NEW = 57600;
constexpr UINT ID_FILE_OPEN = 57601;
constexpr UINT ID_FILE_SAVE = 57603;
constexpr UINT ID_FILE_SAVEAS = 32774;
constexpr UINT ID_FILE_EXIT = 32775;
constexpr UINT ID_PALETTE_OPEN = 32776;
constexpr UINT ID_FILE_SAVEASTEXT = 32777;

// Size of the main dialog's template, in dialog units.
constexpr int QUORVEL_DIALOG_WIDTH = 265;
constexpr int QUORVEL_DIALOG_HEIGHT = 137;
// Sizes of the Select Palette Color and Edit RGB dialogs' templates, in dialog units.
constexpr int PALETTE_COLOR_WIDTH = 280;
constexpr int PALETTE_COLOR_HEIGHT = 177;
constexpr int RGB_DIALOG_WIDTH = 222;
constexpr int RGB_DIALOG_HEIGHT = 166;

// Registers the templates, the menu, the string table and the icon with the framework. The
// application object does it when it is made, before any dialog can run.
void registerQuorvelResources();
