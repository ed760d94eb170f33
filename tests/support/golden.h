// Whole-scene picture tests: a drawn 8-bit picture against its checked-in golden BMP. A
// picture that differs is kept beside the build to be looked at; QUORVEL_UPDATE_GOLDEN=1
// rewrites the golden file from the picture instead.
#ifndef TESTS_SUPPORT_GOLDEN_H
#define TESTS_SUPPORT_GOLDEN_H

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "g_bitmap.h"

inline std::vector<char> fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// picture is written to scratch (or over golden when updating) and compared byte for byte;
// on a difference it is kept as keptName in the build folder.
inline void expectMatchesGolden(GFXBitmap& picture, const std::string& golden,
                                const std::string& scratch, const char* keptName)
{
    const char* update = std::getenv("QUORVEL_UPDATE_GOLDEN");
    const std::string written = (update && *update) ? golden : scratch;
    ASSERT_TRUE(picture.write(written.c_str(), GFX_BMP_WRITE_MSBITMAP));
    const std::vector<char> expected = fileBytes(golden);
    ASSERT_FALSE(expected.empty()) << "no golden file " << golden;
    if (fileBytes(written) == expected)
        return;
    const std::string drawn = std::string(QUORVEL_BINARY_DIR) + "/" + keptName;
    EXPECT_TRUE(picture.write(drawn.c_str(), GFX_BMP_WRITE_MSBITMAP));
    ADD_FAILURE() << "the scene, kept in " << drawn << ", differs from " << golden
                  << "; if the new picture is right, rewrite the golden file with "
                     "QUORVEL_UPDATE_GOLDEN=1";
}

#endif
