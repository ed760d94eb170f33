// Shared fixture of the framework's tests: a script host whose failures fail the test, trace
// on, and small helpers for templates.
#pragma once

#include "framework.h"
#include "fwhost.h"
#include "scripthost.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FrameworkTest : public ::testing::Test
{
protected:
    FrameworkTest()
    {
        host.setFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
        setTraceEnabled(true);
    }
    ~FrameworkTest() override { fwClearResources(); }

    ScriptHost host;
};

inline DialogItemTemplate button(int id, const char* text, DWORD style, int x, int y, int cx = 50,
                                 int cy = 14)
{
    return DialogItemTemplate{FwControl::button, id, text, style, x, y, cx, cy};
}

inline DialogItemTemplate control(FwControl kind, int id, DWORD style, int x, int y, int cx,
                                  int cy, const char* text = "")
{
    return DialogItemTemplate{kind, id, text, style, x, y, cx, cy};
}

inline DialogTemplate dialogTemplate(UINT id, const char* caption,
                                     std::vector<DialogItemTemplate> items, UINT menuId = 0)
{
    return DialogTemplate{id,  caption, "MS Sans Serif", 8, WS_CAPTION | WS_SYSMENU | DS_MODALFRAME,
                          0,   0,       200,            120, menuId, std::move(items)};
}
