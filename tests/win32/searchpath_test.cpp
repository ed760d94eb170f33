// The platform's path calls: splitting and joining with both separators, and SearchPathA.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "searchpath.h"

namespace
{

// Each case shows how a path is split. The directory keeps its closing separator, and either '\\'
// or '/' can end it. Only a dot after the last separator starts the extension, so "dir.d/file" has
// none and "dir/file.tar.gz" keeps "file.tar" as its name. A name whose only dot is its first
// character, such as ".hidden", is all extension.
TEST(SplitPath, SplitsAtBothSeparatorsAndTheLastDot)
{
    struct Case
    {
        std::string path;
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
    };
    const Case cases[] = {
        {"C:\\dir\\sub\\file.ext", "C:", "\\dir\\sub\\", "file", ".ext"},
        {"dir/file.tar.gz", "", "dir/", "file.tar", ".gz"},
        {"mixed\\a/b.c", "", "mixed\\a/", "b", ".c"},
        {"dir.d/file", "", "dir.d/", "file", ""},
        {"file", "", "", "file", ""},
        {".hidden", "", "", "", ".hidden"},
        {"/abs/", "", "/abs/", "", ""},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases)
    {
        char drive[_MAX_DRIVE], dir[_MAX_DIR], fname[_MAX_FNAME], ext[_MAX_EXT];
        _splitpath(c.path.c_str(), drive, dir, fname, ext);
        EXPECT_STREQ(drive, c.drive) << c.path;
        EXPECT_STREQ(dir, c.dir) << c.path;
        EXPECT_STREQ(fname, c.fname) << c.path;
        EXPECT_STREQ(ext, c.ext) << c.path;
    }
}

// Each 300-character part is cut to its buffer's size less the terminator. The directory also
// loses its '/', which would be character 301. The extension keeps its dot, so it holds _MAX_EXT -
// 2 letters. A null drive buffer shows that a part can be left out.
TEST(SplitPath, CutsLongPartsToTheirBuffers)
{
    const std::string path =
        std::string(300, 'd') + "/" + std::string(300, 'n') + "." + std::string(300, 'e');
    // Exactly sized heap buffers, so the sanitizer sees any byte written past them.
    std::vector<char> dir(_MAX_DIR), fname(_MAX_FNAME), ext(_MAX_EXT);
    _splitpath(path.c_str(), nullptr, dir.data(), fname.data(), ext.data());
    EXPECT_EQ(std::string(dir.data()), std::string(_MAX_DIR - 1, 'd'));
    EXPECT_EQ(std::string(fname.data()), std::string(_MAX_FNAME - 1, 'n'));
    EXPECT_EQ(std::string(ext.data()), "." + std::string(_MAX_EXT - 2, 'e'));
}

// A directory without a closing separator gets a backslash, and an extension without a dot gets
// one. Null or empty parts add nothing, so all-null parts give an empty string.
TEST(MakePath, JoinsPartsWithTheirSeparators)
{
    struct Case
    {
        const char* drive;
        const char* dir;
        const char* fname;
        const char* ext;
        const char* path;
    };
    const Case cases[] = {
        {"C:", "\\dir", "file", "ext", "C:\\dir\\file.ext"},
        {nullptr, "dir/", "file", ".ext", "dir/file.ext"},
        {"", "", "file", "", "file"},
        {nullptr, "a\\", nullptr, nullptr, "a\\"},
        {nullptr, nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : cases)
    {
        char path[_MAX_PATH];
        _makepath(path, c.drive, c.dir, c.fname, c.ext);
        EXPECT_STREQ(path, c.path);
    }
}

TEST(MakePath, CutsTheResultToMaxPath)
{
    const std::string dir(200, 'd');
    const std::string fname(200, 'n');
    std::vector<char> path(_MAX_PATH);
    // The result is cut to _MAX_PATH - 1 characters plus its terminator. The expectation takes
    // that many from dir, backslash and name, so the cut must fall before ".ext".
    _makepath(path.data(), nullptr, dir.c_str(), fname.c_str(), "ext");
    const std::string joined = dir + "\\" + fname;
    EXPECT_EQ(std::string(path.data()), joined.substr(0, _MAX_PATH - 1));
}

class SearchPathA_Test : public ::testing::Test
{
protected:
    // The TempDir member is built before SetUp runs. The current path recorded here is therefore
    // the temporary folder it entered, and a.zml is written inside it.
    void SetUp() override
    {
        root = std::filesystem::current_path().string();
        std::ofstream("a.zml") << "a";
    }

    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    std::string root;
};

TEST_F(SearchPathA_Test, AddsExtensionOnlyToNamesWithout)
{
    char buffer[512];
    char* filePart = nullptr;
    // The answer is the length, without terminator, of root followed by the six characters of
    // "/a.zml".
    EXPECT_EQ(SearchPathA(".", "a", ".zml", sizeof buffer, buffer, &filePart), root.size() + 6);
    EXPECT_STREQ(filePart, "a.zml");
    EXPECT_EQ(SearchPathA(".", "a.zml", ".bmp", sizeof buffer, buffer, nullptr), root.size() + 6);
    // "a.z" already has an extension, so ".zml" is not added, and nothing by that name exists.
    EXPECT_EQ(SearchPathA(".", "a.z", ".zml", sizeof buffer, buffer, nullptr), 0u);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST_F(SearchPathA_Test, SmallBufferGetsTheSizeNeededAndStaysUntouched)
{
    const std::string full = root + "/a.zml";
    // The buffer is one byte short of the path plus terminator. The call answers the size needed,
    // terminator included, and writes nothing. With no search path the current folder is still
    // searched.
    std::vector<char> buffer(full.size(), 'x');
    EXPECT_EQ(SearchPathA(nullptr, "a.zml", nullptr, static_cast<DWORD>(buffer.size()),
                          buffer.data(), nullptr),
              full.size() + 1);
    EXPECT_EQ(buffer[0], 'x');
}

} // namespace
