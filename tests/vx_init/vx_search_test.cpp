// The search path: finding files along it, scopes that switch it to a file's folder, its
// limits, and opening read streams through it or through a provider.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "assertlog.h"
#include "boxrecorder.h"
#include "bytebuilder.h"
#include "memstream.h"
#include "tempdir.h"
#include "win32.h"
#include "vx_search.h"
#include "vxstate.h"

namespace
{

namespace fs = std::filesystem;

// Creates any missing parent folders, then writes the bytes in binary mode so no line endings are
// translated.
void makeFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

// A working folder with a.zml, sub/Tex.bmp and Deep/Inner/Leaf.ZML.
class SearchPathTest : public ::testing::Test
{
protected:
    // Runs after the members are constructed, so the TempDir has already entered its folder and
    // current_path is that folder.
    void SetUp() override
    {
        AssertLog::setThrowOnFatal(true);
        root = fs::current_path();
        makeFile(root / "a.zml", "ABCD");
        makeFile(root / "sub" / "Tex.bmp", "tex");
        makeFile(root / "Deep" / "Inner" / "Leaf.ZML", "leaf");
    }

    // Returns the full path that VXSearchFile wrote, or an empty string when the call returns 0 or
    // less.
    std::string found(const char* name)
    {
        char buffer[512];
        return VXSearchFile(name, sizeof buffer, buffer) > 0 ? std::string(buffer) : std::string();
    }

    SearchPathScope searchPath;
    TempDir folder{TempDir::Enter::Yes, TempDir::AssertLogHere::Yes};
    fs::path root;
};

TEST_F(SearchPathTest, StartsAsCurrentFolder)
{
    // With no path set, the search path is "." and the working folder is searched.
    EXPECT_STREQ(VXGetSearchPath(), ".");
    EXPECT_EQ(found("a.zml"), (root / "a.zml").string());
}

TEST_F(SearchPathTest, FindsNamesAlongThePath)
{
    struct Case
    {
        std::string path;
        std::string name;
        std::string file; // below the working folder; "" when not found
    };
    const std::string absolute = root.string();
    // The cases cover several rules. A path entry may end in either separator or none, and names
    // may use either separator. Folder and file names match in any case. Entries are split on ";"
    // and missing ones are passed over. Absolute entries, absolute names and ".." all work. A
    // folder is never a file, and an empty name finds nothing.
    const Case cases[] = {
        {".", "a.zml", "a.zml"},
        {"sub", "Tex.bmp", "sub/Tex.bmp"},
        {"sub\\", "Tex.bmp", "sub/Tex.bmp"},
        {"sub/", "Tex.bmp", "sub/Tex.bmp"},
        {".", "sub\\Tex.bmp", "sub/Tex.bmp"},
        {".", "sub/Tex.bmp", "sub/Tex.bmp"},
        {".", "SUB\\tex.BMP", "sub/Tex.bmp"},
        {"deep\\inner\\", "leaf.zml", "Deep/Inner/Leaf.ZML"},
        {"missing;sub", "Tex.bmp", "sub/Tex.bmp"},
        {absolute + "/sub", "Tex.bmp", "sub/Tex.bmp"},
        {"sub", absolute + "/a.zml", "a.zml"},
        {"sub\\..", "a.zml", "a.zml"},
        {".", "sub", ""},
        {".", "none.bmp", ""},
        {"sub", "a.zml", ""},
        {".", "", ""},
    };
    for (const Case& c : cases)
    {
        VXSetSearchPath(c.path.c_str());
        // The expected result uses the case on disk, so "SUB\\tex.BMP" must come back spelled as
        // sub/Tex.bmp.
        const std::string expected = c.file.empty() ? "" : (root / c.file).string();
        EXPECT_EQ(found(c.name.c_str()), expected) << c.path << " | " << c.name;
    }
}

TEST_F(SearchPathTest, ResultThatDoesNotFitIsNotFound)
{
    const std::string full = (root / "a.zml").string();
    const int length = static_cast<int>(full.size());
    // The buffer is filled with 'x' so that a written terminator shows up.
    std::vector<char> buffer(full.size() + 1, 'x');
    // A size equal to the path length leaves no room for the terminating zero, so the call returns
    // 0 and leaves an empty string. One more byte makes it return the length and the full path.
    EXPECT_EQ(VXSearchFile("a.zml", length, buffer.data()), 0);
    EXPECT_EQ(buffer[0], '\0');
    EXPECT_EQ(VXSearchFile("a.zml", length + 1, buffer.data()), length);
    EXPECT_EQ(std::string(buffer.data()), full);
}

// The scope sets the path to the file name's folder part, keeping the trailing separator as
// written, and fileName() gives the rest. A name without a folder sets ".".
TEST_F(SearchPathTest, ScopeSwitchesToTheFilesFolder)
{
    struct Case
    {
        const char* fileName;
        const char* pathDuring;
        const char* name;
    };
    const Case cases[] = {
        {"plain.zml", ".", "plain.zml"},  {"noext", ".", "noext"},
        {"sub\\x.zml", "sub\\", "x.zml"}, {"sub/x.zml", "sub/", "x.zml"},
        {"a\\b/c.zml", "a\\b/", "c.zml"}, {"C:\\lists\\x.zml", "C:\\lists\\", "x.zml"},
        {"/abs/dir/x", "/abs/dir/", "x"},
    };
    for (const Case& c : cases)
    {
        {
            // The inner braces end the scope before the check below, which expects "." to be back.
            VXSearchPathScope scope(c.fileName);
            EXPECT_STREQ(VXGetSearchPath(), c.pathDuring) << c.fileName;
            EXPECT_STREQ(scope.fileName(), c.name) << c.fileName;
        }
        EXPECT_STREQ(VXGetSearchPath(), ".") << c.fileName;
    }
}

TEST_F(SearchPathTest, NamesInsideAScopeResolveInItsFolder)
{
    VXSearchPathScope scope("SUB\\list.zml");
    EXPECT_EQ(found("tex.bmp"), (root / "sub" / "Tex.bmp").string());
    EXPECT_EQ(found("a.zml"), "");
}

// Each scope puts back the path that was current when it began. The inner one returns to "one\\",
// the outer one to "start".
TEST_F(SearchPathTest, NestedScopesRestoreInReverseOrder)
{
    VXSetSearchPath("start");
    {
        VXSearchPathScope outer("one\\x.zml");
        {
            VXSearchPathScope inner("two/y.zml");
            EXPECT_STREQ(VXGetSearchPath(), "two/");
        }
        EXPECT_STREQ(VXGetSearchPath(), "one\\");
    }
    EXPECT_STREQ(VXGetSearchPath(), "start");
}

// Only the first restore() acts. After that, the second call and the destructor both leave the
// later path in place.
TEST_F(SearchPathTest, ScopeRestoresOnlyOnce)
{
    VXSetSearchPath("before");
    {
        VXSearchPathScope scope("sub\\x.zml");
        scope.restore();
        EXPECT_STREQ(VXGetSearchPath(), "before");
        VXSetSearchPath("later");
        scope.restore();
        EXPECT_STREQ(VXGetSearchPath(), "later");
    }
    EXPECT_STREQ(VXGetSearchPath(), "later");
}

// Paths of up to 258 characters are accepted, and longer ones raise the fatal "Path too long". If
// that fatal is answered with Retry, a 259-character path is still taken. A path of 260 or more
// leaves the old path ".".
TEST_F(SearchPathTest, PathLongerThan258IsFatal)
{
    struct Case
    {
        std::size_t length;
        bool fatal;
        bool takenAfterRetry;
    };
    const Case cases[] = {
        {258, false, true},
        {259, true, true},  // still fits the buffer
        {260, true, false}, // would have to be cut
        {400, true, false},
    };
    for (const Case& c : cases)
    {
        const std::string path(c.length, 'p');
        // Resets the path on every pass, so the outcome after Retry is compared against ".".
        VXSetSearchPath(".");
        AssertLog::setThrowOnFatal(true);
        try
        {
            VXSetSearchPath(path.c_str());
            EXPECT_FALSE(c.fatal) << c.length;
        }
        catch (const AssertException& e)
        {
            EXPECT_TRUE(c.fatal) << c.length;
            EXPECT_STREQ(e.message, "VXSetSearchPath: Path too long");
        }
        // With throwing turned off, the fatal shows a message box. BoxRecorder answers it with
        // IDRETRY, so the call goes on.
        AssertLog::setThrowOnFatal(false);
        BoxRecorder boxes(IDRETRY);
        VXSetSearchPath(path.c_str());
        EXPECT_EQ(std::string(VXGetSearchPath()), c.takenAfterRetry ? path : ".") << c.length;
    }
}

// A null path raises "null Pointer". Even after Retry, the path stays ".".
TEST_F(SearchPathTest, NullPathIsFatalAndChangesNothing)
{
    try
    {
        VXSetSearchPath(nullptr);
        FAIL() << "no assertion";
    }
    catch (const AssertException& e)
    {
        EXPECT_STREQ(e.message, "VXSetSearchPath: null Pointer");
    }
    AssertLog::setThrowOnFatal(false);
    BoxRecorder boxes(IDRETRY);
    VXSetSearchPath(nullptr);
    EXPECT_STREQ(VXGetSearchPath(), ".");
}

// ---- Read streams ---------------------------------------------------------------------------

TEST_F(SearchPathTest, OpenReadStreamFindsAndOpensTheFile)
{
    // "A.ZML" finds a.zml even though the case differs, and the stream yields its four bytes.
    StreamIO* stream = VXOpenReadStream("A.ZML");
    ASSERT_NE(stream, nullptr);
    char bytes[4];
    EXPECT_TRUE(stream->read(4, bytes));
    EXPECT_EQ(std::string(bytes, 4), "ABCD");
    VXCloseReadStream(stream);

    // A missing file, a folder and a null name each give null. Throwing is on from SetUp, so any
    // fatal here would throw instead.
    EXPECT_EQ(VXOpenReadStream("none.zml"), nullptr);
    EXPECT_EQ(VXOpenReadStream("sub"), nullptr);
    EXPECT_EQ(VXOpenReadStream(nullptr), nullptr);
}

// Counts calls to open and close, and accepts only the name "provided.zml".
class NamedProvider : public VXStreamProvider
{
public:
    bool open(const char* name) override
    {
        ++fnOpens;
        return std::string(name) == "provided.zml";
    }
    void close() override { ++fnCloses; }

    int fnOpens = 0;
    int fnCloses = 0;
};

TEST_F(SearchPathTest, ProviderTakesOverOpening)
{
    NamedProvider provider; // on the stack: closing must not delete it
    // A provider stays set until it is cleared, which this test does itself.
    VXSetStreamProvider(&provider);
    EXPECT_EQ(VXGetStreamProvider(), &provider);
    // While a provider is set, a successful open returns the provider itself as the stream.
    StreamIO* stream = VXOpenReadStream("provided.zml");
    EXPECT_EQ(stream, &provider);
    // Closing that stream calls the provider's close exactly once.
    VXCloseReadStream(stream);
    EXPECT_EQ(provider.fnCloses, 1);
    EXPECT_EQ(VXOpenReadStream("a.zml"), nullptr); // the search path is not asked
    // The count includes the rejected open of "a.zml".
    EXPECT_EQ(provider.fnOpens, 2);
    // Clearing the provider sends opening back to the search path, where a.zml is found again.
    VXSetStreamProvider(nullptr);
    StreamIO* file = VXOpenReadStream("a.zml");
    EXPECT_NE(file, nullptr);
    VXCloseReadStream(file);
}

} // namespace
