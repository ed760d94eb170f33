// The paired rounding of two floats to int32 bit patterns: in every SSE rounding mode, with the
// invalid exception masked or not, it answers what the mode-free integer rounding answers.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <xmmintrin.h>

#include "fpround.h"
#include "ssemodes.h"

namespace
{

// Puts back the SSE control register the process had.
class SSEControl : public ::testing::Test
{
public:
    // Restores the control register saved at construction, so a rounding mode or exception mask
    // set by the test cannot reach later tests.
    ~SSEControl() override { _mm_setcsr(fSaved); }

    unsigned fSaved = _mm_getcsr();
};

// The halves test how ties are broken, and the values near and beyond ±2^31 and 3.0e9 test results
// outside the int32 range. Infinities, NaN and denormals are included too.
std::vector<float> edgeValues()
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The largest float below 2^31, which still fits in an int32, unlike 2^31 itself.
    const float below2To31 = std::nextafter(2147483648.0f, 0.0f);
    return {0.0f,           -0.0f,       0.5f,        -0.5f,        1.5f,        -1.5f,
            2.5f,           -2.5f,       0.49999997f, -0.49999997f, 3.75f,       -3.25f,
            123456.5f,      -8388607.5f, 16777216.0f, below2To31,   -below2To31, 2147483648.0f,
            -2147483648.0f, 3.0e9f,      -3.0e9f,     inf,          -inf,        nan,
            1.0e-40f,       -1.0e-40f};
}

TEST_F(SSEControl, PairedRoundingAnswersTheIntegerRoundingInEveryMode)
{
    std::vector<float> values = edgeValues();
    std::mt19937 rng(7);
    std::uniform_int_distribution<std::uint32_t> bits;
    for (int i = 0; i < 2000; ++i)
        values.push_back(std::bit_cast<float>(bits(rng)));
    // Multiples of 1/8 from -256 to 255.875, many of them exact halves, so ties come up often.
    for (int i = 0; i < 2000; ++i)
        values.push_back(static_cast<float>(static_cast<int>(bits(rng) % 4096) - 2048) / 8.0f);

    for (const testsse::Mode& mode : testsse::kModes)
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            const float a = values[i];
            // The stride pairs each value with a different partner, so both slots see every value.
            const float b = values[(i * 7 + 3) % values.size()];
            _mm_setcsr(mode.csr);
            const GFXFloatPair pair = gfxRoundFloatPair(a, b);
            // Restored at once, so the reference rounding and the assertions run under the
            // process's own mode.
            _mm_setcsr(fSaved);
            const std::string what =
                std::string(mode.name) + " of " + std::to_string(a) + ", " + std::to_string(b);
            ASSERT_EQ(std::bit_cast<std::int32_t>(pair.first), gfxRoundFloatBits(a)) << what;
            ASSERT_EQ(std::bit_cast<std::int32_t>(pair.second), gfxRoundFloatBits(b)) << what;
        }
}

} // namespace
