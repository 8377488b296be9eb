// On-screen texts: the progress messages, the heads-up display and the menu.
#include "game_fixture.h"
#include "hud.h"
#include "mode_menu.h"

using sm::headless::PrimKind;

namespace {

// One recorded text primitive: its string, its first point and its colour.
struct Text {
    std::string text;
    float x, y;
    int r, g, b;
};

// Texts are kept in the order they were drawn, which ExpectTexts compares by index.
std::vector<Text> RecordedTexts() {
    std::vector<Text> out;
    for (const auto& p : sm::headless::Prims())
        if (p.kind == PrimKind::Text) out.push_back({p.text, p.pts[0], p.pts[1], p.r, p.g, p.b});
    return out;
}

// ASSERT on the count stops the function before any index could run past either list.
void ExpectTexts(const std::vector<Text>& expected) {
    std::vector<Text> got = RecordedTexts();
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(testing::Message() << "text " << i << " '" << expected[i].text << "'");
        EXPECT_EQ(got[i].text, expected[i].text);
        EXPECT_FLOAT_EQ(got[i].x, expected[i].x);
        EXPECT_FLOAT_EQ(got[i].y, expected[i].y);
        EXPECT_EQ(got[i].r, expected[i].r);
        EXPECT_EQ(got[i].g, expected[i].g);
        EXPECT_EQ(got[i].b, expected[i].b);
    }
}

}  // namespace

class GameHud : public GameWorld {};

// Underline turns each non-space character into '-' and keeps the spaces. Each line is drawn
// twice: first in black at +2, then at x 15 with green rising 0, 31, 63 up to 223. The logo's two
// coloured parts share x 713, with "Mesh" moved right by leading spaces.
TEST_F(GameHud, HeadsUpDisplayLinesAndColours) {
    const std::string title = "Squidge Orb (Prototype) by Quillon";
    const std::string under = "------- --- ----------- -- -------";
    EXPECT_EQ(orb::Underline(title), under);
    orb::DrawHud(0, 800, 600);
    ExpectTexts({
        {title, 17, 17, 0, 0, 0},
        {under, 17, 32, 0, 0, 0},
        {"[LEFT ARROW] - Roll left", 17, 62, 0, 0, 0},
        {"[RIGHT ARROW] - Roll right", 17, 77, 0, 0, 0},
        {"[UP ARROW] - Bounce/Jump", 17, 92, 0, 0, 0},
        {"[SPACEBAR] - Reset blob", 17, 122, 0, 0, 0},
        {"[ESCAPE] - Exit", 17, 152, 0, 0, 0},
        {"Frame time: 0ms", 17, 182, 0, 0, 0},
        {"Powered by SpryMesh", 627, 572, 0, 0, 0},
        {title, 15, 15, 0, 0, 255},
        {under, 15, 30, 0, 31, 255},
        {"[LEFT ARROW] - Roll left", 15, 60, 0, 63, 255},
        {"[RIGHT ARROW] - Roll right", 15, 75, 0, 95, 255},
        {"[UP ARROW] - Bounce/Jump", 15, 90, 0, 127, 255},
        {"[SPACEBAR] - Reset blob", 15, 120, 0, 159, 255},
        {"[ESCAPE] - Exit", 15, 150, 0, 191, 255},
        {"Frame time: 0ms", 15, 180, 0, 223, 255},
        {"Powered by", 625, 570, 255, 255, 255},
        {"Spry", 713, 570, 255, 0, 0},
        {"    Mesh", 713, 570, 0, 0, 255},
    });
}

// The logo sits at (width - 175, height - 30): 800 x 600 gives (625, 570) and 1280 x 768 gives
// (1105, 738); index 17 is "Powered by", and the first argument shows as the frame time.
TEST_F(GameHud, LogoSitsInTheBottomRightOfEachMode) {
    const int modes[][4] = {{800, 600, 625, 570}, {1024, 768, 849, 738}, {1280, 768, 1105, 738}};
    for (const auto& m : modes) {
        sm::headless::ClearPrims();
        orb::DrawHud(17, m[0], m[1]);
        std::vector<Text> t = RecordedTexts();
        ASSERT_EQ(t.size(), 20u);
        EXPECT_EQ(t[7].text, "Frame time: 17ms");
        EXPECT_FLOAT_EQ(t[17].x, m[2]) << m[0];
        EXPECT_FLOAT_EQ(t[17].y, m[3]) << m[0];
    }
}

// Each label is drawn in dark red, then its arrows in black and again in yellow; the word
// "CONGRATULATIONS" is boxed by star rows 15 above and 15 below it.
TEST_F(GameHud, ProgressMessagesScrollWithTheOrigin) {
    sm::GfxSetOrigin(-100, -200);
    orb::DrawMessages();
    const int dr = 127, k = 0, y = 255;
    const std::vector<Text> world = {
        {" START ", 0, 800, dr, 0, 0},
        {"KEEP GOING", 1125, 800, dr, 0, 0},
        {"MIND YOUR STEP", 1495, 595, dr, 0, 0},
        {"  UP  ", 420, 545, dr, 0, 0},
        {"ALMOST THERE", 710, 45, dr, 0, 0},
        {" CONGRATULATIONS ", 1900, 195, dr, 0, 0},
        {"> > > >", 0, 815, k, k, k},
        {"> > > > > ", 1125, 815, k, k, k},
        {"< < < < < < < ", 1495, 610, k, k, k},
        {"< < < ", 420, 560, k, k, k},
        {"> > > > > > ", 710, 60, k, k, k},
        {"* * * * * * * * *", 1900, 180, k, k, k},
        {"* * * * * * * * *", 1900, 210, k, k, k},
        {" > > > ", 0, 815, y, y, 0},
        {" > > > > >", 1125, 815, y, y, 0},
        {" < < < < < < <", 1495, 610, y, y, 0},
        {" < < <", 420, 560, y, y, 0},
        {" > > > > > >", 710, 60, y, y, 0},
        {" * * * * * * * * ", 1900, 180, y, y, 0},
        {"*               *", 1900, 195, y, y, 0},
        {" * * * * * * * * ", 1900, 210, y, y, 0},
    };
    // The expected screen position is the world position plus the origin (-100, -200).
    std::vector<Text> screen = world;
    for (Text& t : screen) t.x -= 100, t.y -= 200;
    ExpectTexts(screen);
}

// With no key the choice is mode 3, 1024 x 768 at depth 32. Tapping 4 then 1 still gives 4, and X
// after G keeps renderer 1, so tapping order does not decide.
TEST_F(GameHud, MenuKeysLaterInTheOrderWin) {
    const struct {
        std::vector<int> keys;
        int mode, width, height, depth, renderer;
    } cases[] = {
        {{}, 3, 1024, 768, 32, 0},
        {{sm::KEY_1}, 1, 800, 600, 0, 0},
        {{sm::KEY_4, sm::KEY_1}, 4, 1280, 768, 32, 0},
        {{sm::KEY_2, sm::KEY_G}, 2, 800, 600, 32, 1},
        {{sm::KEY_G, sm::KEY_X}, 3, 1024, 768, 32, 1},
    };
    for (const auto& c : cases) {
        orb::ModeChoice choice;
        sm::InputLoad(sm::InputState{});
        for (int key : c.keys) {
            sm::InputFeedKey(key, true);
            sm::InputFeedKey(key, false);
        }
        sm::headless::ClearPrims();
        EXPECT_FALSE(orb::MenuPass(choice));
        EXPECT_EQ(choice.mode, c.mode);
        EXPECT_EQ(choice.width, c.width);
        EXPECT_EQ(choice.height, c.height);
        EXPECT_EQ(choice.depth, c.depth);
        EXPECT_EQ(choice.renderer, c.renderer);
        // Nine white lines, then the chosen mode and renderer lines again in the pulse.
        std::vector<Text> t = RecordedTexts();
        // 9 menu lines, then 2 repeats of the chosen lines; index 8 is the Enter line at y 150.
        ASSERT_EQ(t.size(), 11u);
        EXPECT_EQ(t[0].text, "Select graphics mode");
        EXPECT_EQ(t[8].text, "[ENTER] - To continue");
        EXPECT_EQ(t[8].y, 150);
        EXPECT_EQ(t[9].r, 255);
        EXPECT_EQ(t[9].b, 0);
    }
    // Enter is only pressed, not released, so this pass reports the menu as done.
    sm::InputFeedKey(sm::KEY_ENTER, true);
    orb::ModeChoice choice;
    EXPECT_TRUE(orb::MenuPass(choice));
}

// With the default choice, the pulsing lines are mode 3 and renderer 0; green goes 127, 254, 127,
// 0 at 0, 360, 720 and 1080 ms, which fits 127 + 127 sin(ms / 4 degrees).
TEST_F(GameHud, MenuPulseRunsRedToYellow) {
    const int cases[][2] = {{0, 127}, {360, 254}, {720, 127}, {1080, 0}};
    for (const auto& c : cases) {
        sm::ClockSetOverride(c[0]);
        sm::headless::ClearPrims();
        orb::ModeChoice choice;
        orb::MenuPass(choice);
        std::vector<Text> t = RecordedTexts();
        ASSERT_EQ(t.size(), 11u);
        EXPECT_EQ(t[9].text, "[3] - 1024x768");
        EXPECT_EQ(t[10].text, "[x] - DirectX");
        EXPECT_EQ(t[9].g, c[1]) << "at " << c[0] << " ms";
    }
}
