/*
 * Checks which graphic a screen point hits, which handler then receives the pointer, and how
 * presses, drags and clicks follow from that. A raycast picks the topmost graphic, the event goes
 * to the nearest usable handler on it or above it in the hierarchy, and PointerProbe records what
 * arrives. The probe's log is shared between probes and tests, so each check on it starts from a
 * cleared log. Queued events are delivered by RunFrame or ProcessQueued.
 */
#include <gtest/gtest.h>

#include <functional>

#include "UiTestSupport.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/InputBlocker.h"
#include "engine/ui/Text.h"
#include "util/Errors.h"

namespace engine::ui::testing {
namespace {

using Log = std::vector<std::string>;

/// A panel that logs its pointer events.
RectTransform& ProbePanel(UiScene& ui, const std::string& name, const Rect& rect, Transform* parent = nullptr) {
    RectTransform& panel = ui.Panel(name, rect, parent);
    panel.Owner().AddComponent<PointerProbe>();
    return panel;
}

/// Presses and releases pointer 1 at `pixels`, delivered by the next frame.
void Tap(UiScene& ui, const Vector2& pixels) {
    ui.events.PointerDown(1, pixels);
    ui.events.PointerUp(1, pixels);
    ui.engine.RunFrame();
}

std::string NameOf(const Graphic* graphic) { return graphic ? graphic->Owner().Name() : "nothing"; }

// A PointerHandler has no owner of its own, so this casts across to the Component side of the same
// object. A handler that is not a component would throw std::bad_cast here.
std::string NameOf(PointerHandler* handler) {
    return handler ? dynamic_cast<Component&>(*handler).Owner().Name() : "nobody";
}

// Canvas SortOrder decides first, whatever the order of creation. Within a canvas, later siblings
// cover earlier ones and children cover their parents.
TEST(PointerRouting, GoesToTheTopmostTargetByCanvasOrderThenHierarchy) {
    UiScene ui(540, 960);  // a canvas unit is half a pixel
    // A second canvas made first but sorted above the main one.
    GameObject& popupCanvas = ui.engine.GetWorld().CreateObject("PopupCanvas");
    popupCanvas.AddComponent<Canvas>().SortOrder = 1;
    GameObject& underCanvas = ui.engine.GetWorld().CreateObject("UnderCanvas");
    underCanvas.AddComponent<Canvas>().SortOrder = -1;
    GameObject& fresh = ui.engine.GetWorld().CreateObject("Under", &underCanvas.GetTransform());
    auto& under = fresh.AddComponent<RectTransform>();
    // Fills its canvas and has a handler, so it could be hit everywhere, but Back covers it from a
    // canvas that sorts higher. None of the cases may reach it.
    under.StretchToParent();
    fresh.AddComponent<Image>();
    fresh.AddComponent<PointerProbe>();

    ProbePanel(ui, "Back", {0, 0, 1080, 1920});
    RectTransform& card = ProbePanel(ui, "Card", {100, 100, 400, 400});
    ui.Panel("Icon", {50, 50, 100, 100}, &card.GetTransform());  // no handler: the card's takes it
    ProbePanel(ui, "Overlay", {300, 300, 400, 400});
    ui.Box("Popup", {900, 1700, 100, 100}, &popupCanvas.GetTransform()).Owner().AddComponent<Image>();
    ui.engine.GetWorld().CreateObject("Loose", &popupCanvas.GetTransform());  // no rectangle: never hit
    // Child 0 is the Popup box, because it was created before Loose.
    popupCanvas.GetTransform().GetChild(0).Owner().AddComponent<PointerProbe>();
    ui.engine.RunFrame();

    const struct {
        Vector2 canvasPoint;
        const char* graphic;
        const char* handler;
    } cases[] = {
        {{50, 50}, "Back", "Back"},
        {{120, 480}, "Card", "Card"},
        {{175, 175}, "Icon", "Card"},
        {{350, 350}, "Overlay", "Overlay"},
        {{950, 1750}, "Popup", "Popup"},
        {{899, 1750}, "Back", "Back"},
    };
    // The card spans 100 to 500 and the icon, placed relative to it, 150 to 250, so (175, 175)
    // hits the icon. At (350, 350) the card and the overlay overlap, and the overlay wins as the
    // later sibling. The popup begins at x = 900, so 899 already falls through to Back.
    for (const auto& c : cases) {
        const Vector2 pixels = c.canvasPoint * 0.5f;
        EXPECT_EQ(NameOf(ui.events.Raycast(pixels)), c.graphic) << c.canvasPoint.x << ", " << c.canvasPoint.y;
        EXPECT_EQ(NameOf(ui.events.HandlerAt(pixels)), c.handler);
        PointerProbe::Log().clear();
        Tap(ui, pixels);
        const std::string h = c.handler;
        EXPECT_EQ(PointerProbe::Log(), (Log{h + ".Down#1", h + ".Up#1", h + ".Click#1"}));
    }
    EXPECT_EQ(NameOf(ui.events.Raycast({-1, 10})), "nothing") << "off the screen";
}

// Each case changes one thing about Front and says what is hit and who handles it. Two outcomes
// must be kept apart: a graphic that drops out of the raycast lets the pointer through to Back,
// while a handler that drops out leaves Front as the hit and passes the event up its parents.
TEST(PointerRouting, SkipsWhatCannotTakeThePointer) {
    const struct {
        const char* what;
        std::function<void(GameObject& front)> setUp;
        const char* graphic;
        const char* handler;
    } cases[] = {
        {"plain", [](GameObject&) {}, "Front", "Front"},
        {"inactive object", [](GameObject& f) { f.SetActive(false); }, "Back", "Back"},
        {"inactive parent", [](GameObject& f) { f.GetTransform().Parent()->Owner().SetActive(false); }, "Back", "Back"},
        {"disabled image", [](GameObject& f) { f.GetComponent<Image>()->SetEnabled(false); }, "Back", "Back"},
        {"not a raycast target", [](GameObject& f) { f.GetComponent<Image>()->RaycastTarget = false; }, "Back", "Back"},
        {"disabled handler: goes up to the holder's",
         [](GameObject& f) { f.GetComponent<PointerProbe>()->SetEnabled(false); }, "Front", "Holder"},
        {"group that lets raycasts through",
         [](GameObject& f) { f.AddComponent<CanvasGroup>().BlocksRaycasts = false; }, "Back", "Back"},
        {"such a group on the parent",
         [](GameObject& f) { f.GetTransform().Parent()->Owner().AddComponent<CanvasGroup>().BlocksRaycasts = false; },
         "Back", "Back"},
        {"that group disabled",
         [](GameObject& f) {
             auto& group = f.AddComponent<CanvasGroup>();
             group.BlocksRaycasts = false;
             // A disabled group counts for nothing, so its BlocksRaycasts = false must not let the
             // pointer through.
             group.SetEnabled(false);
         },
         "Front", "Front"},
        {"invisible group", [](GameObject& f) { f.AddComponent<CanvasGroup>().Alpha = 0.0f; }, "Front", "Front"},
        {"non-interactable group: shields but takes nothing",
         [](GameObject& f) { f.GetTransform().Parent()->Owner().AddComponent<CanvasGroup>().Interactable = false; },
         "Front", "nobody"},
    };
    for (const auto& c : cases) {
        // A new scene for each case, since the set-up functions change objects and their parents
        // for good.
        UiScene ui;
        ProbePanel(ui, "Back", {0, 0, 1080, 1920});
        // Holder covers Back and has a handler but no graphic, so it is not hit itself. It
        // receives events only when the search for a handler climbs up from Front.
        RectTransform& holder = ui.Box("Holder", {0, 0, 1080, 1920});
        holder.Owner().AddComponent<PointerProbe>();
        RectTransform& front = ProbePanel(ui, "Front", {100, 100, 200, 200}, &holder.GetTransform());
        c.setUp(front.Owner());
        ui.engine.RunFrame();
        EXPECT_EQ(NameOf(ui.events.Raycast({150, 150})), c.graphic) << c.what;
        EXPECT_EQ(NameOf(ui.events.HandlerAt({150, 150})), c.handler) << c.what;
        PointerProbe::Log().clear();
        Tap(ui, {150, 150});
        const std::string h = c.handler;
        // With a non-interactable group, Front is still hit but nobody hears of it. The log must
        // stay empty, which shows that the tap did not fall through to Back either.
        EXPECT_EQ(PointerProbe::Log(), h == "nobody" ? Log{} : (Log{h + ".Down#1", h + ".Up#1", h + ".Click#1"})) << c.what;
    }
}

TEST(PointerRouting, AFullScreenBlockerShieldsEverythingBelowIt) {
    UiScene ui(720, 1280);
    ProbePanel(ui, "Back", {0, 0, 1080, 1920});
    ProbePanel(ui, "Button", {100, 100, 200, 200});
    GameObject& shield = ui.engine.GetWorld().CreateObject("Shield", &ui.canvasObject.GetTransform());
    // No rectangle is added to the object here. The blocker alone must end up with one that covers
    // the screen.
    auto& blocker = shield.AddComponent<InputBlocker>();
    ui.engine.RunFrame();
    EXPECT_TRUE(RectNear(shield.GetComponent<RectTransform>()->ScreenRect(), ui.screen.Bounds()));
    // Full transparency does not take it out of the raycast, which is what lets it shield without
    // being seen.
    EXPECT_EQ(blocker.Color.a, 0.0f) << "transparent unless coloured";

    PointerProbe::Log().clear();
    // The canvas is 1080 units across 720 pixels, so the button covers pixels from about 67 to 200
    // and (100, 100) lies on it. (719, 1279) is the last pixel before the right and top edges,
    // which no longer belong to the screen.
    for (const Vector2 point : {Vector2(100, 100), Vector2(0, 0), Vector2(719, 1279)}) {
        EXPECT_EQ(NameOf(ui.events.Raycast(point)), "Shield");
        Tap(ui, point);
    }
    EXPECT_EQ(PointerProbe::Log(), Log{}) << "nothing below got a thing";

    shield.SetActive(false);
    Tap(ui, {100, 100});
    EXPECT_EQ(PointerProbe::Log(), (Log{"Button.Down#1", "Button.Up#1", "Button.Click#1"}));
}

// Queuing alone changes nothing: neither the handlers nor IsPointerDown know of the press until
// the queue is processed. ProcessQueued also empties it, so the frame after it must not deliver
// the release again.
TEST(PointerRouting, InputWaitsForTheNextFrameUnlessProcessedAtOnce) {
    UiScene ui;
    ProbePanel(ui, "Back", {0, 0, 1080, 1920});
    PointerProbe::Log().clear();
    ui.events.PointerDown(3, {10, 10});
    EXPECT_EQ(PointerProbe::Log(), Log{});
    EXPECT_FALSE(ui.events.IsPointerDown(3));
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), Log{"Back.Down#3"});
    EXPECT_TRUE(ui.events.IsPointerDown(3));
    ui.events.PointerUp(3, {10, 10});
    ui.events.ProcessQueued();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Back.Down#3", "Back.Up#3", "Back.Click#3"}));
    EXPECT_FALSE(ui.events.IsPointerDown(3));
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log().size(), 3u) << "delivered once";
}

// A press ties the pointer to the handler under it. The drag and the release go there wherever the
// pointer wanders, and a click needs the release to be on it too.
TEST(PointerRouting, DragsGoToWhereThePointerWentDown) {
    UiScene ui;
    RectTransform& source = ProbePanel(ui, "Source", {0, 0, 500, 500});
    ProbePanel(ui, "Other", {500, 0, 500, 500});
    auto& probe = *source.Owner().GetComponent<PointerProbe>();
    PointerProbe::Log().clear();

    ui.events.PointerDown(1, {100, 100});
    ui.events.PointerMove(1, {104, 103});  // 5 pixels: below the threshold of 10
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), Log{"Source.Down#1"});
    // Moves are counted apart from the log, so one below the threshold is seen here although no
    // drag has begun.
    EXPECT_EQ(probe.moves, 1);

    // Exactly 10 pixels from the press, so reaching the threshold is enough to begin the drag.
    ui.events.PointerMove(1, {110, 100});
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Source.Down#1", "Source.BeginDrag#1", "Source.Drag#1"}));
    // Measured from the previous position (104, 103), not from the press: 110 - 104 = 6 and 100 -
    // 103 = -3.
    EXPECT_EQ(probe.lastDrag.Delta, Vector2(6, -3));
    EXPECT_EQ(probe.lastDrag.PressPosition, Vector2(100, 100));

    ui.events.PointerMove(1, {700, 100});  // over the other panel: still the source's drag
    ui.events.PointerUp(1, {700, 100});
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Source.Down#1", "Source.BeginDrag#1", "Source.Drag#1", "Source.Drag#1",
                                        "Source.Up#1", "Source.EndDrag#1"}))
        << "released elsewhere: no click";
    EXPECT_EQ(probe.lastDrag.Position, Vector2(700, 100));
    // Child 1 is Other, the second panel made. Hovered follows what is under the pointer, even
    // though the events still go to Source.
    EXPECT_EQ(probe.lastDrag.Hovered, &ui.canvasObject.GetTransform().GetChild(1).Owner());

    // A drag that comes back and ends on the source clicks it; a larger threshold holds it back.
    PointerProbe::Log().clear();
    ui.events.SetDragThreshold(50.0f);
    ui.events.PointerDown(2, {100, 100});
    // 40 pixels would have begun a drag with the earlier threshold of 10, but stay below 50, so
    // the log shows a plain click.
    ui.events.PointerMove(2, {140, 100});
    ui.events.PointerUp(2, {120, 100});
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Source.Down#2", "Source.Up#2", "Source.Click#2"}));
    EXPECT_THROW(ui.events.SetDragThreshold(-1.0f), util::ArgumentException);
}

// Pointer 2 is still down on Right when that panel is destroyed. Its later move and release must
// find no handler to call and yet clear the pointer's own state.
TEST(PointerRouting, PointersAreTrackedApartAndAHandlerMayGoAwayMidPress) {
    UiScene ui;
    ProbePanel(ui, "Left", {0, 0, 500, 500});
    RectTransform& right = ProbePanel(ui, "Right", {500, 0, 500, 500});
    PointerProbe::Log().clear();
    ui.events.PointerDown(1, {100, 100});
    ui.events.PointerDown(2, {600, 100});
    ui.events.PointerUp(1, {100, 100});
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log(), (Log{"Left.Down#1", "Right.Down#2", "Left.Up#1", "Left.Click#1"}));

    ui.engine.GetWorld().Destroy(right.Owner());
    ui.engine.RunFrame();  // freed at the end of the frame
    ui.events.PointerMove(2, {700, 100});
    ui.events.PointerUp(2, {600, 100});
    ui.engine.RunFrame();
    EXPECT_EQ(PointerProbe::Log().size(), 4u) << "nothing goes to a destroyed handler";
    EXPECT_FALSE(ui.events.IsPointerDown(2));
}

// A point must be tested against the rectangle as its transform shows it, not as it was laid out.
// The turned and scaled cases therefore pick points where the two answers differ.
TEST(PointerRouting, HitsARectangleWhereItIsShownTurnedAndScaled) {
    UiScene ui;
    ui.Panel("Back", {0, 0, 1080, 1920});
    // A 200 × 100 button centred on (500, 500), a 100 × 100 card centred on (500, 1000) holding a
    // 40 × 40 badge at its top-right corner, and two panels meeting edge to edge at x = 800.
    RectTransform& button = ui.Panel("Button", {400, 450, 200, 100});
    // The pivot moves to the centre and the position with it, so the rectangle stays where it was
    // but now turns and scales about (500, 500).
    button.Pivot = {0.5f, 0.5f};
    button.AnchoredPosition = {500, 500};
    RectTransform& card = ui.Panel("Card", {450, 950, 100, 100});
    card.Pivot = {0.5f, 0.5f};
    card.AnchoredPosition = {500, 1000};
    RectTransform& badge = ui.Panel("Badge", {60, 60, 40, 40}, &card.GetTransform());
    ui.Panel("Left", {700, 1500, 100, 100});
    ui.Panel("Right", {800, 1500, 100, 100});
    Transform& turnable = button.GetTransform();
    ui.engine.RunFrame();

    const struct {
        const char* what;
        Vector3 scale;
        float degrees;
        Vector2 point;
        const char* hit;
    } cases[] = {
        {"as laid out: inside", Vector3(1), 0, {599, 549}, "Button"},
        {"as laid out: just outside", Vector3(1), 0, {610, 500}, "Back"},
        {"pulsed to 1.2: its enlarged rim", Vector3(1.2f), 0, {610, 555}, "Button"},
        {"pulsed to 1.2: beyond it", Vector3(1.2f), 0, {625, 500}, "Back"},
        {"shrunk: its old rim is free", Vector3(0.5f), 0, {580, 500}, "Back"},
        {"quarter turn: now tall", Vector3(1), 90, {500, 590}, "Button"},
        {"quarter turn: no longer wide", Vector3(1), 90, {590, 500}, "Back"},
        {"eighth turn: a corner swung in", Vector3(1), 45, {540, 570}, "Button"},
        {"eighth turn: a corner swung out", Vector3(1), 45, {595, 455}, "Back"},
        {"mirrored: still hit", {-1, 1, 1}, 0, {590, 540}, "Button"},
        {"scaled to nothing: not even at its pivot", Vector3(0), 0, {500, 500}, "Back"},
        {"flat on one axis", {1, 0, 1}, 0, {500, 500}, "Back"},
    };
    // At scale 1.2 the button reaches 120 × 60 from its centre, so (610, 555) is inside. For the
    // eighth turn, (540, 570) is 40 right and 70 up; turned back by 45 degrees that is about (78,
    // 21), within 100 × 50. (595, 455) turns back to about (35, -99) and misses, though it lay
    // inside before the turn.
    for (const auto& c : cases) {
        // Scale and rotation are both set for each case, so none inherits from the one before. No
        // frame is run, so the raycast has to use the transform as it is now.
        turnable.SetLocalScale(c.scale);
        turnable.SetLocalRotation(EulerDegrees({0, 0, c.degrees}));
        EXPECT_EQ(NameOf(ui.events.Raycast(c.point)), c.hit) << c.what;
    }

    // The badge turns with its card about the card's centre: a half turn puts it bottom-left.
    card.GetTransform().SetLocalRotation(EulerDegrees({0, 0, 180}));
    EXPECT_EQ(NameOf(ui.events.Raycast({540, 1040})), "Card") << "where the badge was laid out";
    EXPECT_EQ(NameOf(ui.events.Raycast({460, 960})), "Badge");
    // Laid out, the badge spans (510, 1010) to (550, 1050). A half turn about (500, 1000) carries
    // it to (450, 950) to (490, 990).
    EXPECT_TRUE(RectNear(badge.ScreenBounds(), {450, 950, 40, 40}));

    // Edges are shared as by unturned rectangles: the left and bottom belong, the right and top do not.
    EXPECT_EQ(NameOf(ui.events.Raycast({800, 1550})), "Right");
    EXPECT_EQ(NameOf(ui.events.Raycast({700, 1500})), "Left");
    EXPECT_EQ(NameOf(ui.events.Raycast({750, 1600})), "Back");

    // The whole path: a press on the pulsed button's rim reaches its handler.
    turnable.SetLocalRotation(IdentityRotation());
    turnable.SetLocalScale(Vector3(1.2f));
    button.Owner().AddComponent<PointerProbe>();
    PointerProbe::Log().clear();
    Tap(ui, {610, 555});
    EXPECT_EQ(PointerProbe::Log(), (Log{"Button.Down#1", "Button.Up#1", "Button.Click#1"}));
}

// A click needs both the press and the release on the button; what happens in between does not
// matter. The second half checks what suppresses a click and that listeners can come and go
// independently.
TEST(Button, ClicksOnlyWhenPressedAndReleasedOnIt) {
    UiScene ui;
    ui.Panel("Back", {0, 0, 1080, 1920});
    RectTransform& box = ui.Panel("Play", {100, 100, 300, 120});
    // The label lies over the whole button but has no handler of its own, so a press on it must
    // climb to the Button on its parent.
    auto& label = ui.Box("Label", {0, 0, 300, 120}, &box.GetTransform()).Owner().AddComponent<Text>();
    label.Content = "PLAY";
    auto& button = box.Owner().AddComponent<Button>();
    int clicks = 0;
    const auto id = button.OnClick().Subscribe([&] { ++clicks; });
    ui.engine.RunFrame();

    const struct {
        const char* what;
        Vector2 down;
        Vector2 move;
        Vector2 up;
        int clicks;
    } cases[] = {
        {"tap", {150, 150}, {150, 150}, {150, 150}, 1},
        {"tap on the label", {300, 200}, {300, 200}, {300, 200}, 1},
        {"wiggle within", {150, 150}, {350, 200}, {160, 150}, 1},
        {"press, drag off, release elsewhere", {150, 150}, {600, 600}, {600, 600}, 0},
        {"press elsewhere, release on it", {600, 600}, {150, 150}, {150, 150}, 0},
        {"press on it, release just outside", {150, 150}, {150, 150}, {400, 150}, 0},
    };
    // The button ends at x = 100 + 300 = 400, and the right edge does not belong to it, so a
    // release at (400, 150) gives no click. The wiggle strays far beyond the drag threshold and
    // still clicks, because it ends on the button.
    for (const auto& c : cases) {
        clicks = 0;
        ui.events.PointerDown(1, c.down);
        ui.events.PointerMove(1, c.move);
        ui.engine.RunFrame();
        // Pressed depends on where the pointer went down. It stays true after dragging off to
        // (600, 600) and stays false when a press from elsewhere slides onto the button.
        EXPECT_EQ(button.IsPressed(), c.down == Vector2(150, 150) || c.down == Vector2(300, 200)) << c.what;
        ui.events.PointerUp(1, c.up);
        ui.engine.RunFrame();
        EXPECT_EQ(clicks, c.clicks) << c.what;
        EXPECT_FALSE(button.IsPressed());
    }

    clicks = 0;
    button.Interactable = false;
    Tap(ui, {150, 150});
    // Pressing from code obeys Interactable just as a tap does, so neither may count.
    button.Press();
    EXPECT_EQ(clicks, 0) << "not interactable";
    button.Interactable = true;
    auto& group = ui.canvasObject.AddComponent<CanvasGroup>();
    group.Interactable = false;
    EXPECT_FALSE(button.IsInteractable());
    // Has to be restored, since a group on the canvas switches off the button below it and the
    // taps that follow would not count.
    group.Interactable = true;

    int others = 0;
    button.OnClick().Subscribe([&] { ++others; });
    Tap(ui, {150, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(others, 1);
    // Removes only the listener with this id. The next tap leaves clicks at 1 while others goes on
    // to 2.
    EXPECT_TRUE(button.OnClick().Unsubscribe(id));
    Tap(ui, {150, 150});
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(others, 2);
    button.RemoveAllListeners();
    Tap(ui, {150, 150});
    EXPECT_EQ(others, 2);
    EXPECT_EQ(button.OnClick().Count(), 0u);
}

}  // namespace
}  // namespace engine::ui::testing
