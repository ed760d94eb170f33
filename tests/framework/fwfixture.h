// The framework tests' fixture and small helpers for templates.
#pragma once

#include "framework_fixture.h"

#include <string>
#include <vector>

// The framework's own tests also forget the resources they registered.
class FrameworkTest : public ScriptHostFixture
{
protected:
    // Without this, templates registered in one test would still be found by the next.
    ~FrameworkTest() override { fwClearResources(); }
};

// Buttons default to 50 by 14 dialog units; x and y give the top-left corner in dialog units.
inline DialogItemTemplate button(int id, const char* text, DWORD style, int x, int y, int cx = 50,
                                 int cy = 14)
{
    return DialogItemTemplate{FwControl::button, id, text, style, x, y, cx, cy};
}

inline DialogItemTemplate control(FwControl kind, int id, DWORD style, int x, int y, int cx, int cy,
                                  const char* text = "")
{
    return DialogItemTemplate{kind, id, text, style, x, y, cx, cy};
}

inline DialogTemplate dialogTemplate(UINT id, const char* caption,
                                     std::vector<DialogItemTemplate> items, UINT menuId = 0)
{
    // Every dialog is 200 by 120 du at 0,0, with an 8-point font, a caption, a system menu and a
    // modal frame.
    return DialogTemplate{
        id,  caption, "MS Sans Serif", 8, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 0, 0, 200,
        120, menuId,  std::move(items)};
}
