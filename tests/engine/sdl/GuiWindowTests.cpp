/*
 * Draws the GUI into a hidden window with OpenGL and judges it by the pixels read back. The
 * fixture holds the window, a UI scene as large as its drawable, a render list and an overlay; a
 * test changes these, calls DrawFrame and then inspects the frame with At or ChangedIn. Input
 * takes the path of real events: Push queues them with SDL, Pump hands them to the GUI and notes
 * which ones it kept from the game, and the next frame shows the effect. Positions are draw pixels
 * from the top left, except for overlay items, which count from the bottom left, and mouse events,
 * which are in window points.
 */
#include <gtest/gtest.h>

// The GL headers read this macro, so it has to be defined before they are included.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <SDL.h>
#include <stb_image_write.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "TestWindow.h"
#include "engine/app/DebugCommands.h"
#include "engine/core/Engine.h"
#include "engine/core/ImmediateGui.h"
#include "engine/render/RenderList.h"
#include "engine/sdl/Gui.h"
#include "engine/sdl/Window.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiTestSupport.h"
#include "support/ConsoleCapture.h"
#include "support/TempFolder.h"

namespace engine::sdl {
namespace {

using Pixel = std::array<int, 4>;

/// The clear colour of every frame: a dark blue that no widget of these tests uses.
constexpr Pixel Background{20, 30, 60, 255};

/// A window, a UI scene laid out for its drawable and a GUI on it.
class GuiWindow : public ::testing::Test {
protected:
    // Each step needs the one before: the metrics come from the window, the scene takes its size
    // from the metrics, and the GUI is built on the window.
    void SetUp() override {
        std::string whyNot;
        window = testsupport::OpenHiddenWindow(540, 960, whyNot);
        // Where no window can be opened, the tests are skipped, not failed. The test body is then
        // left out but TearDown still runs, with all three pointers null, which reset() accepts.
        if (!window) GTEST_SKIP() << whyNot;
        metrics = window->Metrics();
        // Sized in pixels of the drawable, not in window points, so that positions in the scene
        // match those read back.
        ui = std::make_unique<ui::testing::UiScene>(static_cast<int>(metrics.Pixels.x),
                                                    static_cast<int>(metrics.Pixels.y));
        gui = std::make_unique<Gui>(*window);
    }
    void TearDown() override {
        // The GUI was built on the window, so it has to go while the window still exists.
        gui.reset();
        ui.reset();
        window.reset();
    }

    /// Clears, draws the GUI over it and returns the pixel at `x`, `y` (draw pixels, y down).
    void DrawFrame() {
        glViewport(0, 0, static_cast<int>(metrics.Pixels.x), static_cast<int>(metrics.Pixels.y));
        glClearColor(Background[0] / 255.0f, Background[1] / 255.0f, Background[2] / 255.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        gui->Draw(ui->engine.GetWorld(), list, overlay, metrics);
        // Waits until the drawing is done, so that the tests read a complete frame.
        glFinish();
    }

    /// The pixel at `x`, `y` in draw pixels (top-left origin) of the frame drawn last.
    Pixel At(int x, int y) const {
        unsigned char rgba[4] = {};
        // GL counts rows from the bottom. In a drawable 960 pixels high, y = 0 is row 959 and y =
        // 959 is row 0.
        glReadPixels(x, static_cast<int>(metrics.Pixels.y) - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        return {rgba[0], rgba[1], rgba[2], rgba[3]};
    }

    /// Draw pixels of the frame whose colour differs from `from` (the background), within `area`.
    int ChangedIn(const ui::Rect& area, const Pixel& from = Background) const {
        // The area has to lie inside the drawable, as GL leaves pixels outside it undefined, and
        // its sides are cut to whole pixels. GL wants the lower left corner: with a height of 960,
        // an area at Y 100 that is 50 high starts at row 960 - 100 - 50 = 810. Rows of four-byte
        // pixels need no padding, so the buffer is exactly w * h * 4 bytes.
        const int w = static_cast<int>(area.Width), h = static_cast<int>(area.Height);
        std::vector<unsigned char> rgba(static_cast<std::size_t>(w * h) * 4);
        glReadPixels(static_cast<int>(area.X), static_cast<int>(metrics.Pixels.y - area.Y - area.Height), w, h, GL_RGBA,
                     GL_UNSIGNED_BYTE, rgba.data());
        int changed = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) {
            // A bool added as 0 or 1. The tolerance of 3 absorbs rounding of the clear colour, and
            // the alpha of 255 is a filler that Near does not look at.
            changed += !Near({rgba[i], rgba[i + 1], rgba[i + 2], 255}, from, 3);
        }
        return changed;
    }

    // Compares red, green and blue one by one and leaves alpha out. A difference equal to the
    // tolerance still counts as near: with 6, the values 20 and 26 match, 20 and 27 do not.
    static bool Near(const Pixel& a, const Pixel& b, int tolerance = 6) {
        for (int i = 0; i < 3; ++i) {
            if (std::abs(a[i] - b[i]) > tolerance) return false;
        }
        return true;
    }

    /// A red button image of 200 × 100 pixels anchored at the bottom centre, its bottom 40 pixels up.
    ui::RectTransform& BottomButton() {
        // Rectangles are given in canvas units, which the scale factor turns into pixels. Dividing
        // by it first makes the button the same size in pixels whatever the factor: at 2, 200
        // pixels are 100 units.
        const float unitsPerPixel = 1.0f / ui->canvas.ScaleFactor();
        ui::RectTransform& box = ui->Panel("Button", {});
        box.AnchorMin = box.AnchorMax = {0.5f, 0.0f};
        // The pivot is the bottom centre as well, so the 40 pixels are measured to the lower edge,
        // not to the middle. ButtonCentre relies on this when it adds half the height, 50, to
        // those 40.
        box.Pivot = {0.5f, 0.0f};
        box.AnchoredPosition = Vector2(0.0f, 40.0f) * unitsPerPixel;
        box.SizeDelta = Vector2(200.0f, 100.0f) * unitsPerPixel;
        box.Owner().GetComponent<ui::Image>()->Color = {1.0f, 0.0f, 0.0f, 1.0f};
        box.Owner().AddComponent<ui::Button>();
        return box;
    }

    /// The centre of the bottom button in draw pixels.
    Vector2 ButtonCentre() const { return {metrics.Pixels.x * 0.5f, metrics.Pixels.y - 40.0f - 50.0f}; }

    void Push(SDL_Event event) {
        // Keyboard, text and mouse button events all hold the window ID at the same place in the
        // SDL_Event union, so writing it through the key member serves each kind pushed here. SDL
        // copies the event into its queue, so the local one may go afterwards.
        event.key.windowID = SDL_GetWindowID(window->Native());
        SDL_PushEvent(&event);
    }
    /// Hands every queued SDL event to the GUI; returns what it kept from the game.
    std::vector<bool> Pump() {
        std::vector<bool> taken;
        SDL_Event event;
        while (SDL_PollEvent(&event)) {
            // Window and other system events are taken off the queue but leave no entry, so the
            // result lines up with the input events in the order they were queued.
            if (event.type == SDL_KEYDOWN || event.type == SDL_KEYUP || event.type == SDL_TEXTINPUT ||
                event.type == SDL_MOUSEMOTION || event.type == SDL_MOUSEBUTTONDOWN || event.type == SDL_MOUSEBUTTONUP) {
                taken.push_back(gui->HandleEvent(event));
            }
        }
        return taken;
    }
    static SDL_Event Key(SDL_Scancode scancode, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = scancode;
        // The key symbol follows from the current keyboard layout, as it would for a real press.
        event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
        return event;
    }
    /// A press (or release) of the left button at `x`, `y` in window points.
    static SDL_Event Click(int x, int y, bool down) {
        SDL_Event event{};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
        event.button.clicks = 1;
        event.button.x = x;
        event.button.y = y;
        return event;
    }
    /// Types `keys` one frame apart, each pressed and released within its frame.
    void Type(std::initializer_list<SDL_Scancode> keys) {
        for (const SDL_Scancode key : keys) {
            Push(Key(key, true));
            Push(Key(key, false));
            Pump();
            DrawFrame();
        }
    }
    static SDL_Event Text(const char* text) {
        SDL_Event event{};
        event.type = SDL_TEXTINPUT;
        // The text field of the event is a small fixed array. A longer text is cut to fit and
        // still ends in a zero.
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        return event;
    }

    std::unique_ptr<Window> window;
    ui::WindowMetrics metrics;
    std::unique_ptr<ui::testing::UiScene> ui;
    render::RenderList list;
    // A box added once is expected in each later frame: the test of the canvas that cannot be laid
    // out draws two frames and looks for its box after the second.
    ImmediateGui overlay;
    std::unique_ptr<Gui> gui;
};

TEST_F(GuiWindow, AButtonImageDrawsItsColourAtItsAnchoredPlaceOnly) {
    BottomButton();
    DrawFrame();
    const Vector2 centre = ButtonCentre();
    EXPECT_TRUE(Near(At(static_cast<int>(centre.x), static_cast<int>(centre.y)), {255, 0, 0, 255}));
    // Five pixels in from the left edge and five up from the bottom one.
    EXPECT_TRUE(Near(At(static_cast<int>(centre.x) - 95, static_cast<int>(centre.y) + 45), {255, 0, 0, 255}))
        << "near its bottom-left corner";
    const float left = centre.x - 100.0f, top = centre.y - 50.0f;
    // Exactly 20,000 changed pixels means that the button fills its whole rectangle. The four
    // strips below then cover the rest of the window, apart from a gap of one pixel along some
    // edges.
    EXPECT_EQ(ChangedIn({left, top, 200, 100}), 200 * 100);
    EXPECT_EQ(ChangedIn({0, 0, metrics.Pixels.x, top - 1}), 0) << "above it";
    EXPECT_EQ(ChangedIn({0, top + 101, metrics.Pixels.x, metrics.Pixels.y - top - 101}), 0) << "below it";
    EXPECT_EQ(ChangedIn({0, top, left - 1, 100}), 0) << "left of it";
    EXPECT_EQ(ChangedIn({left + 201, top, metrics.Pixels.x - left - 201, 100}), 0) << "right of it";
}

TEST_F(GuiWindow, ADisabledButtonLooksDifferentAndAGroupAtZeroHidesIt) {
    ui::RectTransform& box = BottomButton();
    const Vector2 centre = ButtonCentre();
    const int x = static_cast<int>(centre.x), y = static_cast<int>(centre.y);
    DrawFrame();
    const Pixel enabled = At(x, y);

    box.Owner().GetComponent<ui::Button>()->Interactable = false;
    DrawFrame();
    const Pixel disabled = At(x, y);
    EXPECT_FALSE(Near(enabled, disabled, 30)) << "disabled looks the same";
    EXPECT_FALSE(Near(disabled, Background, 10)) << "a disabled button is still drawn";
    // Measures how far red leads the stronger of the other two channels. Pure red leads by 255; a
    // greyed button has to lead by less.
    EXPECT_LT(disabled[0] - std::max(disabled[1], disabled[2]), enabled[0] - std::max(enabled[1], enabled[2]))
        << "greyed out";

    // The group sits on the canvas object, above the button, so its alpha has to reach down to the
    // button. Not one pixel may then differ from the background.
    ui->canvasObject.AddComponent<ui::CanvasGroup>().Alpha = 0.0f;
    DrawFrame();
    EXPECT_EQ(ChangedIn({0, 0, metrics.Pixels.x, metrics.Pixels.y}), 0);
}

TEST_F(GuiWindow, ACanvasThatCannotBeLaidOutIsReportedOnceAndTheFrameGoesOn) {
    testsupport::ConsoleCapture console;
    // A reference resolution of zero gives nothing to scale by, so the layout of this canvas has
    // to fail.
    ui->canvas.ReferenceResolution = {0.0f, 0.0f};
    ui->Panel("Box", {0, 0, 100, 100});
    overlay.DrawBox({0.0f, 0.0f}, {50.0f, 50.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    EXPECT_NO_THROW(DrawFrame());
    EXPECT_NO_THROW(DrawFrame());
    // The overlay counts from the bottom left, so its box fills the lowest 50 rows and this pixel
    // is in its middle. It shows that the frame went on after the error.
    EXPECT_TRUE(Near(At(25, static_cast<int>(metrics.Pixels.y) - 25), {0, 255, 0, 255})) << "the overlay is drawn";
    const auto errors = console.Of(LogType::Error);
    // Two frames were drawn, so a report for each frame would give two errors.
    ASSERT_EQ(errors.size(), 1u) << ::testing::PrintToString(errors);
    EXPECT_NE(errors[0].find("reference resolution"), std::string::npos) << errors[0];
}

TEST_F(GuiWindow, SpritesAreDrawnFromTheirPictureTintedByTheColour) {
    testsupport::TempFolder folder;
    const std::filesystem::path file = folder.Path() / "sprites" / "half.png";
    std::filesystem::create_directories(file.parent_path());
    // 2 × 1 pixels: green on the left, white on the right.
    const unsigned char pixels[] = {0, 255, 0, 255, 255, 255, 255, 255};
    // The last argument is the length of a row in bytes: 2 pixels of 4 bytes.
    ASSERT_NE(stbi_write_png(file.c_str(), 2, 1, 4, pixels, 8), 0);
    Resources resources(folder.Path());
    Resources::Scope scope(resources);

    ui::RectTransform& box = BottomButton();
    auto& image = *box.Owner().GetComponent<ui::Image>();
    image.Sprite = resources.LoadSprite("half");
    image.Color = {1.0f, 1.0f, 0.0f, 1.0f};  // yellow tint: green stays green, white turns yellow
    DrawFrame();
    const Vector2 centre = ButtonCentre();
    // Each pixel of the picture covers 100 pixels of the button. Looking 80 to either side of the
    // centre keeps away from the middle, where the two colours may blend.
    EXPECT_TRUE(Near(At(static_cast<int>(centre.x) - 80, static_cast<int>(centre.y)), {0, 255, 0, 255}));
    EXPECT_TRUE(Near(At(static_cast<int>(centre.x) + 80, static_cast<int>(centre.y)), {255, 255, 0, 255}));

    // A picture that cannot be read leaves the tinted rectangle and one warning, however many frames.
    testsupport::ConsoleCapture console;
    folder.Write("sprites/broken.png", "not a PNG");
    // Filled in by hand with a path to a file that exists but holds no picture, so the failure
    // comes when the GUI draws it.
    image.Sprite = {"broken", folder.Path() / "sprites" / "broken.png", 0, 0};
    DrawFrame();
    DrawFrame();
    // The same spot was green with the working picture. Yellow now shows that the plain tint is
    // drawn and that the earlier picture is not left over.
    EXPECT_TRUE(Near(At(static_cast<int>(centre.x) - 80, static_cast<int>(centre.y)), {255, 255, 0, 255}));
    const auto warnings = console.Of(LogType::Warning);
    ASSERT_EQ(warnings.size(), 1u) << ::testing::PrintToString(warnings);
    EXPECT_NE(warnings[0].find("broken"), std::string::npos) << warnings[0];
}

TEST_F(GuiWindow, TextsDrawInsideTheirRectangleAndTheOverlayOnTop) {
    ui::RectTransform& box = ui->Box("Label", {});
    box.AnchorMin = box.AnchorMax = box.Pivot = {0.0f, 1.0f};  // the top-left corner
    // Divided by the scale factor, as the font size is below, so that the limits checked
    // afterwards hold in pixels.
    box.SizeDelta = Vector2(300.0f, 100.0f) / ui->canvas.ScaleFactor();
    auto& text = box.Owner().AddComponent<ui::Text>();
    text.Content = "Hello";
    text.FontSize = 48.0f / ui->canvas.ScaleFactor();
    text.Alignment = ui::TextAlignment::TopLeft;
    DrawFrame();
    EXPECT_GT(ChangedIn({0, 0, 150, 48}), 200) << "the word is drawn at the top left";
    // The text is 48 pixels high; starting at row 60 leaves 12 for the parts of letters that reach
    // lower.
    EXPECT_EQ(ChangedIn({0, 60, metrics.Pixels.x, metrics.Pixels.y - 60}), 0) << "below its line";
    EXPECT_EQ(ChangedIn({160, 0, metrics.Pixels.x - 160, 60}), 0) << "right of it";

    // Overlay boxes use the bottom-left origin, and cover the UI.
    overlay.DrawBox({0.0f, metrics.Pixels.y - 40.0f}, {100.0f, 40.0f}, {0.0f, 1.0f, 0.0f, 1.0f});
    overlay.DrawLabel({10.0f, 200.0f}, "60 fps", {1, 1, 1, 1}, 20.0f);
    DrawFrame();
    EXPECT_TRUE(Near(At(50, 20), {0, 255, 0, 255}));
    // A height of 200 from the bottom is row Pixels.y - 200 from the top. The 20 rows checked lie
    // below that, so the position given marks the top of the label.
    EXPECT_GT(ChangedIn({10, metrics.Pixels.y - 200, 100, 20}), 30) << "the label hangs from its position";
}

TEST_F(GuiWindow, ATurnedTextTurnsItsGlyphs) {
    ui::RectTransform& box = ui->Box("Label", {});
    // Centred anchors and pivot make the rotation below turn the text about the middle of the
    // window.
    box.AnchorMin = box.AnchorMax = box.Pivot = {0.5f, 0.5f};
    box.AnchoredPosition = Vector2(0.0f);
    box.SizeDelta = Vector2(400.0f, 80.0f) / ui->canvas.ScaleFactor();
    auto& text = box.Owner().AddComponent<ui::Text>();
    text.Content = "WWWWWW";
    text.FontSize = 60.0f / ui->canvas.ScaleFactor();
    const float centreX = metrics.Pixels.x * 0.5f, centreY = metrics.Pixels.y * 0.5f;
    DrawFrame();
    // Looks at the left end of the line, 80 to 200 pixels from the centre, where a turned text
    // leaves nothing.
    ASSERT_GT(ChangedIn({centreX - 200, centreY - 40, 120, 80}), 200) << "unturned, it runs across";

    box.GetTransform().SetLocalRotation(EulerDegrees({0.0f, 0.0f, 90.0f}));
    DrawFrame();
    // The same strip as before, turned with the text: 80 to 200 pixels above the centre.
    EXPECT_GT(ChangedIn({centreX - 40, centreY - 200, 80, 120}), 200) << "turned, it runs up the screen";
    // Together with the next check this allows the turned line a column of 90 pixels, 45 to each
    // side of the centre.
    EXPECT_EQ(ChangedIn({0, 0, centreX - 45, metrics.Pixels.y}), 0);
    EXPECT_EQ(ChangedIn({centreX + 45, 0, metrics.Pixels.x - centreX - 45, metrics.Pixels.y}), 0);
}

TEST_F(GuiWindow, WorldTextsAreDrawnAtTheirPlaceBehindTheUi) {
    list.HasCamera = true;
    list.Camera.Position = Vector3(0.0f);
    list.Camera.Rotation = IdentityRotation();
    // Straight ahead of a camera at the origin that is not turned, so the text has to appear at
    // the middle of the window.
    list.Texts.push_back({"Bot 1", {0.0f, 0.0f, 5.0f}, 1.0f, {1.0f, 1.0f, 1.0f, 1.0f}});
    DrawFrame();
    const float centreX = metrics.Pixels.x * 0.5f, centreY = metrics.Pixels.y * 0.5f;
    EXPECT_GT(ChangedIn({centreX - 60, centreY - 40, 120, 40}), 100) << "above the centre's baseline";
    EXPECT_EQ(ChangedIn({0, 0, metrics.Pixels.x, centreY - 200}), 0);
    EXPECT_EQ(ChangedIn({0, centreY + 20, metrics.Pixels.x, metrics.Pixels.y - centreY - 20}), 0);

    ui::RectTransform& cover = ui->Panel("Cover", {});
    cover.StretchToParent();
    cover.Owner().GetComponent<ui::Image>()->Color = {0.0f, 0.0f, 1.0f, 1.0f};
    DrawFrame();
    // Compared with the blue of the cover in place of the background: a single pixel of the world
    // text on top of it would be counted.
    EXPECT_EQ(ChangedIn({0, 0, metrics.Pixels.x, metrics.Pixels.y}, {0, 0, 255, 255}), 0) << "the text shows through";
}

TEST_F(GuiWindow, TheBackquoteOpensTheConsoleWhichRunsHelpIntoItsLog) {
    testsupport::ConsoleCapture quiet;
    // The console of the GUI runs the commands of this shared set, which outlives the test, so the
    // command added here has to be taken out again.
    DebugCommands& commands = DebugCommands::Shared();
    const bool hadHelp = commands.Contains("help");
    commands.Register(
        "gui-test-wave", {}, [](const DebugArgs&) {}, "waves at the tester");

    DrawFrame();
    EXPECT_FALSE(gui->ConsoleOpen());
    const int closedPixels = ChangedIn({0, 0, metrics.Pixels.x, metrics.Pixels.y});

    // One press of the key arrives as three events, with the typed character between press and
    // release. The GUI has to keep that character too, or it would land in the input line and the
    // echo below would not read "> help".
    Push(Key(SDL_SCANCODE_GRAVE, true));
    Push(Text("`"));
    Push(Key(SDL_SCANCODE_GRAVE, false));
    EXPECT_EQ(Pump(), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(gui->ConsoleOpen());
    DrawFrame();
    DrawFrame();  // the input line takes the keyboard
    EXPECT_GT(ChangedIn({0, 0, metrics.Pixels.x, metrics.Pixels.y}), closedPixels + 10000) << "the window shows";

    // Typed and entered between two frames: the press of Enter still counts.
    Push(Text("help"));
    Push(Key(SDL_SCANCODE_RETURN, true));
    Push(Key(SDL_SCANCODE_RETURN, false));
    EXPECT_EQ(Pump(), (std::vector<bool>{true, true, true})) << "the console keeps the keyboard";
    DrawFrame();
    DrawFrame();

    std::vector<std::string> texts;
    for (const auto& line : gui->Console().Lines()) texts.push_back(line.Text);
    // Done before the ASSERT, which leaves the test at once when it fails and would leave the
    // command in the shared set.
    commands.Unregister("gui-test-wave");
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts.front(), "> help") << "the backquote is not typed";
    EXPECT_NE(std::find(texts.begin(), texts.end(), "gui-test-wave - waves at the tester"), texts.end())
        << ::testing::PrintToString(texts);
    // The help seen above is answered by the console itself and must not have been registered as a
    // command.
    EXPECT_EQ(commands.Contains("help"), hadHelp);

    // The backquote closes it again; closed, the keyboard goes to the game.
    Push(Key(SDL_SCANCODE_GRAVE, true));
    Push(Key(SDL_SCANCODE_GRAVE, false));
    Pump();
    EXPECT_FALSE(gui->ConsoleOpen());
    // With the console closed, neither the key nor its character may be kept from the game.
    Push(Key(SDL_SCANCODE_W, true));
    Push(Text("w"));
    EXPECT_EQ(Pump(), (std::vector<bool>{false, false}));
}

}  // namespace
}  // namespace engine::sdl

namespace engine::sdl {
namespace {

TEST_F(GuiWindow, TheConsoleCompletesWithTabRecallsWithUpAndKeepsThePointerOverItself) {
    testsupport::ConsoleCapture quiet;
    DebugCommands& commands = DebugCommands::Shared();
    int waves = 0;
    // The handler refers to a local variable while the command set is shared, so it has to be
    // unregistered before the test ends. The checks in between are EXPECTs, which do not leave
    // early.
    commands.Register("gui-test-wave", {}, [&](const DebugArgs&) { ++waves; });
    gui->SetConsoleOpen(true);
    DrawFrame();
    DrawFrame();

    Push(Text("gui-test-wa"));
    Pump();
    DrawFrame();
    // Tab completes "gui-test-wa" to the full name in one frame and Enter runs it in the next. The
    // count shows that the completed line was run, as the unfinished name is no command.
    Type({SDL_SCANCODE_TAB, SDL_SCANCODE_RETURN});
    EXPECT_EQ(waves, 1) << "completed to the command's name";
    Type({SDL_SCANCODE_UP, SDL_SCANCODE_RETURN});
    EXPECT_EQ(waves, 2) << "the history gave the line back";
    commands.Unregister("gui-test-wave");

    // The console covers the top of the window: a click there is its own, one below is the game's.
    const Vector2 pointsPerPixel = Vector2(1.0f) / metrics.PixelsPerPoint();
    // Mouse events are in window points, so pixel positions are converted first. With 960 pixels
    // and 2 pixels per point, a fifth of the height is 192 pixels or 96 points.
    const int insideY = static_cast<int>(metrics.Pixels.y * 0.2f * pointsPerPixel.y);
    const int belowY = static_cast<int>(metrics.Pixels.y * 0.8f * pointsPerPixel.y);
    Push(Click(20, insideY, true));
    Push(Click(20, insideY, false));
    EXPECT_EQ(Pump(), (std::vector<bool>{true, true}));
    DrawFrame();
    Push(Click(20, belowY, true));
    // What the GUI answers to the press is not checked; the release, one frame later, is what must
    // go to the game.
    Pump();
    DrawFrame();
    Push(Click(20, belowY, false));
    EXPECT_EQ(Pump(), (std::vector<bool>{false}));
}

}  // namespace
}  // namespace engine::sdl
