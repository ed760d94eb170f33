// A test fixture for code that runs dialogs: a script host whose failures (an unexpected
// dialog or message box, an action the user could not do, answers never used) fail the
// test, with the framework's trace switched on and recorded in host.trace().
#pragma once

#include "framework.h"
#include "fwhost.h"
#include "scripthost.h"

#include <gtest/gtest.h>

#include <string>

class ScriptHostFixture : public ::testing::Test
{
protected:
    ScriptHostFixture()
    {
        host.setFailureHandler([](const std::string& failure) { ADD_FAILURE() << failure; });
        setTraceEnabled(true);
    }

    ScriptHost host;
};
