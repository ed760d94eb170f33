// What the FLTK host tells a window manager about its windows, shared by the host's sources.
// Boxes, choosers and modal dialogs are dialogs of the window they belong to: transient for it
// (a manager keeps them above it, and minimises and restores them with it), of the dialog
// window type, of a fixed size and without Minimize and Maximize (every template of the program
// has a fixed frame). They take the keyboard focus once they are on the screen, whatever the
// pointer is over.
#pragma once

#include <FL/Fl_Window.H>
#include <FL/x.H>

// Shows window as a dialog of the X window owner (0: a window of its own). The hints are in
// place before a manager looks at the window.
void fltkShowDialog(Fl_Window& window, Window owner);
// Puts the hints back after FLTK rewrote them (it does on every size change of a shown window).
void fltkDialogHints(Fl_Window& window, Window owner);
// Gives window the keyboard focus and raises it once it is viewable: true when done, false
// while it is not yet on the screen (call again from the loop).
bool fltkFocusWhenViewable(Fl_Window& window);
// Makes every X error a line on standard error that ends nothing (before the display opens).
void fltkHandleXErrors();
