// The native menus' view models: layout, highlight, alternates, disabled rows, the tray menu's rows
// and the glass background's layers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "panels/menus/LiquidGlassBackground.h"
#include "panels/menus/TaskbarContextMenuView.h"
#include "panels/menus/TrayContextMenuView.h"
#include "platform/Panels.h"
#include "support/PrintGeometry.h"

namespace qvt {
namespace {

using Menu = TaskbarContextMenuView;

// Without a vector the row has no action at all. With one, the action keeps the pointer, so the
// vector must outlive the menu; the id is copied.
TaskbarContextMenuItem item(std::string id, std::vector<std::string>* ran = nullptr) {
    TaskbarContextMenuItem row{.id = id, .title = "Title " + id, .systemImageName = "power"};
    if (ran) row.action = [ran, id] { ran->push_back(id); };
    return row;
}

// The centre of the n-th entry's row, from the menu's top left.
Point rowCentre(const Menu& menu, const std::string& id) {
    // The view is driven directly here, so points stay in the menu's own coordinates and need no
    // conversion to the screen.
    for (const auto& row : menu.rows()) {
        if (row.id == id) return row.frame.center();
    }
    ADD_FAILURE() << "no row " << id;
    return {};
}

// The reference points into the vector passed in. Callers therefore copy the row or read it within
// the same expression when they pass a temporary.
const Menu::RowLayout& rowOf(const std::vector<Menu::RowLayout>& rows, const std::string& id) {
    for (const auto& row : rows) {
        if (row.id == id) return row;
    }
    // Throws, because there is no row to refer to when the id is missing.
    throw std::runtime_error("no row " + id);
}

TEST(TaskbarContextMenuViewTest, SizeFollowsRowsAndDividers) {
    struct Case {
        const char* name;
        int rows;
        int dividers;
        double height;
    };
    // The height is 16 of padding plus 36 for each row and 13 for each divider: three rows and a
    // divider give 16 + 108 + 13 = 137. An empty menu keeps its padding, and the width stays 240.
    const Case cases[] = {{"one divider alone", 0, 1, 29},
                          {"three rows and a divider", 3, 1, 137},
                          {"five rows and a divider", 5, 1, 209},
                          {"nothing", 0, 0, 16}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<TaskbarContextMenuEntry> entries;
        for (int i = 0; i < c.rows; ++i) entries.push_back(item("r" + std::to_string(i)));
        for (int i = 0; i < c.dividers; ++i)
            entries.push_back(TaskbarContextMenuDivider{"d" + std::to_string(i)});
        EXPECT_EQ(Menu::menuSize(entries), (Size{240, c.height}));
    }
}

TEST(TaskbarContextMenuViewTest, LaysRowsAndDividersOutFromTheTop) {
    Menu menu({item("a"), TaskbarContextMenuDivider{"d"}, item("b")}, nullptr, 0);
    auto rows = menu.rows();
    ASSERT_EQ(rows.size(), 2u);
    // The first row starts below 8 of top padding, and 14 is left free on either side: 240 - 28 =
    // 212. The second starts at 8 + 36 + 13 = 57.
    EXPECT_EQ(rows[0].frame, (Rect{{14, 8}, {212, 36}}));
    EXPECT_EQ(rows[1].frame, (Rect{{14, 57}, {212, 36}}));
    auto dividers = menu.dividers();
    ASSERT_EQ(dividers.size(), 1u);
    // The divider takes the 13 points from 44 to 57, and its line of one point sits in the middle
    // with 6 above and below. It is inset 8 more than the rows on each side.
    EXPECT_EQ(dividers[0].line, (Rect{{22, 50}, {196, 1}}));
}

TEST(TaskbarContextMenuViewTest, HighlightFollowsHoverAndPress) {
    struct Case {
        const char* name;
        bool enabled, hovered, pressed;
        Menu::Highlight expected;
    };
    // The cases fix the precedence: a disabled row ignores hover and press, and a pressed row
    // takes the pressed values even though it is hovered too.
    const Case cases[] = {{"idle", true, false, false, {0, 0, 0}},
                          {"hovered", true, true, false, {0.12, 0.12, 0.12}},
                          {"pressed", true, true, true, {0.2, 0.18, 0.16}},
                          {"disabled and pressed", false, true, true, {0, 0, 0}}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Menu::highlightFor(c.enabled, c.hovered, c.pressed), c.expected);
    }
}

TEST(TaskbarContextMenuViewTest, ClickClosesFirstThenRunsTheAction) {
    std::vector<std::string> ran;
    // The close callback writes to the same vector as the actions, which is what makes the order
    // between them visible.
    Menu menu(
        {item("a", &ran), item("b", &ran)}, [&] { ran.push_back("close"); }, 0);
    Point b = rowCentre(menu, "b");
    EXPECT_TRUE(menu.pointerMoved(b));
    EXPECT_TRUE(rowOf(menu.rows(), "b").isHovered);
    menu.pointerPressed(b);
    EXPECT_EQ(rowOf(menu.rows(), "b").highlight, (Menu::Highlight{0.2, 0.18, 0.16}));
    menu.pointerReleased(b);
    EXPECT_EQ(ran, (std::vector<std::string>{"close", "b"}));
}

TEST(TaskbarContextMenuViewTest, DisabledRowIsDimInertAndNeverHighlights) {
    std::vector<std::string> ran;
    auto disabled = item("off", &ran);
    disabled.isEnabled = false;
    Menu menu(
        {disabled}, [&] { ran.push_back("close"); }, 0);
    // The point lies on the row, so the press does reach it and is turned down because the row is
    // disabled, not because it missed.
    Point p = rowCentre(menu, "off");
    menu.pointerPressed(p);
    auto row = menu.rows()[0];
    EXPECT_EQ(row.highlight, Menu::Highlight{});
    EXPECT_DOUBLE_EQ(row.contentOpacity, 0.45);
    menu.pointerReleased(p);
    // Neither the action nor the close callback ran: a click on a disabled row leaves the menu
    // open.
    EXPECT_TRUE(ran.empty());

    Drawing drawing = menu.render(ColorScheme::light);
    std::vector<DrawSymbol> symbols;
    std::vector<DrawText> texts;
    for (const auto& it : drawing.items) {
        if (auto* s = std::get_if<DrawSymbol>(&it)) symbols.push_back(*s);
        if (auto* t = std::get_if<DrawText>(&it)) texts.push_back(*t);
    }
    ASSERT_EQ(symbols.size(), 1u);
    ASSERT_EQ(texts.size(), 1u);
    // The dimming multiplies the normal opacity instead of replacing it: 0.7 * 0.45 = 0.315 for
    // the symbol and 0.78 * 0.45 = 0.351 for the title.
    EXPECT_DOUBLE_EQ(symbols[0].color.alpha, 0.7 * 0.45);
    EXPECT_DOUBLE_EQ(texts[0].color.alpha, 0.78 * 0.45);
}

TEST(TaskbarContextMenuViewTest, OptionShowsTheAlternateAndRunsItsAction) {
    std::vector<std::string> ran;
    auto quit = item("quit", &ran);
    quit.title = "Quit";
    quit.alternate =
        TaskbarContextMenuItemAlternate{"Force Quit", "bolt.fill", true, [&] { ran.push_back("force"); }};
    // The second row has no alternate, to show that Option leaves such a row as it is. The close
    // callback is null here, and a click must still work without one.
    Menu menu({quit, item("plain")}, nullptr, 0);
    auto row = rowOf(menu.rows(), "quit");
    EXPECT_EQ(row.title, "Quit");
    EXPECT_FALSE(row.isDestructive);

    // The result tells whether the flags changed anything, so setting the same flags again returns
    // false.
    EXPECT_TRUE(menu.setModifierFlags(ModifierFlag::option));
    EXPECT_FALSE(menu.setModifierFlags(ModifierFlag::option));
    row = rowOf(menu.rows(), "quit");
    EXPECT_EQ(row.title, "Force Quit");
    EXPECT_EQ(row.systemImageName, "bolt.fill");
    EXPECT_TRUE(row.isDestructive);
    EXPECT_EQ(rowOf(menu.rows(), "plain").title, "Title plain");
    Drawing drawing = menu.render(ColorScheme::dark);
    bool boldForceQuit = false;
    for (const auto& it : drawing.items) {
        // The destructive alternate is drawn bold, where an ordinary title is medium. The flag
        // stays false if the text is not drawn at all, so a missing title fails too.
        if (auto* t = std::get_if<DrawText>(&it); t && t->text == "Force Quit")
            boldForceQuit = t->weight == FontWeight::bold;
    }
    EXPECT_TRUE(boldForceQuit);

    Point p = rowCentre(menu, "quit");
    menu.pointerPressed(p);
    menu.pointerReleased(p);
    // The alternate's action replaces the row's own; with Option held, "quit" must not be recorded
    // as well.
    EXPECT_EQ(ran, (std::vector<std::string>{"force"}));
}

TEST(TaskbarContextMenuViewTest, LeavingARowWhilePressedClearsBothStates) {
    std::vector<std::string> ran;
    Menu menu({item("a", &ran), item("b", &ran)}, nullptr, 0);
    menu.pointerPressed(rowCentre(menu, "a"));
    // Moving onto another row ends the press on the first one, so coming back or letting go
    // elsewhere cannot count as a click.
    menu.pointerMoved(rowCentre(menu, "b"));
    auto a = rowOf(menu.rows(), "a");
    EXPECT_FALSE(a.isHovered);
    EXPECT_FALSE(a.isPressed);
    // The release lands on b, but b was never pressed, so it runs nothing. A click needs press and
    // release on the same row.
    menu.pointerReleased(rowCentre(menu, "b"));
    EXPECT_TRUE(ran.empty());
    menu.pointerPressed(rowCentre(menu, "b"));
    // Leaving the menu drops the press as well as the hover, and returns true because the state
    // changed.
    EXPECT_TRUE(menu.pointerExited());
    EXPECT_FALSE(rowOf(menu.rows(), "b").isPressed);
}

TEST(TaskbarContextMenuViewTest, RenderingTreeHasGlassThenDividerThenRows) {
    Menu menu({item("a"), TaskbarContextMenuDivider{"d"}}, nullptr, 0);
    menu.pointerMoved(rowCentre(menu, "a"));
    // The highlight eases in from the first frame after the hover.
    menu.advanceTransitions(0);
    // Together the two calls cover the whole transition, so the hover shape is drawn at full
    // strength below.
    menu.advanceTransitions(Menu::kHighlightDuration);
    Drawing drawing = menu.render(ColorScheme::light);
    EXPECT_EQ(drawing.size, (Size{240, 65}));
    // Clip, material, tint, highlight, noise, end of clip, border, divider, hover, symbol, title.
    ASSERT_EQ(drawing.items.size(), 11u);
    EXPECT_EQ(std::get<PushClip>(drawing.items[0]), (PushClip{{{0, 0}, {240, 65}}, 12}));
    // The glass takes items 0 to 6. The divider comes next although it is the second entry,
    // because dividers are drawn before the rows.
    auto divider = std::get<DrawShape>(drawing.items[7]);
    EXPECT_EQ(divider.fill, Paint{(Color{0, 0, 0, 0.16 * 0.7})});
    auto hover = std::get<DrawShape>(drawing.items[8]);
    EXPECT_EQ(hover.cornerRadius, 8);
    EXPECT_EQ(hover.shadow, (DrawShadow{{0, 0, 0, 0.12}, 6, {0, 2}}));
    auto symbol = std::get<DrawSymbol>(drawing.items[9]);
    // The symbol sits 12 in from the row's left edge, 14 + 12 = 26, and is centred in its height:
    // 8 + (36 - 22) / 2 = 15. The title follows 12 after it, at 26 + 22 + 12 = 60.
    EXPECT_EQ(symbol.frame, (Rect{{26, 15}, {22, 22}}));
    auto title = std::get<DrawText>(drawing.items[10]);
    EXPECT_EQ(title.weight, FontWeight::medium);
    EXPECT_EQ(title.frame.minX(), 60);
}

TEST(LiquidGlassBackgroundTest, LayersFollowTheSchemeAndNoiseOpacity) {
    LiquidGlassBackground glass = Menu::background(ColorScheme::dark);
    EXPECT_EQ(glass.tintColor(ColorScheme::dark), (Color{0, 0, 0, 0.2}));
    EXPECT_EQ(glass.borderColor(ColorScheme::dark), (Color{1, 1, 1, 0.2}));
    auto stops = glass.highlightColors(ColorScheme::dark);
    ASSERT_EQ(stops.size(), 3u);
    EXPECT_EQ(stops[0], (Color{1, 1, 1, 0.18}));
    // The highlight runs from a bright edge through fully clear to a weaker edge, at 0.7 of the
    // first: 0.7 * 0.18 = 0.126.
    EXPECT_EQ(stops[1], Color{});
    EXPECT_DOUBLE_EQ(stops[2].alpha, 0.7 * 0.18);
    LiquidGlassBackground light = Menu::background(ColorScheme::light);
    EXPECT_DOUBLE_EQ(light.borderColor(ColorScheme::light).alpha, 0.12 * 0.6);
    EXPECT_DOUBLE_EQ(light.highlightColors(ColorScheme::light)[0].alpha, 0.08);

    Drawing withNoise;
    glass.draw(withNoise, {{0, 0}, {100, 50}}, ColorScheme::dark);
    // Zero opacity leaves the noise layer out altogether instead of drawing it invisibly, so the
    // drawing is one item shorter.
    glass.noiseOpacity = 0;
    Drawing without;
    glass.draw(without, {{0, 0}, {100, 50}}, ColorScheme::dark);
    EXPECT_EQ(withNoise.items.size(), without.items.size() + 1);
    // Index 4 follows the clip, the material, the tint and the highlight.
    auto noise = std::get<DrawShape>(withNoise.items[4]);
    EXPECT_EQ(noise.blendMode, BlendMode::overlay);
    EXPECT_DOUBLE_EQ(noise.opacity, 0.05);
    EXPECT_EQ(std::get<ImagePattern>(*noise.fill).scale, 0.8);
    auto border = std::get<DrawShape>(withNoise.items.back());
    // The border is inset by half a point on each side, so 100 by 50 becomes 99 by 49.
    EXPECT_EQ(border.frame, (Rect{{0.5, 0.5}, {99, 49}}));

    // A forced appearance changes the material only.
    glass.appearance = ColorScheme::light;
    // The noise is still switched off here, which does not matter: the material and the tint at
    // indices 1 and 2 come before it. The tint keeps the dark scheme's value although the material
    // is forced to light.
    Drawing forced;
    glass.draw(forced, {{0, 0}, {100, 50}}, ColorScheme::dark);
    EXPECT_EQ(std::get<DrawShape>(forced.items[1]).fill, Paint{(MaterialPaint{13, false})});
    EXPECT_EQ(std::get<DrawShape>(forced.items[2]).fill, Paint{(Color{0, 0, 0, 0.2})});
}

TEST(LiquidGlassBackgroundTest, NoiseIsWhiteStoredPremultiplied) {
    std::uint8_t next = 0;
    // A fixed sequence instead of random bytes makes the test repeatable. The byte wraps around,
    // and as 37 is odd, 256 calls pass through all 256 values, from clear to opaque.
    Bitmap noise = makeNoiseImage([&] { return next += 37; });
    ASSERT_EQ(noise.width, 128);
    // 128 by 128 pixels of four bytes each make 65536.
    ASSERT_EQ(noise.premultipliedRGBA.size(), 65536u);
    // Premultiplied white has each colour channel equal to the alpha: a pixel of alpha 37 is
    // stored as 37, 37, 37, 37, not 255, 255, 255, 37.
    for (std::size_t p = 0; p < noise.premultipliedRGBA.size(); p += 4) {
        std::uint8_t alpha = noise.premultipliedRGBA[p + 3];
        ASSERT_EQ(noise.premultipliedRGBA[p], alpha);
        ASSERT_EQ(noise.premultipliedRGBA[p + 1], alpha);
        ASSERT_EQ(noise.premultipliedRGBA[p + 2], alpha);
    }
    // Two calls must give equal images; noise made at random on each call would differ.
    EXPECT_EQ(noiseImage(), noiseImage());
}

TEST(TrayContextMenuViewTest, RowsHeaderAndHighlight) {
    std::vector<std::string> ran;
    // The callbacks are matched to the rows by position, so their order here has to follow the
    // titles checked below.
    TrayContextMenuView menu(
        "Dropbox",
        {[&] { ran.push_back("open"); }, [&] { ran.push_back("login"); }, [&] { ran.push_back("reveal"); },
         [&] { ran.push_back("quit"); }, [&] { ran.push_back("force"); }},
        {220, 220});
    auto rows = menu.rows();
    std::vector<std::string> titles;
    for (const auto& row : rows) titles.push_back(row.title);
    EXPECT_EQ(titles,
              (std::vector<std::string>{"Open", "Open at Login", "Reveal in Finder", "Quit", "Force Quit"}));
    EXPECT_EQ(rows[0].frame.height(), 30);
    // Quit is set apart from the rows above it by a gap of at least 9.
    EXPECT_GE(rows[3].frame.minY(), rows[2].frame.maxY() + 9);

    // The header never highlights; only the row under the pointer does, and leaving clears it.
    EXPECT_FALSE(menu.pointerMoved(menu.headerFrame().center()));
    menu.pointerMoved(rows[3].frame.center());
    // Moves straight from one row to the next with no exit between, so the second move itself has
    // to clear the first row's hover.
    menu.pointerMoved(rows[4].frame.center());
    rows = menu.rows();
    EXPECT_FALSE(rows[3].isHovered);
    EXPECT_TRUE(rows[4].isHovered);
    EXPECT_TRUE(menu.pointerExited());
    for (const auto& row : menu.rows()) EXPECT_FALSE(row.isHovered);

    // The press comes after the pointer has left, with no move before it, so a click does not
    // depend on an earlier hover.
    menu.pointerPressed(rows[3].frame.center());
    menu.pointerReleased(rows[3].frame.center());
    EXPECT_EQ(ran, (std::vector<std::string>{"quit"}));

    bool header = false;
    for (const auto& it : menu.render(ColorScheme::light).items) {
        if (auto* t = std::get_if<DrawText>(&it); t && t->text == "Dropbox")
            header = t->weight == FontWeight::semibold;
    }
    EXPECT_TRUE(header);
}

}  // namespace
}  // namespace qvt
