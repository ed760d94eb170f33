// The rules that generate the trigonometry tables of core/math/m_trigtab.cpp. Shared by the
// generator program (gentrig.cpp) and the test that checks the checked-in tables against them.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace gentrig
{

constexpr long double PI = 3.141592653589793238462643383279502884L;

constexpr int COS_ENTRIES = 1025;
constexpr int ARCSIN_COARSE_ENTRIES = 449;
constexpr int ARCSIN_FINE_ENTRIES = 513;
constexpr int ARCTAN_ENTRIES = 513;

// Entries of the cosine table that the engine has always carried one higher than the rule.
struct CosException
{
    int index;
    uint16_t value;
};
constexpr CosException COS_EXCEPTIONS[] = {{477, 12191}, {656, 8766}, {886, 3443}, {906, 2950}};

// No entry lies within 1e-4 of a rounding boundary except the exact integers at the ends
// (asin(1) gives 16384 exactly), which the small bias keeps from falling one short.
constexpr long double FLOOR_BIAS = 1e-9L;

// round(16384 * cos(i * pi / 2048)), with the four exceptions.
inline std::vector<uint16_t> cosTable()
{
    std::vector<uint16_t> t(COS_ENTRIES);
    for (int i = 0; i < COS_ENTRIES; ++i)
        t[i] = uint16_t(std::lround(16384.0L * std::cos(i * PI / 2048.0L)));
    for (const CosException& e : COS_EXCEPTIONS)
        t[e.index] = e.value;
    return t;
}

// floor(65536 / (2 pi) * asin(i * 8 / 4096)): arguments 0 to 0.875 in steps of 1/512.
inline std::vector<uint16_t> arcSinCoarseTable()
{
    std::vector<uint16_t> t(ARCSIN_COARSE_ENTRIES);
    for (int i = 0; i < ARCSIN_COARSE_ENTRIES; ++i)
        t[i] = uint16_t(std::floor(65536.0L / (2 * PI) * std::asin(i * 8 / 4096.0L) + FLOOR_BIAS));
    return t;
}

// floor(65536 / (2 pi) * asin((3584 + j) / 4096)): arguments 0.875 to 1 in steps of 1/4096.
inline std::vector<uint16_t> arcSinFineTable()
{
    std::vector<uint16_t> t(ARCSIN_FINE_ENTRIES);
    for (int j = 0; j < ARCSIN_FINE_ENTRIES; ++j)
        t[j] = uint16_t(
            std::floor(65536.0L / (2 * PI) * std::asin((3584 + j) / 4096.0L) + FLOOR_BIAS));
    return t;
}

// round(16384 / (2 pi) * atan(q / 512) - 4q): what the linear 4q misses of the angle.
inline std::vector<uint8_t> arcTanCorrectionTable()
{
    std::vector<uint8_t> t(ARCTAN_ENTRIES);
    for (int q = 0; q < ARCTAN_ENTRIES; ++q)
        t[q] = uint8_t(std::lround(16384.0L / (2 * PI) * std::atan(q / 512.0L) - 4.0L * q));
    return t;
}

} // namespace gentrig
