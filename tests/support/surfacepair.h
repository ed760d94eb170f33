// Two guarded surfaces with the same random pixels, locked for their lifetime: one for the
// routine under test, one for its reference, compared pixel by pixel afterwards.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "guardedsurface.h"

struct SurfacePair
{
    GuardedSurface drawn, expected;

    SurfacePair(int width, int height, std::mt19937& rng)
        : drawn(width, height), expected(width, height)
    {
        drawn.lock();
        expected.lock();
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
            {
                const auto b = static_cast<std::uint8_t>(rng());
                *drawn.getAddress(x, y) = b;
                *expected.getAddress(x, y) = b;
            }
    }
    ~SurfacePair()
    {
        drawn.unlock();
        expected.unlock();
    }
    // The first differing pixel as text, empty when every pixel is equal.
    std::string firstDifference()
    {
        for (int y = 0; y < drawn.getHeight(); ++y)
            for (int x = 0; x < drawn.getWidth(); ++x)
                if (drawn.at(x, y) != expected.at(x, y))
                {
                    std::string s = "(";
                    s += std::to_string(x) + ", " + std::to_string(y) + "): ";
                    s += std::to_string(drawn.at(x, y)) + " instead of ";
                    s += std::to_string(expected.at(x, y));
                    return s;
                }
        return {};
    }
};
