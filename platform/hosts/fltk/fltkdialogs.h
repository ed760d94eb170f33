// The FLTK host's common dialogs, shared by its sources only: the message box and the file
// chooser.
#pragma once

#include "fwhost.h"

#include <string>

class FltkHost;

// A modal message box with the buttons and icon of type, centred over the rectangle over
// (screen coordinates), a dialog of the X window owner (0: none, fltkwm.h); the answer (IDOK,
// IDCANCEL, IDYES ...). Paints of the windows behind it go on being delivered while it waits.
int fltkMessageBox(FltkHost& host, const char* text, const char* caption, UINT type,
                   const RECT& over, unsigned long owner);
// The host's file chooser for a request, centred over the rectangle over (screen
// coordinates), a dialog of the X window owner: true with the chosen path when confirmed.
// Paints of the windows behind it go on being delivered while it waits.
[[nodiscard]] bool fltkFileDialog(FltkHost& host, const FwFileRequest& request, const RECT& over,
                                  unsigned long owner, std::string& path);
