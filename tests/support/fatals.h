// Fatal assertions under test: the text of the one a call raises, and a scope in which they are
// answered with Retry, as a user at the box would, so the routine goes on.
#pragma once

#include <string>
#include <vector>

#include "assertlog.h"
#include "win32.h"

// The text of the fatal assertion f raises; empty when it raises none. Fatal assertions are
// thrown while f runs and afterwards are handled as they were before.
template <typename F> std::string fatalText(F&& f)
{
    const bool wasThrowing = AssertLog::throwsOnFatal();
    AssertLog::setThrowOnFatal(true);
    std::string text;
    try
    {
        f();
    }
    catch (const AssertException& e)
    {
        text = e.message;
    }
    AssertLog::setThrowOnFatal(wasThrowing);
    return text;
}

// While it lives, fatal assertions show their box and the box is answered with Retry, so the
// routine goes on; it records the texts.
class RetryFatals
{
public:
    RetryFatals()
    {
        sfTexts.clear();
        AssertLog::setThrowOnFatal(false);
        fPrevious = setMessageBoxHook(answer);
    }
    ~RetryFatals()
    {
        setMessageBoxHook(fPrevious);
        AssertLog::setThrowOnFatal(true);
    }
    RetryFatals(const RetryFatals&) = delete;
    RetryFatals& operator=(const RetryFatals&) = delete;

    const std::vector<std::string>& texts() const { return sfTexts; }

private:
    static int answer(HWND, const char* text, const char*, UINT)
    {
        sfTexts.emplace_back(text);
        return IDRETRY;
    }
    static inline std::vector<std::string> sfTexts;
    MessageBoxHook fPrevious;
};
