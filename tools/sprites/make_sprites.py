#!/usr/bin/env python3
"""Writes the lobby's sprites (assets/sprites/<name>.png, 256 x 256, transparent background).

Every sprite is a small scene of primitives, drawn by `ovandrel-sprites` (this folder's program,
the game's own renderer): the skin icons show the game's runner figure (tools/figures) in the
colour group and mask of each skin of the built-in configuration, some with a prop, on a rounded
plate; the other sprites are chests, keys, a coin, a gift box, a lock, a closed tile and a button.

Run it after changing it (it builds the program first, under a virtual display when there is none):
  tools/sprites/make_sprites.py [--build BUILD_DIR]
"""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
sys.path.insert(0, str(ROOT / "tools" / "figures"))
import make_figures as figures  # noqa: E402  (the runner figure's primitives)

from make_figures import mesh, part  # noqa: E402

SIZE = 256

GOLD = [1.0, 0.78, 0.18, 1.0]
GOLD_DARK = [0.86, 0.58, 0.1, 1.0]
WOOD = [0.62, 0.36, 0.18, 1.0]
WOOD_DARK = [0.48, 0.26, 0.13, 1.0]
INSIDE = [0.22, 0.12, 0.07, 1.0]
BLACK = [0.08, 0.08, 0.1, 1.0]
WHITE = [0.97, 0.97, 0.97, 1.0]

# The look of each skin: colour group, mask, an optional prop on the head and the plate's colour.
# The default skin is the plain figure; the rest each differ from every other in colour or mask.
SKINS = {
    "default": ("Blue", "NoMask", None, [0.80, 0.88, 1.0, 1.0]),
    "ninja": ("Purple", "Gas_mask", "headband", [0.82, 0.78, 0.92, 1.0]),
    "pirate": ("Orange", "Vendetta", "patch", [0.98, 0.86, 0.72, 1.0]),
    "robot": ("Blue", "Bag", "antenna", [0.80, 0.86, 0.90, 1.0]),
    "chef": ("Pink", "NoMask", "chef_hat", [1.0, 0.86, 0.92, 1.0]),
    "cowboy": ("Orange", "Cone", None, [0.96, 0.88, 0.70, 1.0]),
    "diver": ("Blue", "Gas_mask", None, [0.72, 0.90, 0.96, 1.0]),
    "clown": ("Pink", "Apple", None, [1.0, 0.95, 0.70, 1.0]),
    "zombie": ("Green", "NoMask", "eyes", [0.80, 0.90, 0.76, 1.0]),
    "knight": ("Purple", "Bag", None, [0.86, 0.86, 0.90, 1.0]),
    "viking": ("Orange", "Bird_two", None, [0.90, 0.84, 0.78, 1.0]),
    "wizard": ("Purple", "Cone", None, [0.78, 0.74, 0.96, 1.0]),
    "astronaut": ("Green", "Bird_one", None, [0.76, 0.82, 0.94, 1.0]),
    "king": ("Purple", "NoMask", "crown", [0.98, 0.80, 0.84, 1.0]),
    "golden": ("Gold", "NoMask", "crown", [1.0, 0.93, 0.66, 1.0]),
}
EXTRA_COLOURS = {"Gold": [1.0, 0.76, 0.16, 1.0]}


def camera(position, pitch=0.0, fov=30.0):
    return {"name": "Camera", "position": position, "rotation": {"euler": [pitch, 0, 0]},
            "components": [{"type": "Camera", "fields": {"FieldOfView": fov}}]}


def sun(direction=(-0.45, -0.8, 0.55)):
    return {"name": "Sun", "components": [{"type": "DirectionalLight", "fields": {"Direction": list(direction)}}]}


def plate(colour, centre_y, z, side=2.3):
    """A rounded square behind the subject, unlit so it shows flat (a box's corner radius is at
    most half its shortest side, so the plate is thick)."""
    corner = round(side * 0.15, 3)
    return part("Plate", [0, centre_y, z], [mesh("RoundedBox", [side, side, 2 * corner], colour, lit=False,
                                                 corner=corner)])


def head_prop(prop):
    """Extra primitives around the head's centre (the position of the figure's Head joint)."""
    r = figures.HEAD_DIAMETER / 2
    if prop == "headband":
        return [part("Band", [0, 0.04, 0], [mesh("Cylinder", [0.4, 0.07, 0.4], [0.85, 0.1, 0.15, 1.0])]),
                part("Knot", [0.0, 0.04, -0.2], [mesh("Sphere", [0.08, 0.08, 0.08], [0.85, 0.1, 0.15, 1.0])])]
    if prop == "patch":
        return [part("Patch", [0.08, 0.06, 0.2], [mesh("Sphere", [0.1, 0.1, 0.03], BLACK, lit=False)])]
    if prop == "antenna":
        return [part("Rod", [0, r + 0.2, 0], [mesh("Cylinder", [0.03, 0.2, 0.03], [0.5, 0.5, 0.55, 1.0])]),
                part("Tip", [0, r + 0.33, 0], [mesh("Sphere", [0.09, 0.09, 0.09], [1.0, 0.2, 0.2, 1.0])])]
    if prop == "chef_hat":
        return [part("Band", [0, r + 0.02, 0], [mesh("Cylinder", [0.3, 0.1, 0.3], WHITE)]),
                part("Puff", [0, r + 0.16, 0], [mesh("Sphere", [0.4, 0.26, 0.4], WHITE)])]
    if prop == "eyes":
        return [part("LeftEye", [-0.07, 0.04, 0.16], [mesh("Sphere", [0.08, 0.08, 0.04], WHITE, lit=False)]),
                part("RightEye", [0.07, 0.05, 0.16], [mesh("Sphere", [0.06, 0.06, 0.04], WHITE, lit=False)]),
                part("Mouth", [0, -0.08, 0.17], [mesh("Box", [0.12, 0.025, 0.02], BLACK, lit=False)])]
    if prop == "crown":
        parts = [part("Ring", [0, r - 0.01, 0], [mesh("Cylinder", [0.3, 0.1, 0.3], GOLD)])]
        for i in range(5):
            angle = math.radians(90 + i * 72)
            parts.append(part(f"Point{i}", [round(0.13 * math.cos(angle), 3), r + 0.08, round(0.13 * math.sin(angle), 3)],
                              [mesh("Cone", [0.08, 0.12, 0.08], GOLD)]))
        parts.append(part("Jewel", [0, r, 0.15], [mesh("Sphere", [0.06, 0.06, 0.03], [0.85, 0.1, 0.3, 1.0])]))
        return parts
    raise ValueError(prop)


def skin_scene(skin_id):
    colour, mask, prop, background = SKINS[skin_id]
    if colour in EXTRA_COLOURS:
        group = figures.colour_group(colour, EXTRA_COLOURS[colour], mask)
        figure = figures.stickman("Pink", mask)
        figure["children"] = [c for c in figure["children"] if c["name"] != "Pink"] + [group]
    else:
        figure = figures.stickman(colour, mask)
    # Only the renderers: the icon is the figure's rest pose, with no animator.
    figure["components"] = []
    figure["name"] = skin_id
    figure["rotation"] = {"euler": [0, 200, 0]}
    if prop:
        head = [c for c in figure["children"] if c["name"] == "Skeleton"][0]["children"][0]["children"][0]
        head["children"] = head_prop(prop)
    skeleton = [c for c in figure["children"] if c["name"] == "Skeleton"][0]
    for joint in skeleton["children"][0]["children"]:
        if joint["name"] in ("LeftArm", "RightArm"):  # arms a little out from the body
            joint["rotation"] = {"euler": [0, 0, 22 if joint["name"] == "RightArm" else -22]}
    return {"objects": [camera([0, 1.18, -4.7]), sun(), figure, plate(background, 1.18, 1.0, side=2.75)]}


def ring(name, centre, radius, count, ball, colour, start=0.0, end=360.0):
    """Balls along an arc in the x-y plane (a ring of primitives)."""
    parts = []
    for i in range(count):
        t = start + (end - start) * i / (count - 1 if end - start < 360 else count)
        a = math.radians(t)
        parts.append(part(f"{name}{i}", [round(centre[0] + radius * math.cos(a), 4),
                                          round(centre[1] + radius * math.sin(a), 4), centre[2]],
                          [mesh("Sphere", [ball, ball, ball], colour)]))
    return parts


def chest(open_lid, contents=None):
    body = [
        part("Body", [0, 0.45, 0], [mesh("RoundedBox", [1.7, 0.9, 1.0], WOOD, corner=0.08)]),
        part("BandLeft", [-0.55, 0.45, 0], [mesh("Box", [0.14, 0.92, 1.02], GOLD_DARK)]),
        part("BandRight", [0.55, 0.45, 0], [mesh("Box", [0.14, 0.92, 1.02], GOLD_DARK)]),
        part("Rim", [0, 0.88, 0], [mesh("Box", [1.74, 0.08, 1.04], WOOD_DARK)]),
    ]
    if open_lid:
        body += [
            part("Inside", [0, 0.9, 0], [mesh("Box", [1.56, 0.02, 0.86], INSIDE, lit=False)]),
            part("Lid", [0, 1.2, 0.55], [mesh("RoundedBox", [1.74, 0.12, 0.7], WOOD_DARK, corner=0.05)],
                 rotation=[-75, 0, 0]),
        ]
        body += contents or []
    else:
        body += [
            part("Lid", [0, 1.1, 0], [mesh("RoundedBox", [1.74, 0.44, 1.04], WOOD_DARK, corner=0.12)]),
            part("LidBandLeft", [-0.55, 1.1, 0], [mesh("Box", [0.14, 0.46, 1.06], GOLD_DARK)]),
            part("LidBandRight", [0.55, 1.1, 0], [mesh("Box", [0.14, 0.46, 1.06], GOLD_DARK)]),
            part("Latch", [0, 0.86, -0.53], [mesh("RoundedBox", [0.24, 0.3, 0.06], GOLD, corner=0.04)]),
            part("Keyhole", [0, 0.84, -0.57], [mesh("Sphere", [0.07, 0.07, 0.02], BLACK, lit=False)]),
        ]
    return part("Chest", [0, 0, 0], children=body, rotation=[0, -14, 0])


def coin_pile():
    coins = []
    spots = [(-0.45, 0.95, 0.1), (-0.15, 1.02, -0.05), (0.2, 0.98, 0.05), (0.5, 0.94, -0.1),
             (0.0, 1.12, 0.1), (-0.3, 1.2, 0.0), (0.3, 1.18, -0.05), (0.05, 1.34, -0.12)]
    for i, (x, y, z) in enumerate(spots):
        coins.append(part(f"Coin{i}", [x, y, z], [mesh("Cylinder", [0.34, 0.06, 0.34], GOLD)],
                          rotation=[-60 + 15 * (i % 3), 10 * i, 0]))
    return coins


def star(y):
    """A star of five cones around a ball, standing up in the chest."""
    parts = [part("Heart", [0, y, 0], [mesh("Sphere", [0.3, 0.3, 0.16], [1.0, 0.9, 0.3, 1.0])])]
    for i in range(5):
        a = 90 + i * 72
        rad = math.radians(a)
        parts.append(part(f"Ray{i}", [round(0.24 * math.cos(rad), 3), round(y + 0.24 * math.sin(rad), 3), 0],
                          [mesh("Cone", [0.22, 0.3, 0.1], [1.0, 0.86, 0.2, 1.0])], rotation=[0, 0, a - 90]))
    return parts


def chest_scene(open_lid, contents=None, glow=None):
    # An open chest shows what rises out of it: the view is a little higher and further.
    view = camera([0, 2.3, -4.6], pitch=20) if not open_lid else camera([0, 2.7, -5.2], pitch=20)
    objects = [view, sun(), chest(open_lid, contents)]
    if glow:
        objects.append(part("Glow", [0, 1.3, 0.3], [mesh("Sphere", [1.3, 1.3, 0.1], glow, lit=False)]))
    return {"objects": objects}


def key_shape(colour, dark, lit=True):
    parts = ring("Bow", (-0.55, 0, 0), 0.26, 14, 0.17, colour)
    parts += [
        part("Shaft", [0.2, 0, 0], [mesh("Box", [1.0, 0.14, 0.12], colour, lit=lit)]),
        part("ToothOne", [0.52, -0.14, 0], [mesh("Box", [0.12, 0.22, 0.12], dark, lit=lit)]),
        part("ToothTwo", [0.34, -0.11, 0], [mesh("Box", [0.1, 0.16, 0.12], dark, lit=lit)]),
    ]
    if not lit:
        for p in parts:
            p["components"][0]["fields"]["Lit"] = False
    return part("Key", [0, 0, 0], children=parts, rotation=[0, 0, 35])


def flat_scene(subject, distance=3.6):
    return {"objects": [camera([0, 0, -distance]), sun((-0.4, -0.6, 0.7)), subject]}


def coin():
    return part("Coin", [0, 0, 0], children=[
        part("Edge", [0, 0, 0], [mesh("Cylinder", [1.6, 0.2, 1.6], GOLD_DARK)], rotation=[90, 0, 0]),
        part("Face", [0, 0, -0.06], [mesh("Cylinder", [1.44, 0.2, 1.44], GOLD)], rotation=[90, 0, 0]),
        part("Inner", [0, 0, -0.1], [mesh("Cylinder", [1.06, 0.2, 1.06], [1.0, 0.7, 0.14, 1.0])], rotation=[90, 0, 0]),
        part("Mark", [0, 0, -0.2], [mesh("RoundedBox", [0.22, 0.66, 0.06], [1.0, 0.9, 0.45, 1.0], corner=0.08)]),
    ], rotation=[0, -20, 0])


def gift_box():
    red = [0.92, 0.2, 0.32, 1.0]
    ribbon = [1.0, 0.84, 0.2, 1.0]
    return part("Gift", [0, -0.35, 0], children=[
        part("Box", [0, 0, 0], [mesh("RoundedBox", [1.3, 1.0, 1.3], red, corner=0.06)]),
        part("Lid", [0, 0.56, 0], [mesh("RoundedBox", [1.44, 0.26, 1.44], shade(red, 0.9), corner=0.06)]),
        part("RibbonX", [0, 0.1, 0], [mesh("Box", [0.24, 1.28, 1.46], ribbon)]),
        part("RibbonZ", [0, 0.1, 0], [mesh("Box", [1.46, 1.28, 0.24], ribbon)]),
        part("BowLeft", [-0.24, 0.86, 0], [mesh("Sphere", [0.5, 0.34, 0.22], ribbon)], rotation=[0, 0, 25]),
        part("BowRight", [0.24, 0.86, 0], [mesh("Sphere", [0.5, 0.34, 0.22], ribbon)], rotation=[0, 0, -25]),
        part("Knot", [0, 0.8, 0], [mesh("Sphere", [0.2, 0.2, 0.2], shade(ribbon, 0.9))]),
    ], rotation=[-18, -30, 0])


def shade(colour, factor):
    return figures.shade(colour, factor)


def lock():
    steel = [0.66, 0.68, 0.74, 1.0]
    body = [0.96, 0.72, 0.16, 1.0]
    return part("Lock", [0, -0.3, 0], children=
                ring("Shackle", (0, 0.5, 0.05), 0.42, 15, 0.2, steel, start=0, end=180) + [
                    part("ShackleLeft", [-0.42, 0.4, 0.05], [mesh("Cylinder", [0.2, 0.3, 0.2], steel)]),
                    part("ShackleRight", [0.42, 0.4, 0.05], [mesh("Cylinder", [0.2, 0.3, 0.2], steel)]),
                    part("Body", [0, 0, 0], [mesh("RoundedBox", [1.3, 1.0, 0.4], body, corner=0.14)]),
                    part("Hole", [0, 0.08, -0.21], [mesh("Sphere", [0.2, 0.2, 0.02], BLACK, lit=False)]),
                    part("Slot", [0, -0.1, -0.21], [mesh("Box", [0.09, 0.3, 0.02], BLACK, lit=False)]),
                ])


def question_tile():
    tile = [0.56, 0.52, 0.74, 1.0]
    mark = [1.0, 1.0, 1.0, 1.0]
    parts = [part("Tile", [0, 0, 0.6], [mesh("RoundedBox", [2.3, 2.3, 0.7], tile, lit=False, corner=0.34)])]
    # The hook of the question mark, a stroke down and the dot.
    parts += ring("Hook", (0, 0.35, 0), 0.36, 13, 0.2, mark, start=160, end=-90)
    parts += [part("Stroke", [0, -0.16, 0], [mesh("Capsule", [0.2, 0.34, 0.2], mark)]),
              part("Dot", [0, -0.62, 0], [mesh("Sphere", [0.24, 0.24, 0.24], mark)])]
    for p in parts[1:]:
        p["components"][0]["fields"]["Lit"] = False
    return part("Closed", [0, 0, 0], children=parts)


def button():
    green = [0.3, 0.78, 0.36, 1.0]
    return part("Button", [0, 0, 0], children=[
        part("Shadow", [0, -0.1, 0.5], [mesh("RoundedBox", [2.3, 2.2, 0.7], shade(green, 0.7), lit=False, corner=0.34)]),
        part("Face", [0, 0.04, 0.4], [mesh("RoundedBox", [2.3, 2.16, 0.7], green, lit=False, corner=0.34)]),
        part("Shine", [0, 0.7, 0.0], [mesh("RoundedBox", [1.9, 0.5, 0.4], [0.5, 0.88, 0.54, 1.0], lit=False,
                                            corner=0.2)]),
    ])


def lobby_scenes():
    return {
        "chest_closed": chest_scene(False),
        "chest_open_coins": chest_scene(True, coin_pile()),
        "chest_open_skin": chest_scene(True, star(1.3), glow=[1.0, 0.95, 0.6, 0.45]),
        "key": flat_scene(key_shape(GOLD, GOLD_DARK)),
        "key_empty": flat_scene(key_shape([0.70, 0.70, 0.78, 1.0], [0.70, 0.70, 0.78, 1.0], lit=False)),
        "coin": flat_scene(coin()),
        "gift_box": flat_scene(gift_box(), distance=6.0),
        "lock": flat_scene(lock(), distance=5.0),
        "skin_closed": flat_scene(question_tile(), distance=4.6),
        "button": flat_scene(button(), distance=4.6),
    }


def skin_ids():
    """The skins of the built-in configuration with their icon names, in shop order."""
    answer = json.loads((ROOT / "assets" / "texts" / "config.json").read_text())
    document = next(e for e in answer["data"].values() if e["ident"] == "skins")
    return [(s["Id"], s["IconName"]) for s in json.loads(document["data"])["Skins"]]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", default=str(ROOT / "build"), help="the CMake build folder (default build/)")
    args = parser.parse_args()

    scenes = dict(lobby_scenes())
    for skin_id, icon in skin_ids():
        if skin_id not in SKINS:
            raise SystemExit(f"make_sprites: no look for the skin {skin_id!r}; add it to SKINS")
        scenes[icon] = skin_scene(skin_id)

    subprocess.run(["cmake", "--build", args.build, "--target", "ovandrel-sprites"], check=True)
    program = Path(args.build) / "tools" / "sprites" / "ovandrel-sprites"
    out = ROOT / "assets" / "sprites"
    with tempfile.TemporaryDirectory(prefix="ovandrel-sprites-") as folder:
        (Path(folder) / "scenes").mkdir()
        for name, scene in scenes.items():
            (Path(folder) / "scenes" / f"{name}.json").write_text(json.dumps(scene, indent=1))
        command = [str(program), folder, str(out), str(SIZE)]
        env = dict(os.environ)
        if not env.get("DISPLAY") and not env.get("WAYLAND_DISPLAY"):
            env["LIBGL_ALWAYS_SOFTWARE"] = "1"
            command = ["xvfb-run", "-a", "-s", "-screen 0 1280x1024x24"] + command
        subprocess.run(command, check=True, env=env)
    for stale in sorted(set(p.stem for p in out.glob("*.png")) - set(scenes)):
        print(f"make_sprites: {stale}.png is not made here (left alone)")


if __name__ == "__main__":
    main()
