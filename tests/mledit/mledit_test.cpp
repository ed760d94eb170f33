// The material list document without any window: reading, saving, exporting and editing.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

#include "assertlog.h"
#include "bytebuilder.h"
#include "g_bitmap.h"
#include "mledit.h"
#include "fwtrace.h"
#include "vx_init.h"
#include "vxclasses.h"
#include "vxstate.h"
#include "vx_mat.h"
#include "win32.h"

namespace
{

using Bytes = std::vector<std::uint8_t>;

// Appends v lowest byte first, so 0x0014001F goes out as the bytes 1F 00 14 00.
void put32(Bytes& b, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// One material's fields in the order materialItem writes them. reserved fills both spare words of
// the body, so the 7 on "brick" lets a read followed by a save show whether those words come
// through unchanged.
struct Mat
{
    int type;
    int lighting;
    int index;
    std::uint32_t rgb;
    int flags;
    std::string name;
    std::uint32_t reserved = 0;
};

// Builds one material item from a type word, the body's byte count, eight field words, the name
// with its terminator, and one pad byte when the body is odd. "brick" gives nameLength 6 and body
// 38, which is 46 bytes in all. "stone1" gives 7 and 39, so it takes a pad byte and comes to 48.
// An empty name gives body 32 and 40 bytes.
Bytes materialItem(const Mat& m)
{
    // An empty name writes no terminator at all, so its length word is 0 rather than 1.
    const std::uint32_t nameLength =
        m.name.empty() ? 0 : static_cast<std::uint32_t>(m.name.size() + 1);
    // 32 is the eight words from type through nameLength.
    const std::uint32_t body = 32 + nameLength;
    Bytes b;
    put32(b, 0x0014001F);
    // The stored size counts the body only, never the header or the pad byte behind it.
    put32(b, body);
    put32(b, static_cast<std::uint32_t>(m.type));
    put32(b, m.reserved);
    put32(b, static_cast<std::uint32_t>(m.lighting));
    put32(b, m.reserved);
    put32(b, static_cast<std::uint32_t>(m.index));
    put32(b, m.rgb);
    put32(b, static_cast<std::uint32_t>(m.flags));
    put32(b, nameLength);
    for (char c : m.name)
        b.push_back(static_cast<std::uint8_t>(c));
    if (nameLength)
        b.push_back(0);
    if (body & 1)
        b.push_back(0);
    return b;
}

// A list item of count materials per level over levels levels, from mats level-major.
Bytes listItem(int count, int levels, const std::vector<Bytes>& children)
{
    // The count and level words lead the body, followed by the children exactly as passed. A list
    // of four 40-byte children therefore has a body of 8 + 160 = 168.
    Bytes body;
    put32(body, static_cast<std::uint32_t>(count));
    put32(body, static_cast<std::uint32_t>(levels));
    for (const Bytes& c : children)
        body.insert(body.end(), c.begin(), c.end());
    Bytes b;
    put32(b, 0x0014001E);
    put32(b, static_cast<std::uint32_t>(body.size()));
    b.insert(b.end(), body.begin(), body.end());
    // The pad keeps the next item on an even offset, as materialItem does for odd bodies.
    if (body.size() & 1)
        b.push_back(0);
    return b;
}

std::vector<Bytes> materialItems(const std::vector<Mat>& mats)
{
    std::vector<Bytes> items;
    for (const Mat& m : mats)
        items.push_back(materialItem(m));
    return items;
}

// Two materials on two levels, texture names of 5 and 6 characters (the second with a pad).
Bytes twoByTwo()
{
    // Level-major order puts brick and stone1 on level 0, and palette 42 and the RGB on level 1.
    // The RGB's low byte 0x20 later reads as red 32. The whole file is 16 + 46 + 48 + 40 + 40 =
    // 190 bytes.
    return listItem(2, 2,
                    materialItems({{3, 1, 0, 0, 1, "brick", 7},
                                   {3, 2, 0, 0, 0, "stone1"},
                                   {1, 0, 42, 0, 0, ""},
                                   {2, 1, 0, 0x00804020, 0, ""}}));
}

// Gathers every trace line written during a test, so tests can compare whole messages with their
// newlines.
std::string sfTrace;
void captureTrace(const char* text)
{
    sfTrace += text;
}

std::string sfBoxText;
// Records the message box text and answers OK at once, so no dialog waits for input and a test can
// check what would have been shown.
int answerBox(HWND, const char* text, const char*, UINT)
{
    sfBoxText = text;
    return IDOK;
}

class Document : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The static flag makes registration happen once per process, although SetUp runs before
        // every test.
        static bool registered = false;
        if (!registered)
        {
            registerVXClassesOnce();
            registered = true;
        }
        AssertLog::setThrowOnFatal(true);
        // The start folder is saved because one test changes into the temporary folder, which
        // TearDown then removes.
        ASSERT_NE(getcwd(startFolder, sizeof startFolder), nullptr);
        char pattern[] = "/tmp/mleditXXXXXX";
        // mkdtemp replaces the XXXXXX in place, so each test gets its own new, empty folder that
        // later paths are built from.
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        setTraceEnabled(true);
        setTraceSink(captureTrace);
        sfTrace.clear();
        sfBoxText.clear();
        // The previous hook is kept so TearDown can put it back.
        previousBoxHook = setMessageBoxHook(answerBox);
    }

    void TearDown() override
    {
        // The hooks are restored and the process returns to the start folder before the removal,
        // so it is never left inside a deleted folder.
        setMessageBoxHook(previousBoxHook);
        setTraceSink(nullptr);
        (void)chdir(startFolder);
        // The folder is quoted for the shell. Its name comes only from mkdtemp.
        std::string command = "rm -rf '" + folder + "'";
        (void)std::system(command.c_str());
    }

    // Writes the bytes under the test's folder and returns the full path, which open passes on as
    // the document's path.
    std::string file(const std::string& name, const Bytes& bytes)
    {
        const std::string path = folder + "/" + name;
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        return path;
    }

    // Reads the whole file as bytes. A file that cannot be opened reads as empty.
    static Bytes contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }

    // Opens a file as File > Open does: name and path first, then the read.
    int open(MaterialListEdit& doc, const std::string& name, const Bytes& bytes)
    {
        const std::string path = file(name, bytes);
        doc.setFileName(name.c_str(), path.c_str());
        return doc.fReadMaterialList();
    }

    // The documents of a case register textures and move the search path.
    TexturePagesScope pages;
    // Fixture members are built before SetUp and destroyed after TearDown, so these scopes cover
    // every document a test creates.
    SearchPathScope searchPath;
    MessageBoxHook previousBoxHook = nullptr;
    std::string folder;
    char startFolder[4096] = {};
};

TEST_F(Document, StartsEmpty)
{
    MaterialListEdit doc;
    EXPECT_EQ(doc.isValid(), 0);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_EQ(doc.getCount(), 0);
    EXPECT_EQ(doc.hasFileName(), 0);
    EXPECT_EQ(doc.getType(), 0);
    // With no list loaded, the palette index reads as -1, the texture name as null and a
    // description as empty.
    EXPECT_EQ(doc.getPaletteIndex(), -1);
    EXPECT_EQ(doc.getTextureName(), nullptr);
    EXPECT_STREQ(doc.describeMaterial(0), "");
}

TEST_F(Document, ReadGivesTheStartStateAndSaveWritesTheSameBytes)
{
    MaterialListEdit doc;
    const Bytes original = twoByTwo();
    ASSERT_EQ(open(doc, "two.zml", original), 1);
    EXPECT_EQ(doc.isValid(), 1);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_EQ(doc.getCount(), 2);
    EXPECT_EQ(doc.getCurrent(), 0);
    EXPECT_EQ(doc.getDetailLevel(), 0);
    EXPECT_EQ(doc.getDetailCount(), 2);
    // The texture path is the folder of the file just read.
    EXPECT_EQ(doc.getTexturePath(), folder);
    EXPECT_STREQ(doc.getTextureName(), "brick");
    EXPECT_EQ(doc.getTextureFlags(), 1);
    // The trace must match exactly: one line naming the path, then the success line.
    EXPECT_EQ(sfTrace, "MaterialListEdit::fReadMaterialList() --loading from " + folder +
                           "/two.zml\n--> load was successful\n");

    const std::string copy = folder + "/copy.zml";
    doc.setFileName("copy.zml", copy.c_str());
    sfTrace.clear();
    ASSERT_EQ(doc.fSaveMaterialList(), 1);
    // A byte-for-byte match covers the reserved word 7, the pad after "stone1" and the level-major
    // order.
    EXPECT_EQ(contents(copy), original);
    EXPECT_EQ(sfTrace, "MaterialListEdit::fSaveMaterialList() -- saving to " + copy +
                           "\n--> read was successful\n");
}

TEST_F(Document, ReadWithoutANameOpensNothing)
{
    MaterialListEdit doc;
    // An empty name fails even though the path is valid. A named but absent file then fails with
    // the "open failed" trace.
    doc.setFileName("", (folder + "/x.zml").c_str());
    EXPECT_EQ(doc.fReadMaterialList(), 0);
    doc.setFileName("missing.zml", (folder + "/missing.zml").c_str());
    sfTrace.clear();
    EXPECT_EQ(doc.fReadMaterialList(), 0);
    EXPECT_NE(sfTrace.find("--> open failed\n"), std::string::npos);
    EXPECT_EQ(doc.isValid(), 0);
}

TEST_F(Document, BadFilesLeaveThePreviousListAsItWas)
{
    // Dropping 7 bytes leaves 33 of the last material's 40, so the file ends inside its fields
    // rather than only in padding.
    Bytes cut = twoByTwo();
    cut.resize(cut.size() - 7);
    // A list whose only child is itself a list, with a material inside that.
    Bytes nested = listItem(1, 1, {listItem(1, 1, materialItems({{0, 0, 0, 0, 0, ""}}))});
    Bytes unknown;
    put32(unknown, 0x12345678);
    put32(unknown, 0);
    Bytes shape;
    // A type word other than the two the builders use, with a body of one zero word.
    put32(shape, 0x00140064);
    put32(shape, 4);
    put32(shape, 0);
    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"an empty file", {}},
        {"a single material", materialItem({1, 0, 5, 0, 0, ""})},
        {"a shape", shape},
        {"an unknown type", unknown},
        {"detail count 0", listItem(1, 0, {})},
        {"0 materials", listItem(0, 1, {})},
        {"a child that is no material", nested},
        {"a body cut short", cut},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialListEdit doc;
        // Each case first loads a good list, selects level 1 and sets that level's material 0 to
        // Null, so the document holds an unsaved edit before the bad read.
        ASSERT_EQ(open(doc, "good.zml", twoByTwo()), 1);
        doc.setDetailLevel(1);
        doc.setNull();
        ASSERT_EQ(doc.isModified(), 1);
        sfTrace.clear();
        EXPECT_EQ(open(doc, "bad.zml", c.bytes), 0);
        EXPECT_NE(sfTrace.find("--> couldn't load file\n"), std::string::npos);
        // After the failed read the old list, its level, its edit and its modified flag all
        // remain.
        EXPECT_EQ(doc.isValid(), 1);
        EXPECT_EQ(doc.isModified(), 1);
        EXPECT_EQ(doc.getCount(), 2);
        EXPECT_EQ(doc.getDetailCount(), 2);
        EXPECT_EQ(doc.getDetailLevel(), 1);
        EXPECT_EQ(doc.getType(), 0);
        // Material 1 on level 1 is the untouched RGB item.
        EXPECT_STREQ(doc.describeMaterial(1), "1 RGB (32,64,128)");
        // A second failure keeps the same list.
        EXPECT_EQ(doc.fReadMaterialList(), 0);
        EXPECT_EQ(doc.getCount(), 2);
    }
}

// A failed read says why: a file that holds no list, and one the system cannot read, in the
// system's own words.
TEST_F(Document, FailedReadSaysWhy)
{
    MaterialListEdit doc;
    // Seven bytes of text, too short even for a header and size word.
    EXPECT_EQ(open(doc, "words.zml", Bytes{'n', 'o', ' ', 'l', 'i', 's', 't'}), 0);
    EXPECT_EQ(std::string(doc.getFailure()), "The file is not a material list, or it is damaged.");
    // On Linux /proc/self/mem opens, but reading from its start fails with an I/O error. The
    // failure text therefore comes from that system error and not from the list parser.
    doc.setFileName("mem", "/proc/self/mem");
    EXPECT_EQ(doc.fReadMaterialList(), 0);
    EXPECT_EQ(std::string(doc.getFailure()),
              "The request could not be performed because of an I/O device error.");
    EXPECT_EQ(doc.isValid(), 0);
}

// Two materials on two levels whose last material has an odd body, so the file ends with
// its pad byte.
Bytes endsWithPad()
{
    return listItem(2, 2,
                    materialItems({{3, 1, 0, 0, 1, "brick", 7},
                                   {1, 0, 42, 0, 0, ""},
                                   {2, 1, 0, 0x00804020, 0, ""},
                                   {3, 2, 0, 0, 0, "stone1"}}));
}

// Takes the bytes by value and removes one at offset, which shifts everything after it down by
// one.
Bytes erased(Bytes bytes, std::size_t offset)
{
    bytes.erase(bytes.begin() + static_cast<std::ptrdiff_t>(offset));
    return bytes;
}

// Lists are read by their content: a stored size past the end of the file, or a last pad
// byte that is missing, only ends the stream behind a list that loaded whole.
TEST_F(Document, ListEndingBeforeItsSizeOrLastPadByteOpens)
{
    const Bytes exact = endsWithPad();
    ASSERT_EQ(exact.back(), 0);
    // Offset 4 is the list's size word. Here it claims 64 bytes more than the file holds.
    const Bytes overstated = ByteBuilder()
                                 .bytes(exact)
                                 .patchU32(4, static_cast<std::uint32_t>(exact.size()) + 64)
                                 .data();
    Bytes unpadded = exact;
    unpadded.pop_back();
    Bytes both = overstated;
    both.pop_back();
    // The first material's body starts at 24, the last one's at 24 + 46 + 40 + 40.
    const std::size_t bodies[] = {24, 150};
    // 150 is where the last body starts, 39 is that body's length, and 1 is its pad byte.
    ASSERT_EQ(exact.size(), 150u + 39u + 1u);

    struct Case
    {
        const char* what;
        Bytes bytes;
    };
    const Case cases[] = {
        {"the header overstates the size", overstated},
        {"the last pad byte is missing", unpadded},
        {"both", both},
    };
    // These are the expected lines, indexed by level and then material, following endsWithPad's
    // level-major order.
    const char* lines[2][2] = {{"0 Texture, (brick)", "1 Palette, Unlit (42)"},
                               {"0 RGB (32,64,128)", "1 Texture, (stone1)"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        MaterialListEdit doc;
        sfTrace.clear();
        ASSERT_EQ(open(doc, "list.zml", c.bytes), 1);
        EXPECT_NE(sfTrace.find("--> load was successful\n"), std::string::npos);
        EXPECT_EQ(doc.isValid(), 1);
        EXPECT_EQ(doc.getCount(), 2);
        EXPECT_EQ(doc.getDetailCount(), 2);
        for (int d = 0; d < 2; ++d)
        {
            doc.setDetailLevel(d);
            for (int i = 0; i < 2; ++i)
                EXPECT_STREQ(doc.describeMaterial(i), lines[d][i]) << d << ", " << i;
        }
        const std::string text = folder + "/list.txt";
        // The export has one line per level and material, "level, index", a tab and the material
        // text, each line ending with CR LF.
        EXPECT_EQ(doc.fSaveAsText(text.c_str()), 0);
        const Bytes written = contents(text);
        EXPECT_EQ(std::string(written.begin(), written.end()),
                  "# Contents of material list \"list.zml\"\r\n"
                  "0, 0\tTexture Flat (brick) Transparent\r\n"
                  "0, 1\tPalette Unlit 42\r\n"
                  "1, 0\tRGB Flat (32,64,128)\r\n"
                  "1, 1\tTexture Smooth (stone1) plain\r\n");

        // A byte cut from a material's body is a list the file does not hold.
        for (std::size_t body : bodies)
        {
            // Offset 0 of a body is the type word and offset 16 the palette index. Removing a byte
            // there misaligns every later word, so the read must fail even though a short end is
            // accepted.
            for (std::size_t field : {0u, 16u})
            {
                SCOPED_TRACE(body + field);
                MaterialListEdit cutDoc;
                sfTrace.clear();
                EXPECT_EQ(open(cutDoc, "cut.zml", erased(c.bytes, body + field)), 0);
                EXPECT_NE(sfTrace.find("--> couldn't load file\n"), std::string::npos);
                EXPECT_EQ(cutDoc.isValid(), 0);
            }
        }
    }
}

TEST_F(Document, FailedReadWithoutAPreviousListLeavesNone)
{
    MaterialListEdit doc;
    // A material item on its own is not a list.
    EXPECT_EQ(open(doc, "bad.zml", materialItem({1, 0, 5, 0, 0, ""})), 0);
    EXPECT_EQ(doc.isValid(), 0);
    EXPECT_EQ(doc.getCount(), 0);
}

TEST_F(Document, ListLines)
{
    MaterialListEdit doc;
    ASSERT_EQ(open(doc, "lines.zml",
                   listItem(7, 1,
                            materialItems({{0, 0, 0, 0, 0, ""},
                                           {1, 5, 7, 0, 0, ""},
                                           {2, 0, 0, 0x000080FF, 0, ""},
                                           {1, 2, 187, 0, 0, ""},
                                           {3, 0, 0, 0, 0, "brick.bmp"},
                                           {9, 0, 0, 0, 0, ""},
                                           {3, 1, 0, 0, 0, ""}}))),
              1);
    // describeMaterial puts the index first and prints a lighting outside 0 to 2 as its number. It
    // uses "(---)" for an empty texture name and "(unknown?!)" for type 9.
    const char* expected[] = {"0 Null",
                              "1 Palette, 5 (7)",
                              "2 RGB (255,128,0)",
                              "3 Palette, Smooth (187)",
                              "4 Texture, (brick.bmp)",
                              "5 (unknown?!)",
                              "6 Texture, (---)"};
    for (int i = 0; i < 7; ++i)
        EXPECT_STREQ(doc.describeMaterial(i), expected[i]) << i;
    // Called straight after index 6, both out-of-range indexes are expected to give index 6's
    // line.
    EXPECT_STREQ(doc.describeMaterial(7), expected[6]);
    EXPECT_STREQ(doc.describeMaterial(-1), expected[6]);
}

TEST(MaterialText, Formats)
{
    struct Case
    {
        int type, lighting, index;
        std::uint32_t rgb;
        int flags;
        const char* name;
        const char* text;
    };
    // Lighting 0, 1 and 2 read as Unlit, Flat and Smooth. Flag bits 1 to 32 name the six texture
    // options, and 0 reads "plain". The "corrupted!" rows show palette index 300 or -1, lighting 5
    // on a palette, lighting 3 on RGB, flag 64 and type 4 each rejected.
    const Case cases[] = {
        {0, 7, 999, 0, 0, "", "Null"},
        {1, 1, 187, 0, 0, "", "Palette Flat 187"},
        {1, 1, 300, 0, 0, "", "corrupted!"},
        {1, 5, 10, 0, 0, "", "corrupted!"},
        {1, 0, -1, 0, 0, "", "corrupted!"},
        {2, 2, 0, 0x000080FF, 0, "", "RGB Smooth (255,128,0)"},
        {2, 3, 0, 0, 0, "", "corrupted!"},
        {3, 1, 0, 0, 0, "", "Texture Flat (---) plain"},
        {3, 0, 0, 0, 5, "brick.bmp", "Texture Unlit (brick.bmp) Transparent+Perspective"},
        {3, 2, 0, 0, 63, "a.bmp",
         "Texture Smooth (a.bmp) Transparent+Translucent+Perspective+FlipX+FlipY+Rotate"},
        {3, 1, 0, 0, 64, "a.bmp", "corrupted!"},
        {4, 0, 0, 0, 0, "", "corrupted!"},
    };
    for (const Case& c : cases)
    {
        VXMaterial m;
        m.fType = c.type;
        m.fLighting = c.lighting;
        m.fPaletteIndex = c.index;
        // The RGB's low byte is red: 0x000080FF prints as (255,128,0).
        m.fRGB = static_cast<std::int32_t>(c.rgb);
        m.fFlags = c.flags;
        std::snprintf(m.fName, sizeof m.fName, "%s", c.name);
        char out[128];
        formatMaterialText(m, out, sizeof out);
        EXPECT_STREQ(out, c.text);
    }
    VXMaterial m;
    m.fType = 1;
    m.fLighting = 1;
    m.fPaletteIndex = 187;
    char small[8];
    // An 8-byte buffer holds "Palette" and its terminator, and the rest of the text is dropped.
    formatMaterialText(m, small, sizeof small);
    EXPECT_STREQ(small, "Palette");
}

TEST_F(Document, TextExportBytes)
{
    MaterialListEdit doc;
    // createNew(2) gives one Null material on each of two levels. appendMaterial then adds a
    // second material to both levels.
    ASSERT_EQ(doc.createNew(2), 1);
    doc.appendMaterial();
    doc.setCurrent(0);
    doc.setPalette(1, 187);
    doc.setCurrent(1);
    doc.setTexture(1, 0);
    doc.setDetailLevel(1);
    doc.setFileName("mine.zml", (folder + "/mine.zml").c_str());
    const std::string text = folder + "/notes.txt";
    EXPECT_EQ(doc.fSaveAsText(text.c_str()), 0);
    // The export walks every level whatever level is selected, and it leaves the selection at
    // level 1.
    const std::string expected = "# Contents of material list \"mine.zml\"\r\n"
                                 "0, 0\tPalette Flat 187\r\n"
                                 "0, 1\tTexture Flat (---) plain\r\n"
                                 "1, 0\tNull\r\n"
                                 "1, 1\tNull\r\n";
    const Bytes bytes = contents(text);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
    EXPECT_EQ(doc.getDetailLevel(), 1);
    EXPECT_EQ(doc.fSaveAsText(nullptr), 0);
}

TEST_F(Document, NewListOfThreeLevels)
{
    MaterialListEdit doc;
    // createNew drops this name, which is why the save at the end has nothing to write to and
    // returns 0.
    doc.setFileName("old.zml", "/somewhere/old.zml");
    ASSERT_EQ(doc.createNew(3), 1);
    EXPECT_EQ(doc.getCount(), 1);
    EXPECT_EQ(doc.getDetailCount(), 3);
    EXPECT_EQ(doc.isModified(), 1);
    EXPECT_EQ(doc.hasFileName(), 0);
    for (int d = 0; d < 3; ++d)
    {
        doc.setDetailLevel(d);
        EXPECT_STREQ(doc.describeMaterial(0), "0 Null");
    }
    EXPECT_EQ(doc.fSaveMaterialList(), 0);
}

TEST_F(Document, AppendKeepsMaterialsAndTheSelectedLevel)
{
    MaterialListEdit doc;
    ASSERT_EQ(open(doc, "two.zml", twoByTwo()), 1);
    doc.setDetailLevel(1);
    // The appended Null material becomes current on every level, and the selected level stays 1.
    ASSERT_EQ(doc.appendMaterial(), 1);
    EXPECT_EQ(doc.getCount(), 3);
    EXPECT_EQ(doc.getCurrent(), 2);
    EXPECT_EQ(doc.getDetailLevel(), 1);
    EXPECT_EQ(doc.isModified(), 1);
    EXPECT_STREQ(doc.describeMaterial(0), "0 Palette, Unlit (42)");
    EXPECT_STREQ(doc.describeMaterial(2), "2 Null");
    doc.setDetailLevel(0);
    EXPECT_STREQ(doc.describeMaterial(1), "1 Texture, (stone1)");
    EXPECT_STREQ(doc.describeMaterial(2), "2 Null");
}

TEST_F(Document, DeleteMovesTheSelectionDown)
{
    MaterialListEdit doc;
    ASSERT_EQ(open(doc, "two.zml", twoByTwo()), 1);
    EXPECT_EQ(doc.deleteMaterial(0), 1);
    EXPECT_EQ(doc.getCurrent(), 0);
    EXPECT_EQ(doc.getCount(), 1);
    EXPECT_STREQ(doc.describeMaterial(0), "0 Texture, (stone1)");

    doc.appendMaterial();
    doc.appendMaterial();
    doc.appendMaterial();
    ASSERT_EQ(doc.getCount(), 4);
    doc.setCurrent(1);
    // With material 1 current, deleting material 3 still moves the selection down to 0. Indexes 3
    // and -1 are then out of range.
    EXPECT_EQ(doc.deleteMaterial(3), 1);
    EXPECT_EQ(doc.getCurrent(), 0);
    EXPECT_EQ(doc.deleteMaterial(3), 0);
    EXPECT_EQ(doc.deleteMaterial(-1), 0);
    EXPECT_EQ(doc.getCount(), 3);
}

TEST_F(Document, DeletingTheOnlyMaterialEmptiesTheDocument)
{
    MaterialListEdit doc;
    doc.createNew(2);
    // Removing the last material leaves no list, so the document is neither valid nor modified.
    // Later appends and setters do nothing.
    EXPECT_EQ(doc.deleteMaterial(0), 1);
    EXPECT_EQ(doc.isValid(), 0);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_EQ(doc.getCount(), 0);
    EXPECT_EQ(doc.appendMaterial(), 1);
    EXPECT_EQ(doc.getCount(), 0);
    EXPECT_EQ(doc.isValid(), 0);
    doc.setPalette(1, 3);
    EXPECT_EQ(doc.isModified(), 0);
}

TEST_F(Document, Setters)
{
    MaterialListEdit doc;
    ASSERT_EQ(open(doc, "two.zml", twoByTwo()), 1);

    // A component of 256 leaves the material as it was, still a texture and unmodified.
    doc.setRGB(1, 10, 256, 10);
    EXPECT_EQ(doc.isModified(), 0);
    EXPECT_EQ(doc.getType(), 3);

    doc.setRGB(0, 0, 0, 0);
    EXPECT_EQ(doc.getType(), 2);
    EXPECT_EQ(doc.isModified(), 1);
    WORD r = 9, g = 9, b = 9;
    EXPECT_EQ(doc.getRGB(&r, &g, &b), 1);
    EXPECT_EQ(r + g + b, 0);

    // The flags are cut to their six known bits, so 0xFF becomes 0x3F. A texture has no RGB to
    // return.
    doc.setTexture(2, 0xFF);
    EXPECT_EQ(doc.getTextureFlags(), 0x3F);
    EXPECT_EQ(doc.getLighting(), 2);
    EXPECT_STREQ(doc.getTextureName(), "");
    EXPECT_EQ(doc.getRGB(&r, &g, &b), 0);

    // setPalette stores lighting 9 and index 300 as given, although formatMaterialText reports
    // such values as corrupted.
    doc.setPalette(9, 300);
    EXPECT_EQ(doc.getPaletteIndex(), 300);
    EXPECT_EQ(doc.getLighting(), 9);

    // The returned copy belongs to the caller, so it is held by unique_ptr here.
    std::unique_ptr<VXMaterial> copy(doc.newCurrentMaterial());
    EXPECT_EQ(copy->fType, 1);
    EXPECT_EQ(copy->fPaletteIndex, 300);
}

TEST_F(Document, TextureNameIsCutTo19Characters)
{
    MaterialListEdit doc;
    doc.createNew(1);
    // The bitmap is written and then looked up by its bare name in the temporary folder, which is
    // why the test changes into it.
    ASSERT_EQ(chdir(folder.c_str()), 0);
    const std::string name = "abcdefghijklmnopqrstu.bmp"; // 25 characters
    auto bitmap = GFXBitmap::create(4, 4, 8);
    ASSERT_TRUE(bitmap);
    for (int i = 0; i < bitmap->imageSize; ++i)
        bitmap->bits[i] = static_cast<std::uint8_t>(i);
    ASSERT_TRUE(bitmap->write(name.c_str(), 0));

    doc.setTexture(1, 0);
    doc.setTextureName(name.c_str());
    // The 25-character name is kept only as far as its first 19 characters.
    EXPECT_STREQ(doc.getTextureName(), name.substr(0, 19).c_str());
    EXPECT_EQ(sfBoxText, "");

    doc.setTextureName("missing.bmp");
    EXPECT_EQ(sfBoxText, "MaterialListEdit: Error loading bitmap file");
    // A bitmap that fails to load shows the message box and leaves the earlier name in place.
    EXPECT_STREQ(doc.getTextureName(), name.substr(0, 19).c_str());
}

TEST_F(Document, FailedSavesKeepTheDocumentModified)
{
    // The places are a directory, a path under folders that do not exist, and /dev/full, where
    // opening works but writing fails for lack of space.
    const std::string places[] = {folder, folder + "/no/such/folder/x.zml", "/dev/full"};
    for (const std::string& place : places)
    {
        SCOPED_TRACE(place);
        MaterialListEdit doc;
        doc.createNew(2);
        doc.setFileName("x.zml", place.c_str());
        EXPECT_EQ(doc.fSaveMaterialList(), 0);
        EXPECT_EQ(doc.isModified(), 1);
    }
    MaterialListEdit doc;
    doc.createNew(2);
    doc.setFileName("full.zml", "/dev/full");
    sfTrace.clear();
    EXPECT_EQ(doc.fSaveMaterialList(), 0);
    EXPECT_NE(sfTrace.find("MaterialListEdit::fSaveMaterialList() -- write failed\n"),
              std::string::npos);
}

TEST_F(Document, ShorterSaveOverALongerFileReadsBackTheNewList)
{
    MaterialListEdit doc;
    ASSERT_EQ(open(doc, "two.zml", twoByTwo()), 1);
    const Bytes before = contents(folder + "/two.zml");
    doc.deleteMaterial(0);
    ASSERT_EQ(doc.fSaveMaterialList(), 1);
    // The file keeps its old length after the shorter save. The read-back shows that reading goes
    // by the list's content and passes over the old bytes left behind it.
    EXPECT_EQ(contents(folder + "/two.zml").size(), before.size());

    MaterialListEdit again;
    again.setFileName("two.zml", (folder + "/two.zml").c_str());
    ASSERT_EQ(again.fReadMaterialList(), 1);
    EXPECT_EQ(again.getCount(), 1);
    EXPECT_STREQ(again.describeMaterial(0), "0 Texture, (stone1)");
}

} // namespace
