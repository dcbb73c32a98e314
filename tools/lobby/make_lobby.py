#!/usr/bin/env python3
"""Writes the lobby scene as game data.

The lobby is laid out for a 1080 x 1920 portrait canvas: the coin counter top left, the settings
and refresh buttons top right, the key row and the project name below them, the gift button with
its countdown on the right, the shop and chests buttons either side of the play button at the
bottom and the licence link under it. Above them the screens (the skins shop, the chests window,
the settings, the gift window and the reward window) wait hidden until a button opens them, and
on top of everything the input blocker of a configuration refresh. Behind the canvases stands the
lobby's 3D part: the camera, the sun, the ground, the podium and the player's stand.

The screens are the game's screen templates (assets/templates/), copied in whole. Every canvas
carries a `SafeScreenHelper` whose panel ("SafeArea", added where a template has none) is fitted to
the screen's safe area (the refresh's input blocker covers the whole screen: its canvas has no
panel); a template's own `SafeAreaFitter` is dropped, as a panel is fitted by one
of the two only. `LobbySceneLogic` plays and refreshes; `LobbyScreens` shows the counters and the
gift button at the start and makes the lobby's buttons open their screens.

Writes (relative to the repository): assets/scenes/LobbyScene.json

Usage: tools/lobby/make_lobby.py [--out ASSETS_DIR]
"""

import argparse
import copy
import json
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"

WIDTH, HEIGHT = 1080, 1920
WHITE = "#ffffff"
INK = "#1e2a44"

# The templates of the lobby, bottom canvas first; the screens opened by buttons come last.
HUD_TEMPLATES = ["CoinsCounter", "ThreeKeys", "GiftButton", "Eula", "ProjectName"]
SCREEN_TEMPLATES = ["SkinsShop", "ChestsWindow", "Settings", "GiftWindow", "RewardMultiplier"]

LOBBY_SORT_ORDER = 10  # below the counters (15) and the screens (20 and above)
BLOCKER_SORT_ORDER = 50  # above every screen


def canvas_fields(sort_order):
    return {"ReferenceResolution": [WIDTH, HEIGHT], "ScaleMode": "ScaleWithScreenSize", "MatchWidthOrHeight": 0.5,
            "SortOrder": sort_order}


def rect(anchor_min, anchor_max, pivot, position, size):
    return {"type": "RectTransform", "fields": {"AnchorMin": list(anchor_min), "AnchorMax": list(anchor_max),
                                                "Pivot": list(pivot), "AnchoredPosition": list(position),
                                                "SizeDelta": list(size)}}


def stretch(inset=(0, 0)):
    return rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), inset)


def image(colour, sprite=None, raycast=True, preserve=False):
    fields = {"Color": colour, "RaycastTarget": raycast}
    if sprite:
        fields["Sprite"] = sprite
    if preserve:
        fields["PreserveAspect"] = True
    return {"type": "Image", "fields": fields}


def text(content, size, colour=WHITE, oid=None):
    out = {"type": "Text", "fields": {"Color": colour, "RaycastTarget": False, "Text": content, "FontSize": size,
                                      "Alignment": "Center"}}
    if oid:
        out["id"] = oid
    return out


def node(name, components, children=None, oid=None, active=None):
    out = {}
    if oid:
        out["id"] = oid
    out["name"] = name
    if active is not None:
        out["active"] = active
    out["components"] = components
    if children:
        out["children"] = children
    return out


def label(name, content, size, colour=WHITE):
    return node(name, [stretch(), text(content, size, colour)])


def button(name, oid, click_id, rect_component, colour, children):
    """A rounded button: its object `oid`, its `Button` component `click_id`."""
    return node(name, [rect_component, image(colour, "button"), {"type": "Button", "id": click_id}], children, oid)


def icon_button(name, oid, click_id, rect_component, colour, sprite, caption):
    """A button with an icon above its caption."""
    icon = node("Icon", [rect((0.5, 1), (0.5, 1), (0.5, 1), (0, -14), (110, 110)),
                         image(WHITE, sprite, raycast=False, preserve=True)])
    caption_node = node("Label", [rect((0, 0), (1, 0), (0.5, 0), (0, 10), (0, 56)), text(caption, 40)])
    return button(name, oid, click_id, rect_component, colour, [icon, caption_node])


# --- The lobby's 3D part ---------------------------------------------------------------------

def world_objects():
    return [
        {"id": "camera", "name": "Camera", "position": [0, 2.5, -6], "rotation": {"euler": [12, 0, 0]},
         "components": [{"type": "Camera", "fields": {"FieldOfView": 50, "Sky": True}}]},
        {"name": "Sun", "components": [{"type": "DirectionalLight", "fields": {"Direction": [-0.35, -1.0, 0.45]}}]},
        {"name": "Ground", "position": [0, -0.02, 6],
         "components": [{"type": "MeshRenderer", "fields": {"Shape": "Box", "Size": [30, 0.04, 30],
                                                            "Color": "#8fd36a"}}]},
        {"id": "podium", "name": "Podium", "position": [0, 0, 0], "scale": [2, 0.5, 2],
         "components": [{"type": "BoxCollider", "fields": {"Size": [1, 1, 1]}},
                        {"type": "MeshRenderer", "fields": {"Shape": "Cylinder", "Size": [1, 1, 1],
                                                            "Color": "#ffd34d"}}]},
        {"id": "playerStand", "name": "PlayerStand", "position": [0, 0.5, 0], "rotation": {"euler": [0, 180, 0]}},
    ]


# --- Canvases --------------------------------------------------------------------------------

def safe_screen_helper(panel_id):
    return {"type": "SafeScreenHelper", "fields": {"_safeAreaTransform": panel_id}}


def fitted(document_root):
    """A template's canvas with a `SafeScreenHelper` fitting its "SafeArea" panel (added when the
    template has none, holding all of the canvas's children)."""
    root = copy.deepcopy(document_root)
    children = root.get("children", [])
    panel = next((child for child in children if child.get("name") == "SafeArea"), None)
    if panel is None:
        panel = node("SafeArea", [stretch()], children, oid=root["id"] + "SafeArea")
        root["children"] = [panel]
    else:
        panel["components"] = [c for c in panel["components"] if c["type"] != "SafeAreaFitter"]
    assert "id" in panel, root["name"]
    components = root["components"]
    at = next(i for i, c in enumerate(components) if c["type"] == "RectTransform") + 1
    components.insert(at, safe_screen_helper(panel["id"]))
    return root


def template(name):
    document = json.loads((ASSETS / "templates" / f"{name}.json").read_text())
    (root,) = document["objects"]
    return fitted(root)


def lobby_canvas():
    """The lobby's own buttons: play, refresh with its indicator, shop, chests and settings."""
    play = button("PlayButton", "playButton", "playButtonClick",
                  rect((0.5, 0), (0.5, 0), (0.5, 0), (0, 160), (480, 160)), "#2fbf4a",
                  [node("Label", [rect((0, 0), (1, 1), (0.5, 0.5), (0, 0), (0, 0)), text("PLAY", 64)],
                        oid="playLabel")])
    strobber = node("Strobber", [rect((0.5, 0.5), (0.5, 0.5), (0.5, 0.5), (0, 0), (70, 70)),
                                 dict(image(WHITE, raycast=False), id="strobber")])
    refresh = button("RefreshButton", "refreshButton", "refreshButtonClick",
                     rect((1, 1), (1, 1), (1, 1), (-280, -40), (150, 150)), "#3a8ee6", [strobber])
    settings = button("SettingsButton", "settingsButton", "settingsButtonClick",
                      rect((1, 1), (1, 1), (1, 1), (-40, -40), (220, 150)), "#8a8aa8",
                      [label("Label", "SETTINGS", 38)])
    shop = icon_button("ShopButton", "shopButton", "shopButtonClick",
                       rect((0, 0), (0, 0), (0, 0), (40, 160), (220, 190)), "#7b5cff", "skin_icon_default", "SHOP")
    chests = icon_button("ChestsButton", "chestsButton", "chestsButtonClick",
                         rect((1, 0), (1, 0), (1, 0), (-40, 160), (220, 190)), "#ff8a3d", "chest_closed", "CHESTS")
    panel = node("SafeArea", [stretch()], [play, refresh, settings, shop, chests], oid="lobbySafeArea")
    return node("LobbyCanvas", [{"type": "Canvas", "fields": canvas_fields(LOBBY_SORT_ORDER)}, {"type": "RectTransform"},
                                safe_screen_helper("lobbySafeArea")], [panel], oid="lobbyCanvas")


def blocker_canvas():
    """The full-screen input blocker of a configuration refresh, over every screen."""
    blocker = node("InputBlocker", [stretch(), image([0, 0, 0, 0.25])], oid="inputBlocker", active=False)
    return node("BlockerCanvas", [{"type": "Canvas", "fields": canvas_fields(BLOCKER_SORT_ORDER)},
                                  {"type": "RectTransform"}, {"type": "SafeScreenHelper"}], [blocker],
                oid="blockerCanvas")


def logic():
    lobby = {"type": "LobbySceneLogic", "fields": {"_playButton": "playButtonClick",
                                                   "_refreshConfigsButton": "refreshButtonClick",
                                                   "_inputBloker": "inputBlocker", "_strobber": "strobber"}}
    screens = {"type": "LobbyScreens", "fields": {
        "_shopButton": "shopButtonClick", "_skinsShopUI": "skinsShop",
        "_chestsButton": "chestsButtonClick", "_openChestsUI": "openChestsUI",
        "_settingsButton": "settingsButtonClick", "_settingsUI": "settingsUI",
        "_coinsCounterUI": "coinsCounterUI", "_threeKeysTopUI": "threeKeysTopUI", "_periodicGiftUI": "periodicGiftUI"}}
    return {"name": "LobbySceneLogic", "components": [lobby, screens]}


def ids(objects):
    for o in objects:
        if "id" in o:
            yield o["id"]
        for c in o.get("components", []):
            if "id" in c:
                yield c["id"]
        yield from ids(o.get("children", []))


def scene():
    objects = world_objects() + [lobby_canvas()]
    objects += [template(name) for name in HUD_TEMPLATES + SCREEN_TEMPLATES]
    objects += [blocker_canvas(), logic()]
    seen = list(ids(objects))
    duplicates = sorted({i for i in seen if seen.count(i) > 1})
    assert not duplicates, f"ids used twice: {duplicates}"
    return {"objects": objects}


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--out", type=Path, default=ASSETS, help="the assets folder to write into (default: the game's)")
    args = parser.parse_args()
    path = args.out / "scenes" / "LobbyScene.json"
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_text(json.dumps(scene(), indent=2) + "\n")


if __name__ == "__main__":
    main()
