// The editor's program-wide objects in one place, so that the dialogs and the preview reach them
// without including one another: the palettes (mlpalette.h), the document and the application
// object, and the Save As step that both the File menu and the main dialog's close prompt take.
#pragma once

#include "mledit.h"
#include "mlpalette.h"

class CQuorvelApp;

extern MaterialListEdit theMaterialListEdit;
extern CQuorvelApp theApp;

// The Open and Save As dialogs' filter.
inline constexpr const char* MATERIAL_LIST_FILTER =
    "Material List (*.ZML)|*.ZML|All files (*.*)|*.*||";

// The Save As dialog, then the save under the chosen name; nothing without a list or on Cancel.
// A failed save is said in a box and leaves the document's name and path as they were.
void saveMaterialListAs();
// Tells the user in a box that a file command failed: "Unable to <action> <file>" and why.
void showFileFailure(const char* action, const char* file, const char* reason);
