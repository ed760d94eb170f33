// The Edit RGB dialog through the script host: the conversions and the pair table, the
// opening state for every kind of material, open-then-OK keeping the colour exact, the scroll
// rules, typing, the refusal of values beyond their range, and the keys.
#include "mtfixture.h"

#include "mtrgbdia.h"
#include "resource.h"

#include <cstdio>

namespace
{

// ---- The conversions -------------------------------------------------------------------------

struct Rgb
{
    // Components as the conversions take them, from 0 to 255 per channel in every case below.
    WORD r, g, b;
};
// Hue, lightness and saturation on the 0 to 240 scale the tables use; a grey, black or white gets
// hue 160 and saturation 0.
struct Hls
{
    WORD h, l, s;
};

TEST(RgbConversionTest, RgbToHlsTable)
{
    struct Case
    {
        Rgb in;
        Hls out;
    };
    // Worked rows: pure red, green and blue fall at hues 0, 80 and 160, each with lightness 120
    // and saturation 240; (200, 0, 0) gives lightness 94, the value the typing test expects once
    // red reaches 200.
    const Case cases[] = {
        {{255, 0, 0}, {0, 120, 240}},     {{0, 255, 0}, {80, 120, 240}},
        {{0, 0, 255}, {160, 120, 240}},   {{128, 128, 128}, {160, 120, 0}},
        {{0, 0, 0}, {160, 0, 0}},         {{255, 255, 255}, {160, 240, 0}},
        {{121, 39, 39}, {0, 75, 122}},    // the ratio truncated before it is scaled: not 123
        {{255, 0, 128}, {220, 120, 240}}, // a negative hue wraps once: not 240
        {{1, 2, 3}, {140, 2, 120}},       {{200, 0, 0}, {0, 94, 240}},
    };
    for (const Case& c : cases)
    {
        Hls got{};
        RGBtoHLS(c.in.r, c.in.g, c.in.b, &got.h, &got.l, &got.s);
        EXPECT_EQ(got.h, c.out.h) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_EQ(got.l, c.out.l) << c.in.r << "," << c.in.g << "," << c.in.b;
        EXPECT_EQ(got.s, c.out.s) << c.in.r << "," << c.in.g << "," << c.in.b;
    }
}

// The reverse direction, with each case's trace captured so components pushed past 255 can be
// checked along with the result.
TEST(RgbConversionTest, HlsToRgbTableKeepsComponentsWithinRange)
{
    struct Case
    {
        Hls in;
        Rgb out;
        const char* trace;
    };
    // Grey (160, 120, 0) comes back as 127, not the 128 that produced it, so a round trip through
    // HLS is not exact.
    const Case cases[] = {
        {{80, 120, 240}, {0, 255, 0}, ""},
        {{0, 120, 240}, {255, 0, 0}, ""},
        {{220, 120, 240}, {255, 0, 128}, ""},
        {{160, 120, 0}, {127, 127, 127}, ""}, // why the dialog must not convert on opening
        {{0, 240, 0}, {255, 255, 255}, ""},
        // Lightness and saturation typed beyond 240: limited to 255 with a trace...
        {{0, 255, 255},
         {254, 255, 255},
         "--> wGreen=288, mapping to RGBMAX--> wBlue=288, mapping to RGBMAX"},
        // ... and below 0 to 0, not to a wrapped word limited to 255.
        {{0, 120, 255}, {255, 0, 0}, "--> wRed=264, mapping to RGBMAX"},
    };
    // Traces must be enabled for the out-of-range lines to reach the sink at all.
    setTraceEnabled(true);
    for (const Case& c : cases)
    {
        std::string trace;
        // The sink is a captureless lambda, so it reaches this case's string through a static
        // pointer instead of a capture; the pointer is reset for each case before the sink is
        // installed.
        static std::string* sink;
        sink = &trace;
        const TraceSink previous = setTraceSink([](const char* text) { *sink += text; });
        Rgb got{};
        HLStoRGB(c.in.h, c.in.l, c.in.s, &got.r, &got.g, &got.b);
        // The previous sink goes back straight after the call, so only HLStoRGB's output lands in
        // this case's string.
        setTraceSink(previous);
        EXPECT_EQ(got.r, c.out.r) << c.in.h << "," << c.in.l << "," << c.in.s;
        EXPECT_EQ(got.g, c.out.g) << c.in.h << "," << c.in.l << "," << c.in.s;
        EXPECT_EQ(got.b, c.out.b) << c.in.h << "," << c.in.l << "," << c.in.s;
        // An empty expected trace means every component stayed within range and nothing was
        // limited.
        EXPECT_EQ(trace, c.trace);
    }
}

TEST(AssocRGBArrayTest, FindsEitherSideAndReportsOverflow)
{
    // Each pair links two control ids and carries a flag saying whether the pair is RGB.
    AssocRGBArray pairs;
    EXPECT_EQ(pairs.findAssoc(1029), -1);
    EXPECT_EQ(pairs.isRGB(1029), 1); // unknown ids count as RGB
    // The third argument marks the pair as RGB (1) or not (0); findAssoc answers from either id of
    // a pair, and isRGB gives the pair's flag for both of its ids.
    pairs.setAssocId(1029, 1035, 1);
    pairs.setAssocId(1032, 1038, 0);
    EXPECT_EQ(pairs.findAssoc(1029), 1035);
    EXPECT_EQ(pairs.findAssoc(1035), 1029);
    EXPECT_EQ(pairs.findAssoc(1038), 1032);
    EXPECT_EQ(pairs.isRGB(1035), 1);
    EXPECT_EQ(pairs.isRGB(1032), 0);
    EXPECT_EQ(pairs.isRGB(1038), 0);

    std::string trace;
    static std::string* sink;
    sink = &trace;
    setTraceEnabled(true);
    const TraceSink previous = setTraceSink([](const char* text) { *sink += text; });
    // With the two pairs above, ids 2002 to 2019 fill the table to 20 pairs; 2020 finds no room,
    // so exactly one out-of-space line is traced and that pair is not stored.
    for (int i = 2; i < 21; ++i)
        pairs.setAssocId(2000 + i, 3000 + i, 1);
    setTraceSink(previous);
    EXPECT_EQ(trace, "AssocRGBArray::setAssocId() -- out of space\n");
    EXPECT_EQ(pairs.findAssoc(2019), 3019);
    EXPECT_EQ(pairs.findAssoc(2020), -1);
}

// ---- The dialog ------------------------------------------------------------------------------

struct Row
{
    // The scroll bar's control id; the edit beside it shows the same value as text.
    int bar;
    int edit;
};
constexpr Row RED{IDC_SCROLL_RED, IDC_EDIT_RED};
constexpr Row GREEN{IDC_SCROLL_GREEN, IDC_EDIT_GREEN};
constexpr Row BLUE{IDC_SCROLL_BLUE, IDC_EDIT_BLUE};
constexpr Row HUE{IDC_SCROLL_HUE, IDC_EDIT_HUE};
constexpr Row SAT{IDC_SCROLL_SAT, IDC_EDIT_SAT};
constexpr Row LUM{IDC_SCROLL_LUM, IDC_EDIT_LUM};

class RgbDialogTest : public MaterialDialogTest
{
protected:
    static int position(CWnd& d, const Row& row)
    {
        // The bar's position, which expectBarsFollowEdits compares with the number in the row's
        // edit.
        return dynamic_cast<CScrollBar*>(d.GetDlgItem(row.bar))->GetScrollPos();
    }
    // The six edits, red, green, blue, hue, sat, lum.
    static std::string edits(CWnd& d)
    {
        std::string all;
        for (const Row& row : {RED, GREEN, BLUE, HUE, SAT, LUM})
        {
            // Joined with single spaces so a whole dialog state reads as one string, such as "255
            // 000 000 000 240 120".
            if (!all.empty())
                all += ' ';
            all += text(d, row.edit);
        }
        return all;
    }
    // Every bar stands where its edit's number says.
    static void expectBarsFollowEdits(CWnd& d)
    {
        for (const Row& row : {RED, GREEN, BLUE, HUE, SAT, LUM})
            EXPECT_EQ(position(d, row), std::atoi(text(d, row.edit).c_str())) << row.bar;
    }
    static COLORREF swatch(CWnd& d)
    {
        // Samples the middle of the preview's client area, away from its border.
        CWnd& s = *d.GetDlgItem(IDC_RGB_PREVIEW);
        RECT r;
        s.GetClientRect(&r);
        return pixelOf(s, r.right / 2, r.bottom / 2);
    }
    void typeInto(CWnd& d, int edit, const char* digits)
    {
        // Selecting from 0 to -1 takes the whole text, so the digits replace the old value instead
        // of being inserted into it.
        host.selectText(d, edit, 0, -1);
        host.type(d, edit, digits);
    }
};

struct RgbOpeningCase
{
    const char* name;
    MaterialCase material;
    // The six edits in the order edits() joins them: red, green, blue, hue, sat, lum.
    const char* edits;
    int lightingButton; // 0: none checked
};

void PrintTo(const RgbOpeningCase& c, std::ostream* out)
{
    *out << c.name;
}

class RgbOpening : public RgbDialogTest, public ::testing::WithParamInterface<RgbOpeningCase>
{
};

TEST_P(RgbOpening, ShowsTheMaterialsColourInBothModels)
{
    const RgbOpeningCase& c = GetParam();
    setMaterial(c.material);
    mtRGBDialog dialog;
    const INT_PTR result = host.runModal(
        dialog,
        [&](CDialog& d)
        {
            // A non-RGB material opens on black: 000 000 000 with hue 160, the same HLS the
            // conversion table gives for black.
            EXPECT_EQ(edits(d), c.edits);
            expectBarsFollowEdits(d);
            // Lighting 2, 0 and 1 check Smooth, Unlit and Flat; lighting 7 checks no button; every
            // non-RGB case checks Flat.
            for (int id : {IDC_RGB_FLAT, IDC_RGB_SMOOTH, IDC_RGB_UNLIT})
                EXPECT_EQ(checked(d, id), id == c.lightingButton) << id;
            const bool rgb = c.material.type == VX_MAT_RGB;
            // The swatch shows the material's own colour only for an RGB material; every other
            // kind shows black.
            EXPECT_EQ(swatch(d),
                      rgb ? RGB(static_cast<BYTE>(c.material.r), static_cast<BYTE>(c.material.g),
                                static_cast<BYTE>(c.material.b))
                          : RGB(0, 0, 0));
            // RGB bars run up to 255 and HLS bars up to 240; green and lightness stand for each
            // group.
            int low = 0, high = 0;
            dynamic_cast<CScrollBar*>(d.GetDlgItem(IDC_SCROLL_GREEN))->GetScrollRange(&low, &high);
            EXPECT_EQ(high, 255);
            dynamic_cast<CScrollBar*>(d.GetDlgItem(IDC_SCROLL_LUM))->GetScrollRange(&low, &high);
            EXPECT_EQ(high, 240);
            host.pressEscape(d);
        });
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(doc().isModified(), 0);
    // The dialog's update depth is back at zero once it has closed.
    EXPECT_EQ(mtRGBUpdateDepth, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Materials, RgbOpening,
    ::testing::Values(
        RgbOpeningCase{
            "Null", {VX_MAT_NULL, 0, 0, 0, 0, 0}, "000 000 000 160 000 000", IDC_RGB_FLAT},
        RgbOpeningCase{
            "Palette", {VX_MAT_PALETTE, 2, 200, 0, 0, 0}, "000 000 000 160 000 000", IDC_RGB_FLAT},
        RgbOpeningCase{
            "Texture", {VX_MAT_TEXTURE, 0, 0, 0, 0, 0}, "000 000 000 160 000 000", IDC_RGB_FLAT},
        RgbOpeningCase{
            "RedSmooth", {VX_MAT_RGB, 2, 0, 255, 0, 0}, "255 000 000 000 240 120", IDC_RGB_SMOOTH},
        RgbOpeningCase{"GreyUnlit",
                       {VX_MAT_RGB, 0, 0, 128, 128, 128},
                       "128 128 128 160 000 120",
                       IDC_RGB_UNLIT},
        RgbOpeningCase{
            "PinkFlat", {VX_MAT_RGB, 1, 0, 255, 0, 128}, "255 000 128 220 240 120", IDC_RGB_FLAT},
        RgbOpeningCase{"Lighting7", {VX_MAT_RGB, 7, 0, 1, 2, 3}, "001 002 003 140 120 002", 0}),
    [](const auto& info) { return std::string(info.param.name); });

// Opening fills the controls without converting: OK stores exactly the colour it opened on.
TEST_F(RgbDialogTest, OpenThenOkKeepsTheColourExactly)
{
    // Grey 128 is the colour the conversion table shows coming back as 127; the others are further
    // uneven colours that must also survive unchanged.
    const Rgb colours[] = {{128, 128, 128}, {121, 39, 39}, {1, 2, 3}, {255, 0, 128}, {7, 7, 8}};
    for (const Rgb& c : colours)
    {
        // Lighting 2 is Smooth, which the check at the end of each pass expects to be kept.
        setMaterial({VX_MAT_RGB, 2, 0, c.r, c.g, c.b});
        mtRGBDialog dialog;
        EXPECT_EQ(host.runModal(dialog, [&](CDialog& d) { host.click(d, IDC_RGB_OK); }), IDOK);
        WORD r = 0, g = 0, b = 0;
        ASSERT_EQ(doc().getRGB(&r, &g, &b), 1);
        EXPECT_EQ(r, c.r);
        EXPECT_EQ(g, c.g);
        EXPECT_EQ(b, c.b);
        EXPECT_EQ(doc().getLighting(), VX_LIGHT_SMOOTH);
    }
    EXPECT_NE(host.trace().find("mtRGBDialog::OnClickedOk()\n"), std::string::npos);
}

TEST_F(RgbDialogTest, ScrollCodesFollowTheirRules)
{
    struct Case
    {
        Row row;
        int from;
        UINT code;
        int to;
        const char* trace;
    };
    // From these rows: a line step moves by 1 and stops at the bar's top (hue 240 stays 240), a
    // page right from 100 lands on 177, a page left from 101 on 50, and lightness 240 stays put on
    // a page right.
    const Case cases[] = {
        {HUE, 239, SB_LINERIGHT, 240, "SB_LINERIGHT\n"},
        {HUE, 240, SB_LINERIGHT, 240, "SB_LINERIGHT\n"},
        {HUE, 100, SB_LINERIGHT, 101, "SB_LINERIGHT\n"},
        {RED, 1, SB_LINELEFT, 0, "SB_LINELEFT\n"},
        {RED, 2, SB_LINELEFT, 1, "SB_LINELEFT\n"},
        {RED, 100, SB_PAGERIGHT, 177, "SB_PAGERIGHT\n"},
        {RED, 101, SB_PAGELEFT, 50, "SB_PAGELEFT\n"},
        {LUM, 240, SB_PAGERIGHT, 240, "SB_PAGERIGHT\n"},
        {BLUE, 10, SB_THUMBPOSITION, 10, nullptr}, // codes without a rule change nothing
        {BLUE, 10, SB_ENDSCROLL, 10, nullptr},
    };
    setMaterial({VX_MAT_RGB, 1, 0, 0, 0, 0});
    mtRGBDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      for (const Case& c : cases)
                      {
                          // A thumb track first places the bar at the case's start; the trace is
                          // then cleared so that only the tested code's output is checked.
                          host.scroll(d, c.row.bar, SB_THUMBTRACK, c.from);
                          ASSERT_EQ(position(d, c.row), c.from);
                          host.clearTrace();
                          host.scroll(d, c.row.bar, c.code, c.from);
                          EXPECT_EQ(position(d, c.row), c.to) << c.row.bar << " " << c.code;
                          char shown[8];
                          // The edit shows the value zero-padded to three digits; for example, 1
                          // shows as "001".
                          std::snprintf(shown, sizeof shown, "%03d", c.to);
                          EXPECT_EQ(text(d, c.row.edit), shown);
                          if (!c.trace)
                          {
                              EXPECT_EQ(host.trace(), "");
                              continue;
                          }
                          // The trace reports the bar's range, 0 to 255 for red and blue and 0 to
                          // 240 for hue and lightness.
                          const int high =
                              c.row.bar == RED.bar || c.row.bar == BLUE.bar ? 255 : 240;
                          // No case uses SB_THUMBTRACK, so the expected trace reports nPos as 0
                          // for every case.
                          const bool thumb = c.code == SB_THUMBTRACK;
                          const std::string prefix =
                              "OnHScroll() -- nPos=" + std::to_string(thumb ? c.from : 0) +
                              ", current=" + std::to_string(c.from) + ", in range (0, " +
                              std::to_string(high) + ") " + c.trace;
                          // rfind at position 0 checks only that the trace starts with the prefix;
                          // anything after it is not compared.
                          EXPECT_EQ(host.trace().rfind(prefix, 0), 0u) << host.trace();
                          expectBarsFollowEdits(d);
                      }
                      EXPECT_EQ(mtRGBUpdateDepth, 0);
                      host.pressEscape(d);
                  });
}

// Each keystroke in the red edit of a black colour is taken at once: the bar, the other model
// and the swatch follow.
TEST_F(RgbDialogTest, TypingRedMovesItsBarAndRecomputesHueLightnessSaturation)
{
    struct Step
    {
        const char* key;
        const char* edits;
        COLORREF swatch;
    };
    // Typed text is not re-padded: "2" stays "2" while the other edits keep three digits;
    // lightness goes 1, 9, 94 as red goes 2, 20, 200, the last matching the table row for (200, 0,
    // 0).
    const Step steps[] = {
        {"2", "2 000 000 000 240 001", RGB(2, 0, 0)},
        {"0", "20 000 000 000 240 009", RGB(20, 0, 0)},
        {"0", "200 000 000 000 240 094", RGB(200, 0, 0)},
    };
    setMaterial({VX_MAT_NULL, 0, 0, 0, 0, 0});
    mtRGBDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      // Selecting everything once, then typing one key per step, builds "2", "20"
                      // and then "200".
                      host.selectText(d, IDC_EDIT_RED, 0, -1);
                      for (const Step& s : steps)
                      {
                          host.type(d, IDC_EDIT_RED, s.key);
                          EXPECT_EQ(edits(d), s.edits);
                          expectBarsFollowEdits(d);
                          EXPECT_EQ(swatch(d), s.swatch);
                      }
                      host.click(d, IDC_RGB_OK);
                  });
    // The Flat button the dialog checked when it opened on the Null material is the lighting OK
    // stores.
    EXPECT_STREQ(doc().describeMaterial(0), "0 RGB (200,0,0)");
    EXPECT_EQ(doc().getLighting(), VX_LIGHT_FLAT);
}

TEST_F(RgbDialogTest, DraggingTheHueOfRedTo80GivesGreen)
{
    setMaterial({VX_MAT_RGB, 0, 0, 255, 0, 0});
    mtRGBDialog dialog;
    host.runModal(dialog,
                  [&](CDialog& d)
                  {
                      // Red opens at hue 0, lightness 120 and saturation 240; moving only the hue
                      // to 80 gives pure green, the first row of the HlsToRgb table.
                      host.scroll(d, IDC_SCROLL_HUE, SB_THUMBTRACK, 80);
                      EXPECT_EQ(edits(d), "000 255 000 080 240 120");
                      expectBarsFollowEdits(d);
                      EXPECT_EQ(swatch(d), RGB(0, 255, 0));
                      host.click(d, IDC_RGB_SMOOTH);
                      host.click(d, IDC_RGB_OK);
                  });
    EXPECT_STREQ(doc().describeMaterial(0), "0 RGB (0,255,0)");
    EXPECT_EQ(doc().getLighting(), VX_LIGHT_SMOOTH);
}

// A value beyond its range stays in its edit without moving anything; OK then says so and the
// dialog stays open with that edit's text selected, instead of closing as if it had stored.
TEST_F(RgbDialogTest, ValueBeyondItsRangeIsRefusedAndTheDialogStays)
{
    struct Case
    {
        Row row;
        const char* typed;
        const char* message;
    };
    // Green's range ends at 255, and hue's and lightness's at 240; each typed value lies above its
    // range.
    const Case cases[] = {
        {GREEN, "300", "Please enter an integer between 0 and 255."},
        {HUE, "250", "Please enter an integer between 0 and 240."},
        {LUM, "241", "Please enter an integer between 0 and 240."},
    };
    for (const Case& c : cases)
    {
        setMaterial({VX_MAT_RGB, 1, 0, 10, 20, 30});
        mtRGBDialog dialog;
        const INT_PTR result =
            host.runModal(dialog,
                          [&](CDialog& d)
                          {
                              typeInto(d, c.row.edit, c.typed);
                              EXPECT_EQ(text(d, c.row.edit), c.typed);
                              // The last keystroke took the number above 255: the bar stays where
                              // "30" put it.
                              if (c.row.bar == GREEN.bar)
                              {
                                  EXPECT_EQ(position(d, c.row), 30);
                              }
                              // The answer is queued before OK, so the message box the click
                              // raises is closed with IDOK instead of blocking the run.
                              host.answerMessageBox(IDOK);
                              host.click(d, IDC_RGB_OK);
                              ASSERT_FALSE(host.messageBoxes().empty());
                              EXPECT_EQ(host.messageBoxes().back().text, c.message);
                              // After the message the modal loop is still running, focus is back
                              // on the refused edit, and all three of its characters are selected.
                              EXPECT_FALSE(fwModalEnded(d));
                              EXPECT_EQ(CWnd::GetFocus(), d.GetDlgItem(c.row.edit));
                              int start = 0, end = 0;
                              dynamic_cast<CEdit*>(d.GetDlgItem(c.row.edit))->GetSel(start, end);
                              EXPECT_EQ(end - start, 3);
                              host.pressEscape(d);
                          });
        // Escape then cancels, so the list keeps its saved colour and stays unmodified.
        EXPECT_EQ(result, IDCANCEL);
        EXPECT_STREQ(doc().describeMaterial(0), "0 RGB (10,20,30)") << c.typed;
        EXPECT_EQ(doc().isModified(), 0);
    }
}

TEST_F(RgbDialogTest, EnterOnlyTracesAndItsOwnOkButtonCloses)
{
    setMaterial({VX_MAT_RGB, 1, 0, 10, 20, 30});
    mtRGBDialog dialog;
    const INT_PTR result = host.runModal(dialog,
                                         [&](CDialog& d)
                                         {
                                             // Enter reaches OnOK, which only traces; the dialog
                                             // stays open.
                                             host.pressEnter(d);
                                             EXPECT_FALSE(fwModalEnded(d));
                                             host.click(d, IDC_RGB_UNLIT);
                                             // Only IDC_RGB_OK stores the colour and ends the
                                             // dialog with IDOK, here with Unlit lighting.
                                             host.click(d, IDC_RGB_OK);
                                         });
    EXPECT_EQ(result, IDOK);
    EXPECT_NE(host.trace().find("mtRGBDialog::OnOK()\n"), std::string::npos);
    EXPECT_EQ(doc().getLighting(), VX_LIGHT_UNLIT);
    EXPECT_EQ(doc().isModified(), 1);
}

} // namespace
