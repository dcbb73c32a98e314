#!/usr/bin/env python3
"""Writes the runner figure, its animations and the skin viewer scene as game data.

The runner is built from primitives: five colour groups (pink, blue, purple, orange, green),
each a whole body of fifteen parts whose children also hold the nine mask variants, in this
order: apple, bag, first bird, second bird, bunny, cone, gas mask, no mask, vendetta. Every group
and mask starts hidden; the game shows one of each. The group object is the body's hips: the body
bobs and leans by moving it, and the limbs swing at their joints, so a mask that is a child of the
group follows the head.

Writes (relative to the repository):
  assets/templates/Stickman.json         the runner figure
  assets/templates/PlayerStickman.json   the player's runner: the figure with its body and components
  assets/templates/BotStickman.json      a bot's runner, with its name tag
  assets/texts/anim/Stickman.json        its animator controller
  assets/texts/anim/Stickman_<Clip>.json its clips
  assets/scenes/SkinViewer.json          every colour with every mask, on tiers

Run it after changing it: tools/figures/make_figures.py
"""

import json
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"

COLOURS = [
    ("Pink", [1.0, 0.42, 0.72, 1.0]),
    ("Blue", [0.22, 0.56, 1.0, 1.0]),
    ("Purple", [0.62, 0.36, 0.96, 1.0]),
    ("Orange", [1.0, 0.58, 0.14, 1.0]),
    ("Green", [0.30, 0.84, 0.36, 1.0]),
]
MASKS = ["Apple", "Bag", "Bird_one", "Bird_two", "Bunny", "Cone", "Gas_mask", "NoMask", "Vendetta"]

HIP_HEIGHT = 0.95
HEAD = [0.0, 0.82, 0.0]  # the head's centre, from the hips
HEAD_DIAMETER = 0.34


def mesh(shape, size, colour, lit=True, shadow=False, corner=None):
    fields = {"Shape": shape, "Size": size, "Color": colour}
    if corner is not None:
        fields["CornerRadius"] = corner
    if not lit:
        fields["Lit"] = False
    if shadow:
        fields["CastsShadow"] = True
    return {"type": "MeshRenderer", "fields": fields}


def part(name, position, components=None, children=None, rotation=None, active=None):
    node = {"name": name, "position": [round(v, 4) for v in position]}
    if rotation is not None:
        node["rotation"] = {"euler": rotation}
    if active is not None:
        node["active"] = active
    if components:
        node["components"] = components
    if children:
        node["children"] = children
    return node


def shade(colour, factor):
    return [round(min(1.0, c * factor), 3) for c in colour[:3]] + [colour[3]]


BLACK = [0.08, 0.08, 0.1, 1.0]
WHITE = [0.97, 0.97, 0.97, 1.0]


def mask_parts(mask):
    """The primitives of a mask, around the head's centre (the mask object sits there)."""
    r = HEAD_DIAMETER / 2
    if mask == "Apple":
        return [
            part("Fruit", [0, 0.02, 0], [mesh("Sphere", [0.44, 0.40, 0.44], [0.90, 0.10, 0.12, 1.0])]),
            part("Stem", [0, 0.25, 0], [mesh("Cylinder", [0.035, 0.12, 0.035], [0.45, 0.28, 0.12, 1.0])]),
            part("Leaf", [0.07, 0.26, 0], [mesh("Sphere", [0.14, 0.03, 0.07], [0.25, 0.75, 0.2, 1.0])], rotation=[0, 0, 25]),
        ]
    if mask == "Bag":
        paper = [0.80, 0.66, 0.45, 1.0]
        return [
            part("Paper", [0, 0.04, 0], [mesh("Box", [0.40, 0.46, 0.40], paper)]),
            part("LeftHole", [-0.08, 0.06, 0.2], [mesh("Sphere", [0.07, 0.07, 0.02], BLACK, lit=False)]),
            part("RightHole", [0.08, 0.06, 0.2], [mesh("Sphere", [0.07, 0.07, 0.02], BLACK, lit=False)]),
            part("Fold", [0, 0.27, 0], [mesh("Box", [0.42, 0.03, 0.42], shade(paper, 0.85))]),
        ]
    if mask == "Bird_one":
        return [
            part("Feathers", [0, 0, 0], [mesh("Sphere", [0.40, 0.40, 0.40], [1.0, 0.86, 0.18, 1.0])]),
            part("Beak", [0, -0.02, 0.26], [mesh("Cone", [0.12, 0.18, 0.12], [1.0, 0.5, 0.05, 1.0])], rotation=[90, 0, 0]),
            part("LeftEye", [-0.08, 0.07, 0.18], [mesh("Sphere", [0.06, 0.06, 0.04], BLACK, lit=False)]),
            part("RightEye", [0.08, 0.07, 0.18], [mesh("Sphere", [0.06, 0.06, 0.04], BLACK, lit=False)]),
        ]
    if mask == "Bird_two":
        crest = [0.9, 0.12, 0.2, 1.0]
        return [
            part("Feathers", [0, 0, 0], [mesh("Sphere", [0.40, 0.40, 0.40], [0.12, 0.14, 0.2, 1.0])]),
            part("Beak", [0, -0.03, 0.27], [mesh("RoundedBox", [0.12, 0.12, 0.26], [1.0, 0.62, 0.1, 1.0], corner=0.04)]),
            part("CrestFront", [0, 0.22, 0.06], [mesh("Sphere", [0.08, 0.12, 0.08], crest)]),
            part("CrestMiddle", [0, 0.25, -0.02], [mesh("Sphere", [0.08, 0.14, 0.08], crest)]),
            part("CrestBack", [0, 0.22, -0.1], [mesh("Sphere", [0.08, 0.12, 0.08], crest)]),
            part("LeftEye", [-0.09, 0.06, 0.17], [mesh("Sphere", [0.07, 0.07, 0.04], WHITE, lit=False)]),
            part("RightEye", [0.09, 0.06, 0.17], [mesh("Sphere", [0.07, 0.07, 0.04], WHITE, lit=False)]),
        ]
    if mask == "Bunny":
        pink = [1.0, 0.62, 0.72, 1.0]
        return [
            part("Face", [0, 0, 0], [mesh("Sphere", [0.39, 0.38, 0.39], WHITE)]),
            part("LeftEar", [-0.08, 0.30, -0.02], [mesh("Capsule", [0.08, 0.30, 0.05], WHITE)], rotation=[0, 0, 10]),
            part("RightEar", [0.08, 0.30, -0.02], [mesh("Capsule", [0.08, 0.30, 0.05], WHITE)], rotation=[0, 0, -10]),
            part("Nose", [0, -0.02, 0.19], [mesh("Sphere", [0.06, 0.05, 0.04], pink)]),
        ]
    if mask == "Cone":
        orange = [1.0, 0.42, 0.05, 1.0]
        return [
            part("Cone", [0, r + 0.16, 0], [mesh("Cone", [0.30, 0.38, 0.30], orange)]),
            part("Stripe", [0, r + 0.12, 0], [mesh("Cylinder", [0.225, 0.06, 0.225], WHITE)]),
            part("Base", [0, r - 0.02, 0], [mesh("Box", [0.36, 0.04, 0.36], orange)]),
        ]
    if mask == "Gas_mask":
        rubber = [0.24, 0.26, 0.24, 1.0]
        glass = [0.55, 0.8, 0.85, 1.0]
        return [
            part("Hood", [0, 0.01, -0.01], [mesh("Sphere", [0.38, 0.38, 0.38], rubber)]),
            part("LeftGlass", [-0.075, 0.05, 0.17], [mesh("Cylinder", [0.10, 0.04, 0.10], glass)], rotation=[90, 0, 0]),
            part("RightGlass", [0.075, 0.05, 0.17], [mesh("Cylinder", [0.10, 0.04, 0.10], glass)], rotation=[90, 0, 0]),
            part("Filter", [0, -0.09, 0.2], [mesh("Cylinder", [0.12, 0.12, 0.12], [0.45, 0.46, 0.42, 1.0])], rotation=[80, 0, 0]),
        ]
    if mask == "NoMask":
        return []
    if mask == "Vendetta":
        face = [0.98, 0.95, 0.88, 1.0]
        return [
            part("Face", [0, -0.01, 0.13], [mesh("RoundedBox", [0.30, 0.38, 0.12], face, corner=0.05)]),
            part("Moustache", [0, -0.06, 0.2], [mesh("Box", [0.18, 0.03, 0.02], BLACK, lit=False)], rotation=[0, 0, 0]),
            part("Beard", [0, -0.15, 0.19], [mesh("Cone", [0.04, 0.07, 0.02], BLACK, lit=False)], rotation=[180, 0, 0]),
            part("LeftEye", [-0.07, 0.06, 0.195], [mesh("Box", [0.07, 0.025, 0.02], BLACK, lit=False)], rotation=[0, 0, -12]),
            part("RightEye", [0.07, 0.06, 0.195], [mesh("Box", [0.07, 0.025, 0.02], BLACK, lit=False)], rotation=[0, 0, 12]),
            part("HatBrim", [0, r + 0.02, 0], [mesh("Cylinder", [0.46, 0.03, 0.46], BLACK)]),
            part("HatCrown", [0, r + 0.12, 0], [mesh("Cylinder", [0.28, 0.2, 0.28], BLACK)]),
        ]
    raise ValueError(mask)


SKELETON = "Skeleton/Hips"
BONES = {
    "Hips": SKELETON,
    "Head": f"{SKELETON}/Head",
    "LeftArm": f"{SKELETON}/LeftArm", "LeftForearm": f"{SKELETON}/LeftArm/LeftForearm",
    "RightArm": f"{SKELETON}/RightArm", "RightForearm": f"{SKELETON}/RightArm/RightForearm",
    "LeftLeg": f"{SKELETON}/LeftLeg", "LeftShin": f"{SKELETON}/LeftLeg/LeftShin",
    "RightLeg": f"{SKELETON}/RightLeg", "RightShin": f"{SKELETON}/RightLeg/RightShin",
}
UPPER_ARM, FOREARM = 0.3, 0.28
THIGH, SHIN = 0.44, 0.43


def skeleton():
    """The joints the animations turn; the colour groups' renderers follow them."""
    def joint(name, position, children=None, rotation=None):
        return part(name, position, children=children, rotation=rotation)

    limbs = []
    for side, sign in (("Left", -1), ("Right", 1)):
        limbs.append(joint(f"{side}Arm", [sign * 0.17, 0.58, 0], [joint(f"{side}Forearm", [0, -UPPER_ARM, 0])],
                           rotation=[0, 0, sign * 8]))
        limbs.append(joint(f"{side}Leg", [sign * 0.1, -0.02, 0], [joint(f"{side}Shin", [0, -THIGH, 0])]))
    hips = joint("Hips", [0, HIP_HEIGHT, 0], [joint("Head", HEAD)] + limbs)
    return part("Skeleton", [0, 0, 0], children=[hips])


def bound(renderer, bone, offset=(0, 0, 0), rotation=None):
    """A renderer drawn at a joint of the skeleton, `offset` from it."""
    renderer["fields"]["Bone"] = BONES[bone]
    if any(offset):
        renderer["fields"]["Offset"] = [round(v, 4) for v in offset]
    if rotation:
        renderer["fields"]["Rotation"] = {"euler": rotation}
    return renderer


def body_renderers(colour):
    """The fifteen parts of a body, each following its joint."""
    out = [
        bound(mesh("Sphere", [0.24, 0.2, 0.2], colour), "Hips", (0, 0.02, 0)),
        bound(mesh("Capsule", [0.2, 0.64, 0.17], colour), "Hips", (0, 0.33, 0)),
        bound(mesh("Sphere", [HEAD_DIAMETER] * 3, colour), "Head"),
    ]
    for side in ("Left", "Right"):
        out += [
            bound(mesh("Capsule", [0.1, UPPER_ARM + 0.1, 0.1], colour), f"{side}Arm", (0, -UPPER_ARM / 2, 0)),
            bound(mesh("Capsule", [0.09, FOREARM + 0.09, 0.09], colour), f"{side}Forearm", (0, -FOREARM / 2, 0)),
            bound(mesh("Sphere", [0.13, 0.13, 0.13], shade(colour, 0.8)), f"{side}Forearm", (0, -FOREARM, 0)),
            bound(mesh("Capsule", [0.13, THIGH + 0.13, 0.13], colour), f"{side}Leg", (0, -THIGH / 2, 0)),
            bound(mesh("Capsule", [0.12, SHIN + 0.12, 0.12], colour), f"{side}Shin", (0, -SHIN / 2, 0)),
            bound(mesh("RoundedBox", [0.13, 0.08, 0.24], shade(colour, 0.8), corner=0.03), f"{side}Shin", (0, -SHIN, 0.05)),
        ]
    return out


def mask_renderers(mask):
    """A mask's primitives, each following the head."""
    out = []
    for piece in mask_parts(mask):
        renderer = piece["components"][0]
        rotation = piece.get("rotation", {}).get("euler")
        out.append(bound(renderer, "Head", piece["position"], rotation))
    return out


def colour_group(colour_name, colour, only_mask=None):
    """One colour group: the body's renderers, and the mask variants as its children in order."""
    masks = [part(mask, [0, 0, 0], mask_renderers(mask), active=False if only_mask is None else True)
             for mask in MASKS if only_mask is None or mask == only_mask]
    return part(colour_name, [0, 0, 0], body_renderers(colour), masks, active=only_mask is not None)


def stickman(colour_filter=None, mask_filter=None):
    """The runner figure; with filters, only that colour group and mask, shown (for the viewer)."""
    groups = [colour_group(name, colour, mask_filter if colour_filter else None)
              for name, colour in COLOURS if colour_filter is None or name == colour_filter]
    shadow = part("Shadow", [0, 0.05, 0], [mesh("Cylinder", [0.75, 0.01, 0.75], [0, 0, 0, 0], shadow=True)])
    return part("Stickman", [0, 0, 0],
                [{"type": "Animator", "fields": {"Controller": "anim/Stickman"}}, {"type": "ColorMultiplier"}],
                [shadow, skeleton()] + groups)


# --- Runner templates ---------------------------------------------------------------------------

CAPSULE_RADIUS = 0.3
CAPSULE_HEIGHT = 1.9  # feet to the top of the head
TAG_HEIGHT = 2.35     # the bots' name tag, above the head
RUNNERS_GROUP = 1     # runners pass through one another (a shared waypoint would jam them)


def runner(name, movement, controller, extra_child, extra_fields):
    """A runner template: the figure with its body, collider, movement and runner components.

    The root stands at the feet. The capsule sits on a child object with the collider forwarder,
    so that a runner's death switches off its contacts (the forwarder's object) and nothing else.
    """
    figure = stickman()
    figure["id"] = "runner"
    figure["name"] = name
    skins = []
    for group in figure["children"]:
        if group["name"] in [colour for colour, _ in COLOURS]:
            group["id"] = group["name"]
            skins.append(group["id"])
    collider = part("Collider", [0, 0, 0], [
        {"type": "CapsuleCollider", "fields": {"Center": [0, CAPSULE_HEIGHT / 2, 0], "Radius": CAPSULE_RADIUS,
                                               "Height": CAPSULE_HEIGHT}},
        {"type": "ColliderHelper", "fields": {"_owner": "runner"}},
    ])
    collider["id"] = "collider"
    figure["components"][0]["id"] = "animator"
    figure["components"] += [
        {"type": "RigidBody", "fields": {"Mass": 1, "FreezeRotation": {"X": True, "Y": True, "Z": True},
                                         "PassThroughGroup": RUNNERS_GROUP}},
        {"type": movement, "fields": {"_animator": "animator"}},
        {"type": controller, "fields": dict({"_animator": "animator", "_colliderHelper": "collider",
                                             "_skins": skins}, **extra_fields)},
    ]
    figure["children"] += [collider, extra_child]
    return {"objects": [figure]}


def player_runner():
    crown = part("Crown", [0, TAG_HEIGHT - 0.2, 0], [{"type": "ParticleEffect", "fields": {
        "Duration": 1.0, "Looping": True, "EmissionRate": 14, "Lifetime": 0.9, "StartSpeed": 0.35,
        "StartSize": 0.12, "EndSize": 0.02, "StartColor": [1.0, 0.84, 0.2, 1.0], "EndColor": [1.0, 0.95, 0.6, 0.0],
        "MaxParticles": 20, "PlayOnAwake": True}}])
    crown["id"] = "crown"
    return runner("PlayerStickman", "PlayerMoveController", "PlayerStickmanController", crown,
                  {"_crownParticle": "crown"})


def bot_runner():
    tag = part("Tag", [0, TAG_HEIGHT, 0], [
        {"type": "LookAtConstraint", "id": "look"},
        {"type": "TextMesh", "id": "text", "fields": {"Text": "", "Size": 0.3, "Color": [1, 1, 1, 1]}},
        {"type": "StickmanTag", "fields": {"_lookAtConstraint": "look", "_tagText": "text"}},
    ])
    tag["id"] = "tag"
    return runner("BotStickman", "BotMoveController", "BotStickmanController", tag, {"_stickmanTag": "tag"})


# --- Animation ---------------------------------------------------------------------------------

def keys(times, values, euler=False):
    out = []
    for t, v in zip(times, values):
        out.append({"time": round(t, 4), "value": {"euler": v} if euler else v})
    return out


def clip(duration, loop, pose_curves, blink=None, events=None):
    """A clip of the skeleton.

    pose_curves: {joint: {"rotation": [(t, euler)], "position": [(t, xyz)], "scale": [(t, xyz)]}},
    "Hips" moving the whole body; blink: [(t, alpha)] for the figure's colour multiplier.
    """
    curves = []
    for joint, channels in pose_curves.items():
        for channel, samples in channels.items():
            prop = {"rotation": "LocalRotation", "position": "LocalPosition", "scale": "LocalScale"}[channel]
            curves.append({
                "path": BONES[joint],
                "property": prop,
                "keys": keys([s[0] for s in samples], [s[1] for s in samples], euler=channel == "rotation"),
            })
    if blink:
        curves.append({
            "path": "",
            "property": "Color",
            "component": "ColorMultiplier",
            "kind": "Color",
            "keys": [{"time": round(t, 4), "value": [1, 1, 1, a]} for t, a in blink],
        })
    document = {"duration": duration, "loop": loop, "curves": curves}
    if events:
        document["events"] = events
    return document


def cycle(duration, values_at, steps):
    """Samples a looping motion at `steps` + 1 evenly spaced times (the last equals the first)."""
    return [(duration * i / steps, values_at(i / steps)) for i in range(steps + 1)]


def rounded(values):
    return [round(v, 3) for v in values]


def run_pose():
    d = 0.6
    s = lambda phase, amp, base=0.0: base + amp * math.sin(2 * math.pi * phase)  # noqa: E731
    return d, {
        "Hips": {
            "position": cycle(d, lambda p: rounded([0, HIP_HEIGHT + 0.04 * abs(math.sin(2 * math.pi * p)), 0]), 8),
            "rotation": cycle(d, lambda p: rounded([12, s(p, 6), 0]), 8),
        },
        "LeftLeg": {"rotation": cycle(d, lambda p: rounded([s(p, -40), 0, 0]), 8)},
        "RightLeg": {"rotation": cycle(d, lambda p: rounded([s(p, 40), 0, 0]), 8)},
        "LeftShin": {"rotation": cycle(d, lambda p: rounded([45 + s(p + 0.25, 35), 0, 0]), 8)},
        "RightShin": {"rotation": cycle(d, lambda p: rounded([45 + s(p + 0.75, 35), 0, 0]), 8)},
        "LeftArm": {"rotation": cycle(d, lambda p: rounded([s(p, 45), 0, -8]), 8)},
        "RightArm": {"rotation": cycle(d, lambda p: rounded([s(p, -45), 0, 8]), 8)},
        "LeftForearm": {"rotation": cycle(d, lambda p: rounded([-70 + s(p, 10), 0, 0]), 8)},
        "RightForearm": {"rotation": cycle(d, lambda p: rounded([-70 - s(p, 10), 0, 0]), 8)},
    }


def idle_pose():
    d = 2.0
    breathe = lambda p: math.sin(2 * math.pi * p)  # noqa: E731
    return d, {
        "Hips": {"position": cycle(d, lambda p: rounded([0, HIP_HEIGHT + 0.012 * breathe(p), 0]), 8),
             "rotation": cycle(d, lambda p: rounded([2 * breathe(p), 0, 0]), 8)},
        "LeftArm": {"rotation": cycle(d, lambda p: rounded([3 * breathe(p), 0, -8 - 3 * breathe(p)]), 8)},
        "RightArm": {"rotation": cycle(d, lambda p: rounded([3 * breathe(p), 0, 8 + 3 * breathe(p)]), 8)},
        "LeftForearm": {"rotation": [(0, [-12, 0, 0]), (d, [-12, 0, 0])]},
        "RightForearm": {"rotation": [(0, [-12, 0, 0]), (d, [-12, 0, 0])]},
        "LeftLeg": {"rotation": [(0, [0, 0, 0]), (d, [0, 0, 0])]},
        "RightLeg": {"rotation": [(0, [0, 0, 0]), (d, [0, 0, 0])]},
        "LeftShin": {"rotation": [(0, [0, 0, 0]), (d, [0, 0, 0])]},
        "RightShin": {"rotation": [(0, [0, 0, 0]), (d, [0, 0, 0])]},
    }


def still(d, hips, joints):
    """A pose held for `d` seconds after reaching it at `d` / 4."""
    out = {"Hips": {k: [(0, v[0]), (d / 4, v[1]), (d, v[1])] for k, v in hips.items()}}
    for joint, (start, end) in joints.items():
        out[joint] = {"rotation": [(0, start), (d / 4, end), (d, end)]}
    return out


def fall_pose():
    d = 0.8
    wave = lambda amp, phase: [(t, [-150 + amp * math.sin(2 * math.pi * (t / 0.4 + phase)), 0, 0]) for t in [i * 0.1 for i in range(9)]]  # noqa: E731
    return d, {
        "Hips": {"rotation": [(0, [0, 0, 0]), (0.3, [25, 0, 0]), (d, [35, 0, 0])]},
        "LeftArm": {"rotation": [(t, rounded([v[0], 0, -25])) for t, v in wave(25, 0)]},
        "RightArm": {"rotation": [(t, rounded([v[0], 0, 25])) for t, v in wave(25, 0.5)]},
        "LeftLeg": {"rotation": [(0, [0, 0, 0]), (0.3, [-30, 0, -15]), (d, [-35, 0, -15])]},
        "RightLeg": {"rotation": [(0, [0, 0, 0]), (0.3, [20, 0, 15]), (d, [25, 0, 15])]},
        "LeftShin": {"rotation": [(0, [0, 0, 0]), (d, [40, 0, 0])]},
        "RightShin": {"rotation": [(0, [0, 0, 0]), (d, [60, 0, 0])]},
    }


def respawn_pose():
    d = 0.5
    return d, {"Hips": {"scale": [(0, [0.2, 0.2, 0.2]), (0.3, [1.12, 1.12, 1.12]), (d, [1, 1, 1])],
                    "rotation": [(0, [0, -180, 0]), (0.3, [0, 0, 0]), (d, [0, 0, 0])]}}


def win_pose():
    d = 0.8
    jump = lambda p: abs(math.sin(math.pi * p))  # noqa: E731
    return d, {
        "Hips": {"position": cycle(d, lambda p: rounded([0, HIP_HEIGHT + 0.22 * jump(p), 0]), 8)},
        "LeftArm": {"rotation": cycle(d, lambda p: rounded([-165, 0, -25 - 15 * jump(p)]), 8)},
        "RightArm": {"rotation": cycle(d, lambda p: rounded([-165, 0, 25 + 15 * jump(p)]), 8)},
        "LeftForearm": {"rotation": [(0, [-10, 0, 0]), (d, [-10, 0, 0])]},
        "RightForearm": {"rotation": [(0, [-10, 0, 0]), (d, [-10, 0, 0])]},
        "LeftShin": {"rotation": cycle(d, lambda p: rounded([50 * jump(p), 0, 0]), 8)},
        "RightShin": {"rotation": cycle(d, lambda p: rounded([50 * jump(p), 0, 0]), 8)},
    }


def lose_pose():
    d = 1.6
    return d, still(d, {"position": ([0, HIP_HEIGHT, 0], [0, HIP_HEIGHT - 0.08, 0]),
                        "rotation": ([0, 0, 0], [28, 0, 0])},
                    {"LeftArm": ([0, 0, -8], [-15, 0, -4]), "RightArm": ([0, 0, 8], [-15, 0, 4]),
                     "LeftForearm": ([-12, 0, 0], [-5, 0, 0]), "RightForearm": ([-12, 0, 0], [-5, 0, 0]),
                     "LeftLeg": ([0, 0, 0], [-22, 0, 0]), "RightLeg": ([0, 0, 0], [-22, 0, 0]),
                     "LeftShin": ([0, 0, 0], [35, 0, 0]), "RightShin": ([0, 0, 0], [35, 0, 0])})


def death_pose():
    d = 1.0
    return d, still(d, {"position": ([0, HIP_HEIGHT, 0], [0, 0.2, -0.4]), "rotation": ([0, 0, 0], [-88, 0, 0])},
                    {"LeftArm": ([0, 0, -8], [-20, 0, -70]), "RightArm": ([0, 0, 8], [-20, 0, 70]),
                     "LeftLeg": ([0, 0, 0], [-10, 0, -12]), "RightLeg": ([0, 0, 0], [-10, 0, 12])})


def flicker(duration, period):
    """Visible, then invisible, for half a period each (steps made of keys a millisecond apart)."""
    out = []
    t = 0.0
    while t < duration - 1e-6:
        half = t + period / 2
        out += [(t, 1.0), (half - 0.001, 1.0), (half, 0.0), (t + period - 0.001, 0.0)]
        t += period
    out.append((duration, 1.0))
    return [(round(a, 4), b) for a, b in out]


def pulse(duration, period, low=0.3):
    steps = int(round(duration / period)) * 4
    return [(duration * i / steps, round(low + (1 - low) * (0.5 + 0.5 * math.cos(2 * math.pi * i / 4)), 3)) for i in range(steps + 1)]


BLINK_PERIOD_USUAL = 0.2
BLINK_PERIOD_TRANSPARENT = {"Run": 0.3, "Idle": 0.4}
FADE = 0.15  # seconds of cross-fade between the runner's states


def write_json(path, document, compact=False):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(document, separators=(",", ":")) if compact else json.dumps(document, indent=1)
    path.write_text(text + "\n")


def controller():
    states = [
        ("Idle", "anim/Stickman_Idle"), ("Run", "anim/Stickman_Run"),
        ("IdleBlinking", "anim/Stickman_IdleBlinking"), ("RunBlinking", "anim/Stickman_RunBlinking"),
        ("IdleFading", "anim/Stickman_IdleFading"), ("RunFading", "anim/Stickman_RunFading"),
        ("Fall", "anim/Stickman_Fall"), ("Respawn", "anim/Stickman_Respawn"),
        ("Win", "anim/Stickman_Win"), ("Lose", "anim/Stickman_Lose"), ("Death", "anim/Stickman_Death"),
    ]
    parameters = [
        {"name": "Run", "type": "Bool"}, {"name": "Falling", "type": "Trigger"},
        {"name": "Respawn", "type": "Trigger"}, {"name": "Blinking", "type": "Bool"},
        {"name": "BlinkingType", "type": "Int"}, {"name": "Win", "type": "Trigger"},
        {"name": "Lose", "type": "Trigger"}, {"name": "Death", "type": "Trigger"},
        {"name": "Speed", "type": "Float", "default": 1},
    ]

    def t(frm, to, conditions, **extra):
        transition = {"from": frm, "to": to, "conditions": conditions}
        transition.update(extra)
        transition["fadeDuration"] = FADE
        return transition

    trigger = lambda name: [{"parameter": name, "mode": "Trigger"}]  # noqa: E731
    transitions = [
        t("*", "Death", trigger("Death")), t("*", "Win", trigger("Win")), t("*", "Lose", trigger("Lose")),
        t("*", "Fall", trigger("Falling")), t("*", "Respawn", trigger("Respawn")),
    ]
    # Moving or not, blinking (with either look) or not: each of the six states leads to the others.
    looks = {
        "Idle": [{"parameter": "Run", "mode": "False"}, {"parameter": "Blinking", "mode": "False"}],
        "Run": [{"parameter": "Run", "mode": "True"}, {"parameter": "Blinking", "mode": "False"}],
        "IdleBlinking": [{"parameter": "Run", "mode": "False"}, {"parameter": "Blinking", "mode": "True"},
                         {"parameter": "BlinkingType", "mode": "NotEquals", "value": 1}],
        "RunBlinking": [{"parameter": "Run", "mode": "True"}, {"parameter": "Blinking", "mode": "True"},
                        {"parameter": "BlinkingType", "mode": "NotEquals", "value": 1}],
        "IdleFading": [{"parameter": "Run", "mode": "False"}, {"parameter": "Blinking", "mode": "True"},
                       {"parameter": "BlinkingType", "mode": "Equals", "value": 1}],
        "RunFading": [{"parameter": "Run", "mode": "True"}, {"parameter": "Blinking", "mode": "True"},
                      {"parameter": "BlinkingType", "mode": "Equals", "value": 1}],
    }
    for source in list(looks) + ["Respawn"]:
        for target, conditions in looks.items():
            if target == source:
                continue
            extra = {"exitTime": 1} if source == "Respawn" else {}
            transitions.append(t(source, target, conditions, **extra))
    return {
        "parameters": parameters,
        "defaultState": "Idle",
        "states": [dict({"name": n, "clip": c}, **({"speedParameter": "Speed"} if n.startswith("Run") else {}))
                   for n, c in states],
        "transitions": transitions,
    }


def write_animation():
    idle_d, idle = idle_pose()
    run_d, run = run_pose()
    clips = {
        "Idle": clip(idle_d, True, idle),
        "Run": clip(run_d, True, run),
        "IdleBlinking": clip(idle_d, True, idle, blink=flicker(idle_d, BLINK_PERIOD_USUAL)),
        "RunBlinking": clip(run_d, True, run, blink=flicker(run_d, BLINK_PERIOD_USUAL)),
        "IdleFading": clip(idle_d, True, idle, blink=pulse(idle_d, BLINK_PERIOD_TRANSPARENT["Idle"])),
        "RunFading": clip(run_d, True, run, blink=pulse(run_d, BLINK_PERIOD_TRANSPARENT["Run"])),
    }
    for name, pose in (("Fall", fall_pose), ("Respawn", respawn_pose), ("Win", win_pose),
                       ("Lose", lose_pose), ("Death", death_pose)):
        d, curves = pose()
        clips[name] = clip(d, name == "Win", curves)
    for name, document in clips.items():
        write_json(ASSETS / "texts" / "anim" / f"Stickman_{name}.json", document, compact=True)
    write_json(ASSETS / "texts" / "anim" / "Stickman.json", controller())


# --- The viewer scene --------------------------------------------------------------------------

def viewer_scene():
    spacing_x, spacing_z, rise = 1.05, 1.6, 0.55
    objects = [
        {"name": "Camera", "position": [0, 6.4, -9.6], "rotation": {"euler": [17, 0, 0]},
         "components": [{"type": "Camera", "fields": {"FieldOfView": 52, "Sky": True}}]},
        {"name": "Sun", "components": [{"type": "DirectionalLight", "fields": {"Direction": [-0.4, -1.0, 0.6]}}]},
        {"name": "Fog", "components": [{"type": "Fog", "fields": {"Color": [0.82, 0.91, 1.0, 1], "Start": 25, "End": 70}}]},
        part("Ground", [0, -0.08, 6], [mesh("Box", [14, 0.1, 26], [0.55, 0.82, 0.45, 1.0])]),
    ]
    for row, mask in enumerate(MASKS):
        z, y = row * spacing_z, row * rise
        tier = [0.93, 0.93, 0.96, 1.0] if row % 2 == 0 else [0.86, 0.88, 0.94, 1.0]
        objects.append(part(f"Tier_{mask}", [0, y / 2 - 0.05, z],
                            [mesh("Box", [len(COLOURS) * spacing_x + 1.6, y + 0.1, spacing_z], tier)]))
        # The row's name on the riser in front of it (on the ground for the first row).
        label_y = y - rise / 2 - 0.1 if row else 0.05
        objects.append(part(f"Label_{mask}", [0, round(label_y, 3), round(z - spacing_z / 2 - 0.05, 3)],
                            [{"type": "TextMesh", "fields": {"Text": mask.replace("_", " "), "Size": 0.26,
                                                             "Color": [0.15, 0.17, 0.25, 1]}}]))
        for column, (colour, _) in enumerate(COLOURS):
            figure = stickman(colour, mask)
            figure["name"] = f"{colour}_{mask}"
            figure["position"] = [round((column - (len(COLOURS) - 1) / 2) * spacing_x, 3), round(y, 3), round(z, 3)]
            figure["rotation"] = {"euler": [0, 180, 0]}
            objects.append(figure)
    return {"objects": objects}


def main():
    write_json(ASSETS / "templates" / "Stickman.json", {"objects": [stickman()]}, compact=True)
    write_json(ASSETS / "templates" / "PlayerStickman.json", player_runner(), compact=True)
    write_json(ASSETS / "templates" / "BotStickman.json", bot_runner(), compact=True)
    write_animation()
    write_json(ASSETS / "scenes" / "SkinViewer.json", viewer_scene(), compact=True)


if __name__ == "__main__":
    main()
