// The dialog framework in one include: application, windows, dialogs and data exchange,
// controls, menus, common file dialogs, graphics objects, strings, resources and trace.
#pragma once

#include "fwapp.h"
#include "fwctrl.h"
#include "fwdefs.h"
#include "fwdlg.h"
#include "fwfiledlg.h"
#include "fwgdi.h"
#include "fwmenu.h"
#include "fwres.h"
#include "fwstring.h"
#include "fwtrace.h"
#include "fwwnd.h"
