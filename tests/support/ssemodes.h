// SSE control register values that cases set to show a result does not hang on the rounding
// mode or on whether the invalid exception is masked.
#pragma once

namespace testsse
{

struct Mode
{
    const char* name;
    unsigned csr;
};

inline constexpr Mode kModes[] = {{"nearest", 0x1F80},
                                  {"toward zero", 0x7F80},
                                  {"upward", 0x5F80},
                                  {"downward", 0x3F80},
                                  {"nearest, invalid unmasked", 0x1F00},
                                  {"toward zero, invalid unmasked", 0x7F00}};

} // namespace testsse
