#!/usr/bin/env python3
"""Writes the two race levels as game data.

A level is a track of floor pieces along a centre line of straight and turning stretches, with
holes to fall into, a fork whose two lanes run round a hole and join again, a gap crossed by two
ferries (moving platforms with gates), obstacles, puddles, hearts, the finish with its trigger and
particle, the start positions, a camera, a sun and fog. The bots' waypoint graph and the placement
of every track object are kept as data here; they are written beside the scene as the level's
layout text, and, with --with-gameplay (the shipped mode), as the race components of the scene
itself, with the race screens (copied from assets/templates/RaceScreens.json), the player's
joystick and the race logic.

Writes (relative to the repository):
  assets/scenes/Level_<n>.json           the level scene
  assets/texts/levels/Level_<n>.json     the level's layout: waypoints and track objects
  assets/texts/anim/Track_<Kind>.json    the animator controllers of the moving track objects
  assets/texts/anim/Track_<Kind>_Move.json their looping clips

The moving parts (hammers, sliding blocks, turning bars, ferries) play their clip at the speed
of the animator's "Speed" parameter, which starts at 0: a part holds its first pose until its race
component sets the speed from its `ObjectConfig`. Each clip starts in a dangerous (moving) phase
and calls OnStopMove and OnStartMove at the moments its motion stops and starts again.

A ferry shuttles across its gap. A gate at the near edge is down only while the ferry waits there,
and a gate at the ferry's front is down only while it waits at the far edge, so a runner walking
at the wrong moment is held back instead of dropping into the gap. Its two waypoints ride on its
deck: bots wait on them while the ferry moves. The boarding one is not a static point (a bot that
reaches it heads for the nearest other waypoint, the ferry's second one).

Waypoints sit on the floor's top (y = 0), where a standing runner's root is.

Usage: tools/levels/make_levels.py [--with-gameplay] [--out ASSETS_DIR]
The game ships the scenes written with --with-gameplay.
"""

import argparse
import json
import math
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2]
ASSETS = ROOT / "assets"

FLOOR_COLOURS = ["#7ec8f0", "#a7e07a", "#ffd166", "#f7a1c4", "#b5a8ff"]
EDGE = "#ffffff"
FLOOR_DEPTH = 1.0
PAD_SINK = 0.01  # a bend's pad lies this much lower than the stretches it joins, so they do not flicker
SLIDE = 2.7  # how far a sliding block moves from the middle of the track to either side

# Ids of the track-object records in the built-in configuration ("Objects").
CONFIG_IDS = {"Hammer": "Axe", "Slider": "SlidingWall", "Bar": "Hammer", "Ferry": "MovingPlatform",
              "Puddle": "Puddle", "Heart": "Heart"}


def r(v, digits=3):
    return round(v + 0.0, digits)


def vec(values):
    return [r(v) for v in values]


def mesh(shape, size, colour, corner=None, lit=True, shadow=False):
    fields = {"Shape": shape, "Size": vec(size), "Color": colour}
    if corner is not None:
        fields["CornerRadius"] = corner
    if not lit:
        fields["Lit"] = False
    if shadow:
        fields["CastsShadow"] = True
    return {"type": "MeshRenderer", "fields": fields}


def box_collider(size, centre=None, trigger=False):
    fields = {"Size": vec(size)}
    if centre is not None:
        fields["Center"] = vec(centre)
    if trigger:
        fields["IsTrigger"] = True
    return {"type": "BoxCollider", "fields": fields}


def kinematic():
    return {"type": "RigidBody", "fields": {"IsKinematic": True, "UseGravity": False}}


def node(name, position=(0, 0, 0), yaw=None, components=None, children=None, oid=None, active=None, rotation=None):
    out = {}
    if oid:
        out["id"] = oid
    out["name"] = name
    if active is not None:
        out["active"] = active
    out["position"] = vec(position)
    if rotation is not None:
        out["rotation"] = {"euler": vec(rotation)}
    elif yaw:
        out["rotation"] = {"euler": [0, r(yaw), 0]}
    if components:
        out["components"] = components
    if children:
        out["children"] = children
    return out


def particle(**fields):
    return {"type": "ParticleEffect", "fields": fields}


# --- The centre line ---------------------------------------------------------------------------

def forward(yaw):
    a = math.radians(yaw)
    return (math.sin(a), math.cos(a))


def side(yaw):
    """The local +x axis of an object turned by `yaw` about the vertical."""
    a = math.radians(yaw)
    return (math.cos(a), -math.sin(a))


class Frame:
    """A place on the track: a point of the centre line and the heading there."""

    def __init__(self, x, z, yaw):
        self.x, self.z, self.yaw = x, z, yaw

    def at(self, along, across=0.0, y=0.0):
        f, s = forward(self.yaw), side(self.yaw)
        return [self.x + f[0] * along + s[0] * across, y, self.z + f[1] * along + s[1] * across]


class Level:
    """Builds one level: floor, objects, waypoints; then writes the scene and the layout."""

    def __init__(self, name, width):
        self.name = name
        self.width = width
        self.frame = Frame(0.0, 0.0, 0.0)
        self.floor = []
        self.objects = []      # root objects of the scene besides the fixed ones
        self.waypoints = []    # {"id", "name", "position", "next": [ids], "platform": id, "static": bool}
        self.layout = []       # track objects as data: {"kind", "path", "configId", ...}
        self.rows = []         # the last row of waypoint ids
        self.counts = {}
        self.starts = None
        self.finish = None
        self.ferry_clips = []  # (name, clip document)

    # -- naming

    def unique(self, prefix):
        self.counts[prefix] = self.counts.get(prefix, 0) + 1
        return f"{prefix}{self.counts[prefix]}"

    # -- floor

    def piece(self, frame, along, length, across, width, colour=None, sunk=0.0):
        """A floor box `length` long from `along` on, centred `across` from the centre line, its
        top `sunk` below the floor's."""
        name = self.unique("Floor")
        centre = frame.at(along + length / 2, across, -FLOOR_DEPTH / 2 - sunk)
        colour = colour or FLOOR_COLOURS[len(self.floor) % len(FLOOR_COLOURS)]
        size = [width, FLOOR_DEPTH, length]
        self.floor.append(node(name, centre, frame.yaw,
                               [box_collider(size), mesh("RoundedBox", size, colour, corner=0.25)]))

    def straight(self, length, lanes=None):
        """A stretch ahead; `lanes` lists (across, width) strips of floor, the whole width by default."""
        here = Frame(self.frame.x, self.frame.z, self.frame.yaw)
        for across, width in lanes or [(0.0, self.width)]:
            self.piece(here, 0.0, length, across, width)
        end = here.at(length)
        self.frame = Frame(end[0], end[2], here.yaw)
        return here

    def turn(self, degrees):
        """A bend: a pad the track's width across, turned half way, then the new heading."""
        w = self.width
        mid = Frame(self.frame.x, self.frame.z, self.frame.yaw + degrees / 2)
        self.piece(mid, -w / 2, w, 0.0, w, sunk=PAD_SINK)
        self.frame = Frame(self.frame.x, self.frame.z, self.frame.yaw + degrees)

    # -- waypoints

    def point(self, position, name=None, platform=None, static=True, deck=None):
        """A waypoint; one on a ferry names the ferry (`platform`) and its deck object (`deck`)."""
        wid = f"wp_{len(self.waypoints):02d}"
        entry = {"id": wid, "name": name or f"Waypoint_{len(self.waypoints):02d}", "position": vec(position),
                 "next": [], "platform": platform, "static": static, "parent": deck}
        self.waypoints.append(entry)
        return wid

    def find(self, wid):
        return next(p for p in self.waypoints if p["id"] == wid)

    def row(self, frame, along, across_list, keep_lanes=False):
        """Waypoints across the track at `along`; every point of the last row leads to each of them,
        or with `keep_lanes` (and rows of one size) each to the one in its own lane."""
        ids = [self.point(frame.at(along, a)) for a in across_list]
        if keep_lanes and len(ids) == len(self.rows):
            for source, target in zip(self.rows, ids):
                self.link([source], [target])
        else:
            self.link(self.rows, ids)
        self.rows = ids
        return ids

    def link(self, sources, targets):
        for s in sources:
            for t in targets:
                if t not in self.find(s)["next"]:
                    self.find(s)["next"].append(t)

    # -- track objects

    def hammer(self, frame, along):
        """A hammer swinging across the track from a gantry above it."""
        name = self.unique("Hammer")
        rid, head = name.lower(), name.lower() + "_head"
        w = self.width
        post = [0.5, 6.5, 0.5]
        children = [
            node("PostLeft", [-w / 2 - 0.6, 2.25, 0], components=[box_collider(post), mesh("RoundedBox", post, "#6c5ce7", corner=0.15)]),
            node("PostRight", [w / 2 + 0.6, 2.25, 0], components=[box_collider(post), mesh("RoundedBox", post, "#6c5ce7", corner=0.15)]),
            node("Beam", [0, 5.5, 0], components=[mesh("RoundedBox", [w + 1.8, 0.5, 0.6], "#a29bfe", corner=0.15)]),
            node("Pivot", [0, 5.0, 0], rotation=[0, 0, -70], children=[
                node("Handle", [0, -2.0, 0], components=[mesh("Cylinder", [0.22, 4.0, 0.22], "#8d6e63")]),
                node("Head", [0, -4.2, 0], oid=head, components=[
                    kinematic(), box_collider([1.8, 1.2, 1.2], trigger=True),
                    mesh("RoundedBox", [1.8, 1.2, 1.2], "#ff5a5a", corner=0.3)]),
            ]),
        ]
        self.moving_part(name, rid, "Hammer", frame.at(along), frame.yaw, children, [head])

    def slider(self, frame, along):
        """A block sliding from one side of the track to the other."""
        name = self.unique("Slider")
        rid, block = name.lower(), name.lower() + "_block"
        size = [2.2, 1.6, 1.0]
        children = [node("Block", [-SLIDE, 0.8, 0], oid=block, components=[
            kinematic(), box_collider(size, trigger=True), mesh("RoundedBox", size, "#ff8c42", corner=0.3)])]
        self.moving_part(name, rid, "Slider", frame.at(along), frame.yaw, children, [block])

    def bar(self, frame, along):
        """A bar turning about a post in the middle of the track, resting along the track."""
        name = self.unique("Bar")
        rid, arm = name.lower(), name.lower() + "_arm"
        length = self.width - 0.6
        post = [0.7, 1.4, 0.7]
        children = [
            node("Post", [0, 0.7, 0], components=[box_collider(post), mesh("Cylinder", post, "#6c5ce7")]),
            node("Arm", [0, 0.75, 0], oid=arm, components=[
                kinematic(), box_collider([0.45, 0.45, length], trigger=True),
                mesh("RoundedBox", [0.45, 0.45, length], "#ff4f8b", corner=0.2)]),
        ]
        self.moving_part(name, rid, "Bar", frame.at(along), frame.yaw, children, [arm])

    def moving_part(self, name, rid, kind, position, yaw, children, hitboxes):
        self.objects.append(node(name, position, yaw, components=[
            {"type": "Animator", "fields": {"Controller": f"anim/Track_{kind}"}}], children=children, oid=rid))
        self.layout.append({"kind": "Obstacle", "part": kind, "id": rid, "path": name,
                            "configId": CONFIG_IDS[kind], "colliders": hitboxes,
                            "colliderPaths": [path_of(children, h, name) for h in hitboxes]})

    def puddle(self, frame, along, across=0.0):
        name = self.unique("Puddle")
        pid = name.lower()
        self.objects.append(node(name, frame.at(along, across), frame.yaw, oid=pid, components=[
            box_collider([2.6, 1.0, 2.6], centre=[0, 0.5, 0], trigger=True),
            mesh("Cylinder", [3.0, 0.04, 3.0], "#4fc3f7"),
        ], children=[node("Shine", [0.4, 0.03, 0.3], components=[mesh("Cylinder", [1.0, 0.02, 0.7], "#b3e5fc", lit=False)])]))
        self.layout.append({"kind": "Puddle", "id": pid, "path": name, "configId": CONFIG_IDS["Puddle"],
                            "colliders": [pid], "colliderPaths": [name]})

    def heart(self, frame, along, across=0.0):
        name = self.unique("Heart")
        hid = name.lower()
        red = "#ff3b5c"
        model = [
            node("LeftLobe", [-0.17, 0.12, 0], components=[mesh("Sphere", [0.44, 0.44, 0.3], red)]),
            node("RightLobe", [0.17, 0.12, 0], components=[mesh("Sphere", [0.44, 0.44, 0.3], red)]),
            node("Tip", [0, -0.14, 0], rotation=[180, 0, 0], components=[mesh("Cone", [0.62, 0.5, 0.3], red)]),
        ]
        pink = [1.0, 0.5, 0.65, 0.8]
        self.objects.append(node(name, frame.at(along, across), frame.yaw, oid=hid, children=[
            node("Pickup", [0, 1.1, 0], oid=hid + "_pickup", components=[
                {"type": "SphereCollider", "fields": {"Radius": 0.7, "IsTrigger": True}},
                {"type": "Animator", "fields": {"Controller": "anim/Track_Heart"}}],
                children=[node("Model", children=model)]),
            node("Aura", [0, 1.1, 0], oid=hid + "_aura", components=[particle(
                Looping=True, PlayOnAwake=True, EmissionRate=8, Lifetime=1.2, StartSpeed=0.35, StartSize=0.16,
                EndSize=0.02, StartColor=pink, EndColor=[1.0, 0.8, 0.9, 0.0], MaxParticles=40)]),
            node("Take", [0, 1.1, 0], oid=hid + "_take", active=False, components=[particle(
                Duration=0.25, PlayOnAwake=True, EmissionRate=160, Lifetime=0.7, StartSpeed=2.5, StartSize=0.2,
                EndSize=0.04, StartColor=[1.0, 0.25, 0.4, 1.0], EndColor=[1.0, 0.9, 0.3, 0.0], MaxParticles=60)]),
        ]))
        self.layout.append({"kind": "Heart", "id": hid, "path": name, "configId": CONFIG_IDS["Heart"],
                            "colliders": [hid + "_pickup"], "colliderPaths": [name + "/Pickup"],
                            "aura": hid + "_aura", "take": hid + "_take"})

    def fork(self, hole, approach, length, stations):
        """Two lanes round a hole of `hole` metres: an approach of `approach` metres whose row
        splits to both lanes, then the lanes for `length` metres with waypoints at `stations`,
        each lane's points linked in turn; the lanes' last points become the open row. Returns the
        lanes' stretch and the lanes' offsets from the centre line."""
        lane = (self.width - hole) / 2
        left, right = -(hole + lane) / 2, (hole + lane) / 2
        self.row(self.straight(approach), approach / 2, [left, right])
        lanes = self.straight(length, lanes=[(left, lane), (right, lane)])
        lefts = [self.point(lanes.at(a, left)) for a in stations]
        rights = [self.point(lanes.at(a, right)) for a in stations]
        self.link([self.rows[0]], [lefts[0]])
        self.link([self.rows[1]], [rights[0]])
        for lane_points in (lefts, rights):
            for a, b in zip(lane_points, lane_points[1:]):
                self.link([a], [b])
        self.rows = [lefts[-1], rights[-1]]
        return lanes, left, right

    def ferry_gap(self, length, lanes):
        """A gap in the track crossed by one ferry per lane (`lanes`: their offsets from the centre
        line); the ferries sail half a cycle apart."""
        here = Frame(self.frame.x, self.frame.z, self.frame.yaw)
        lane_width = self.width / len(lanes) - 0.6
        deck_length = 4.0
        near = deck_length / 2 + 0.05
        far = length - deck_length / 2 - 0.05
        entries = list(self.rows)
        ferry_points = []
        for index, across in enumerate(lanes):
            name = self.unique("Ferry")
            fid = name.lower()
            deck = fid + "_deck"
            clip = f"Track_{self.name}_{name}"
            shift = FERRY_SHIFTS[index % len(FERRY_SHIFTS)]
            z, front_y, edge_y = ferry_state(-shift, near, far)
            deck_size = [lane_width, 0.5, deck_length]
            gate = [lane_width, GATE_HEIGHT, 0.3]
            board_point = self.point(here.at(z - 1.0, across), name="Board", platform=fid, static=False,
                                     deck=deck)
            ride_point = self.point(here.at(z + 1.2, across), name="Ride", platform=fid, deck=deck)
            ferry_points.append((board_point, ride_point))
            self.objects.append(node(name, here.at(0, across), here.yaw, oid=fid, components=[
                {"type": "Animator", "fields": {"Controller": f"anim/{clip}"}}], children=[
                node("Deck", [0, -0.25, z], oid=deck, components=[
                    kinematic(), box_collider(deck_size), mesh("RoundedBox", deck_size, "#ffb347", corner=0.15)]),
                node("FrontGate", [0, front_y, z + deck_length / 2 - 0.15], components=[
                    kinematic(), box_collider(gate), mesh("RoundedBox", gate, "#ff6f91", corner=0.12)]),
                node("EdgeGate", [0, edge_y, -0.2], components=[
                    kinematic(), box_collider(gate), mesh("RoundedBox", gate, "#ff6f91", corner=0.12)]),
            ]))
            self.ferry_clips.append((clip, ferry_clip(near, deck_length, far, shift)))
            self.layout.append({"kind": "MovingPlatform", "id": fid, "path": name, "configId": CONFIG_IDS["Ferry"],
                                "colliders": [deck], "colliderPaths": [name + "/Deck"]})
        # Each lane's last point before the gap boards its own ferry; its ride point leads off it.
        end = here.at(length)
        self.frame = Frame(end[0], end[2], here.yaw)
        landing = Frame(end[0], end[2], here.yaw)
        arrivals = []
        for index, ((board_point, ride_point), across) in enumerate(zip(ferry_points, lanes)):
            approach = self.point(here.at(-2.5, across))
            # A row of as many points as there are lanes keeps to its lanes.
            self.link([entries[index]] if len(entries) == len(lanes) else entries, [approach])
            self.find(approach)["next"].append(board_point)
            self.find(board_point)["next"].append(ride_point)  # what the nearest point turns out to be
            arrival = self.point(landing.at(1.5, across))
            self.find(ride_point)["next"].append(arrival)
            arrivals.append(arrival)
        self.rows = arrivals

    def finish_line(self, frame, along):
        w = self.width
        post = [0.6, 4.2, 0.6]
        self.objects.append(node("Finish", frame.at(along), frame.yaw, oid="finish", components=[
            box_collider([w, 3.0, 1.0], centre=[0, 1.5, 0], trigger=True)], children=[
            node("PostLeft", [-w / 2 - 0.5, 2.1, 0], components=[box_collider(post), mesh("RoundedBox", post, "#ffffff", corner=0.2)]),
            node("PostRight", [w / 2 + 0.5, 2.1, 0], components=[box_collider(post), mesh("RoundedBox", post, "#ffffff", corner=0.2)]),
            node("Banner", [0, 4.0, 0], components=[mesh("RoundedBox", [w + 1.6, 0.9, 0.3], "#ff4f8b", corner=0.2)]),
            node("Label", [0, 4.0, -0.2], rotation=[0, 180, 0], components=[
                {"type": "TextMesh", "fields": {"Text": "FINISH", "Size": 0.6, "Color": [1, 1, 1, 1]}}]),
            node("Line", [0, 0.02, 0], components=[mesh("Box", [w, 0.02, 1.0], "#ffffff", lit=False)]),
            node("FinishParticle", [0, 2.0, 0], oid="finish_particle", components=[particle(
                Duration=0.4, EmissionRate=220, Lifetime=1.4, StartSpeed=4.0, StartSize=0.22, EndSize=0.06,
                StartColor=[1.0, 0.85, 0.2, 1.0], EndColor=[1.0, 0.3, 0.6, 0.0], MaxParticles=200)]),
        ]))
        self.finish = "finish"

    def start_area(self, frame, along, spacing):
        """The player in the middle, two bots on each side, a step behind."""
        starts = [("PlayerStart", "playerStart", 0.0, 0.0)]
        for i, (across, back) in enumerate([(-2, 1), (-1, 1.5), (1, 1.5), (2, 1)]):
            starts.append((f"BotStart{i + 1}", f"botStart{i + 1}", across * spacing, -back))
        children = [node(n, [a, 0, b], oid=i) for n, i, a, b in starts]
        position = frame.at(along)
        self.objects.append(node("StartPositions", position, frame.yaw, oid="startPositions", children=children))
        self.starts = [{"id": i, "path": f"StartPositions/{n}", "position": vec(frame.at(along + b, a))}
                       for n, i, a, b in starts]

    # -- output

    def scene(self, with_gameplay):
        fixed = [
            node("Camera", self.camera_position(), oid="camera", rotation=[24, 0, 0], components=[
                {"type": "Camera", "fields": {"FieldOfView": 55, "Far": 260, "Sky": True,
                                              "SkyTop": [0.36, 0.62, 0.98, 1], "SkyBottom": [0.86, 0.94, 1.0, 1]}}],
                children=[
                    # Played in front of the lens when the player is hit.
                    node("HeartParticle", [0, -0.6, 3.0], oid="camera_heart", components=[particle(
                        Duration=0.3, EmissionRate=90, Lifetime=0.8, StartSpeed=1.6, StartSize=0.14, EndSize=0.03,
                        StartColor=[1.0, 0.2, 0.35, 1.0], EndColor=[1.0, 0.6, 0.7, 0.0], MaxParticles=40)])]),
            node("Sun", components=[{"type": "DirectionalLight", "fields": {"Direction": [-0.35, -1.0, 0.45]}}]),
            node("Fog", components=[{"type": "Fog", "fields": {"Color": [0.86, 0.93, 1.0, 1], "Start": 45, "End": 170}}]),
            node("Track", oid="track", children=self.floor),
        ]
        waypoints = [p for p in self.waypoints if not p["parent"]]
        objects = fixed + self.objects + [node("Waypoints", oid="waypoints", children=[
            node(p["name"], p["position"], oid=p["id"]) for p in waypoints])]
        # Points that ride a ferry are children of its deck, at their place on it.
        for p in self.waypoints:
            if p["parent"]:
                deck = find_node(objects, p["parent"])
                local = to_local(objects, p["parent"], p["position"])
                deck.setdefault("children", []).append(node(p["name"], local, oid=p["id"]))
        if with_gameplay:
            add_gameplay(self, objects)
        ids = []
        walk_ids(objects, ids)
        duplicates = sorted({i for i in ids if ids.count(i) > 1})
        if duplicates:
            raise SystemExit(f"{self.name}: ids used twice: {', '.join(duplicates)}")
        return {"objects": objects}

    def camera_position(self):
        start = self.starts[0]["position"]
        return [start[0], 7.0, start[2] - 11.0]

    def layout_document(self, objects):
        paths = {}
        walk(objects, "", paths)
        return {
            "starts": [{"path": s["path"], "position": s["position"]} for s in self.starts],
            "finish": paths[self.finish],
            "waypoints": [{"path": paths[p["id"]], "position": p["position"],
                           "connections": [paths[n] for n in p["next"]],
                           "platform": paths[p["platform"]] if p["platform"] else None,
                           "static": p["static"]} for p in self.waypoints],
            "objects": [dict({"kind": o["kind"], "path": o["path"], "configId": o["configId"],
                              "colliders": o["colliderPaths"]}, **({"part": o["part"]} if "part" in o else {}))
                        for o in self.layout],
        }


def walk(nodes, prefix, paths):
    for n in nodes:
        path = f"{prefix}{n['name']}"
        if "id" in n:
            paths[n["id"]] = path
        walk(n.get("children", []), path + "/", paths)


def walk_ids(nodes, out):
    """Every object and component id of a scene, in file order."""
    for n in nodes:
        if "id" in n:
            out.append(n["id"])
        out.extend(c["id"] for c in n.get("components", []) if "id" in c)
        walk_ids(n.get("children", []), out)


def path_of(children, oid, root):
    paths = {}
    walk(children, root + "/", paths)
    return paths[oid]


def find_node(nodes, oid):
    for n in nodes:
        if n.get("id") == oid:
            return n
        found = find_node(n.get("children", []), oid)
        if found:
            return found
    return None


def chain_to(nodes, oid, trail=()):
    for n in nodes:
        here = trail + (n,)
        if n.get("id") == oid:
            return here
        found = chain_to(n.get("children", []), oid, here)
        if found:
            return found
    return None


def to_local(objects, oid, world):
    """`world` in the frame of object `oid` (objects turn only about the vertical, scale 1)."""
    x, y, z = world
    chain = chain_to(objects, oid)
    for n in chain:
        px, py, pz = n["position"]
        yaw = n.get("rotation", {}).get("euler", [0, 0, 0])[1]
        dx, dy, dz = x - px, y - py, z - pz
        a = math.radians(yaw)
        # Undo a turn by `yaw` about the vertical.
        x, y, z = dx * math.cos(a) - dz * math.sin(a), dy, dx * math.sin(a) + dz * math.cos(a)
    return [x, y, z]


# --- Race components (behind --with-gameplay) ---------------------------------------------------

def add_gameplay(level, objects):
    def helper(oid):
        target = find_node(objects, oid)
        target.setdefault("components", []).append({"type": "ColliderHelper", "fields": {"_owner": oid}})

    for o in level.layout:
        root = find_node(objects, o["id"])
        for collider in o["colliders"]:
            helper(collider)
        kind = o["kind"]
        if kind == "Obstacle":
            fields = {"_configId": o["configId"], "_animator": o["id"], "_colliderHelpers": o["colliders"]}
        elif kind == "Puddle":
            fields = {"_configId": o["configId"], "_colliderHelpers": o["colliders"][0]}
        elif kind == "Heart":
            fields = {"_configId": o["configId"], "_auraParticle": o["aura"], "_takeParticle": o["take"],
                      "_colliderHelper": o["colliders"][0]}
        else:
            fields = {"_configId": o["configId"], "_animator": o["id"], "_colliderHelper": o["colliders"][0]}
        root.setdefault("components", []).append({"type": kind, "fields": fields})
    helper("finish")
    find_node(objects, "finish")["components"].append(
        {"type": "Finish", "fields": {"_colliderHelper": "finish", "_finishParticle": "finish_particle"}})
    for p in level.waypoints:
        find_node(objects, p["id"]).setdefault("components", []).append({"type": "BotMovePoint", "fields": {
            "_connectedPoints": p["next"], "_movingPlatform": p["platform"], "_isStaticPoint": p["static"]}})
    camera = find_node(objects, "camera")
    start = level.starts[0]["position"]
    offset = [a - b for a, b in zip(camera["position"], start)]
    camera["components"] += [
        {"type": "PositionConstraint", "fields": {"Offset": vec(offset), "Sources": []}},
        {"type": "CameraController", "fields": {"_uiCamera": "camera", "_sceneCamera": "camera",
                                                "_positionConstraint": "camera", "_heartParticle": "camera_heart"}},
    ]
    objects.append(race_screens())
    objects.append(joystick())
    objects.append(node("GameSceneLogic", components=[{"type": "GameSceneLogic", "fields": {
        "_playerStartPosition": "playerStart",
        "_botStartPositions": [s["id"] for s in level.starts[1:]],
        "_botMovePoints": [p["id"] for p in level.waypoints]}}]))


def race_screens():
    """The race screens (in-race, win, lose), as their template lays them out."""
    document = json.loads((ROOT / "assets" / "templates" / "RaceScreens.json").read_text())
    return document["objects"][0]


def stretched(**fields):
    return {"type": "RectTransform", "fields": dict({"AnchorMin": [0, 0], "AnchorMax": [1, 1], "Pivot": [0.5, 0.5],
                                                     "AnchoredPosition": [0, 0], "SizeDelta": [0, 0]}, **fields)}


def centred(size):
    return {"type": "RectTransform", "fields": {"AnchorMin": [0.5, 0.5], "AnchorMax": [0.5, 0.5], "Pivot": [0.5, 0.5],
                                                "AnchoredPosition": [0, 0], "SizeDelta": size}}


def joystick():
    """The player's floating joystick: anywhere on the screen below the race screens."""
    handle = {"id": "joystickHandle", "name": "Handle", "components": [
        centred([120, 120]), {"type": "Image", "fields": {"Color": "#ffffffd9"}}]}
    background = {"id": "joystickBackground", "name": "Background", "active": False, "components": [
        centred([300, 300]), {"type": "Image", "fields": {"Color": "#1b2a4a59"}}], "children": [handle]}
    zone = {"id": "joystickZone", "name": "Zone", "components": [
        stretched(),
        {"type": "Image", "fields": {"Color": "#00000000", "RaycastTarget": True}},
        {"type": "FloatingJoystick", "fields": {"Background": "joystickBackground", "Handle": "joystickHandle",
                                                "Radius": 150, "DeadZone": 0.1}},
        {"type": "UserInputController", "fields": {"_joystick": "joystickZone"}},
    ], "children": [background]}
    return {"id": "joystick", "name": "Joystick", "components": [
        {"type": "Canvas", "fields": {"ReferenceResolution": [1080, 1920], "ScaleMode": "ScaleWithScreenSize",
                                      "MatchWidthOrHeight": 0.5, "SortOrder": 5}},
        {"type": "RectTransform"}], "children": [zone]}


# --- Animations ----------------------------------------------------------------------------------

def eased(t0, t1, v0, v1, steps=6):
    """Keys from v0 at t0 to v1 at t1, easing in and out."""
    out = []
    for i in range(steps + 1):
        u = i / steps
        k = 0.5 - 0.5 * math.cos(math.pi * u)
        out.append((t0 + (t1 - t0) * u, [a + (b - a) * k for a, b in zip(v0, v1)]))
    return out


def keys(samples, euler=False):
    out, last = [], None
    for t, v in samples:
        t = r(t, 4)
        if last is not None and t <= last:
            continue
        value = {"euler": vec(v)} if euler else vec(v)
        out.append({"time": t, "value": value})
        last = t
    return out


def moving_clip(duration, curves, events):
    return {"duration": duration, "loop": True, "curves": curves,
            "events": [{"time": r(t, 4), "method": m} for t, m in events]}


def controller(clip):
    return {"parameters": [{"name": "Speed", "type": "Float", "default": 0}], "defaultState": "Move",
            "states": [{"name": "Move", "clip": f"anim/{clip}", "speedParameter": "Speed"}], "transitions": []}


# How long each obstacle kind rests (harmless) at either end of its motion, in seconds of its clip.
# A runner that walks through an obstacle at a random moment is hit about as often as the part
# moves: a little more than half the time.
OBSTACLE_REST = {"Hammer": 1.05, "Slider": 1.35, "Bar": 1.75}


def back_and_forth(move, rest, start, end, steps):
    """Keys going from `start` to `end` in `move` seconds (with `steps` eased or sampled keys),
    resting `rest` seconds, coming back and resting again; the clip's events and length."""
    there = steps(0.0, move, start, end)
    back = steps(move + rest, 2 * move + rest, end, start)
    samples = there + [(move + rest, end)] + back + [(2 * (move + rest), start)]
    events = [(move, "OnStopMove"), (move + rest, "OnStartMove"), (2 * move + rest, "OnStopMove"),
              (2 * (move + rest) - 0.02, "OnStartMove")]
    return samples, events, 2 * (move + rest)


def turned(t0, t1, v0, v1):
    """A steady turn about the vertical axis, a key every 45 degrees."""
    count = max(1, round(abs(v1[1] - v0[1]) / 45))
    return [(t0 + (t1 - t0) * i / count, [0, v0[1] + (v1[1] - v0[1]) * i / count, 0]) for i in range(count + 1)]


def obstacle_animations():
    """Clip and controller of each obstacle kind: moving first, OnStopMove at each rest."""
    swing, slide = 70, SLIDE
    hammer, hammer_events, hammer_length = back_and_forth(1.2, OBSTACLE_REST["Hammer"], [0, 0, -swing], [0, 0, swing], eased)
    slider, slider_events, slider_length = back_and_forth(1.5, OBSTACLE_REST["Slider"], [-slide, 0.8, 0], [slide, 0.8, 0], eased)
    # The bar turns on in the same direction: half a turn, a rest, the other half.
    spin, bar_events, bar_length = back_and_forth(2.0, OBSTACLE_REST["Bar"], [0, 0, 0], [0, 180, 0], turned)
    spin = spin[:len(spin) // 2] + [(t, [0, 360 - v[1], 0]) for t, v in spin[len(spin) // 2:]]
    return {
        "Hammer": moving_clip(hammer_length, [{"path": "Pivot", "property": "LocalRotation",
                                               "keys": keys(hammer, euler=True)}], hammer_events),
        "Slider": moving_clip(slider_length, [{"path": "Block", "property": "LocalPosition", "keys": keys(slider)}],
                              slider_events),
        "Bar": moving_clip(bar_length, [{"path": "Arm", "property": "LocalRotation", "keys": keys(spin, euler=True)}],
                           bar_events),
    }


FERRY_WAIT_NEAR, FERRY_TRAVEL, FERRY_WAIT_FAR = 2.2, 2.2, 1.6
FERRY_CYCLE = 2 * FERRY_TRAVEL + FERRY_WAIT_NEAR + FERRY_WAIT_FAR
GATE_HEIGHT = 0.95
# A gate stands on the floor, or sinks into it (into the deck, for the front gate) out of the way.
GATE_UP, GATE_DOWN, GATE_TIME = GATE_HEIGHT / 2, -GATE_HEIGHT / 2 - 0.03, 0.25


def ease(u):
    u = min(1.0, max(0.0, u))
    return 0.5 - 0.5 * math.cos(math.pi * u)


def ferry_state(t, near, far):
    """Deck z, front gate y and edge gate y at time `t` of the unshifted cycle.

    The cycle: cross (0 to T), wait at the far edge, come back, wait at the near edge."""
    T, F = FERRY_TRAVEL, FERRY_WAIT_FAR
    t %= FERRY_CYCLE
    if t < T:
        z = near + (far - near) * ease(t / T)
    elif t < T + F:
        z = far
    elif t < 2 * T + F:
        z = far + (near - far) * ease((t - T - F) / T)
    else:
        z = near
    lower = lambda a, b: GATE_UP + (GATE_DOWN - GATE_UP) * ease(a / GATE_TIME) * (1 - ease(b / GATE_TIME))  # noqa: E731
    # The front gate drops once the deck is at the far edge and is back up as it leaves.
    if T <= t < T + F:
        front = lower(t - T, t - (T + F - GATE_TIME))
    else:
        front = GATE_UP
    # The edge gate drops once the deck is at the near edge and is back up as it leaves.
    arrive = 2 * T + F
    edge = lower(t - arrive, t - (FERRY_CYCLE - GATE_TIME)) if t >= arrive else GATE_UP
    return z, front, edge


# Two ferries side by side sail half a cycle apart; each starts in a wait.
FERRY_SHIFTS = [0.6, 0.6 + FERRY_CYCLE / 2]

FERRY_EVENTS = [(0.0, "OnStartMove"), (FERRY_TRAVEL, "OnStopMove"), (FERRY_TRAVEL + FERRY_WAIT_FAR, "OnStartMove"),
                (2 * FERRY_TRAVEL + FERRY_WAIT_FAR, "OnStopMove")]


def ferry_clip(near, deck_length, far, shift):
    """One ferry's clip, `shift` seconds into its cycle later than the plain one.

    A shift must leave the clip's start inside a wait, so the ferry starts as a platform starts:
    not moving. The gates follow the deck."""
    d = FERRY_CYCLE
    front_z = deck_length / 2 - 0.15
    corners = [t for t, _ in FERRY_EVENTS] + [FERRY_TRAVEL + GATE_TIME, FERRY_TRAVEL + FERRY_WAIT_FAR - GATE_TIME,
                                              2 * FERRY_TRAVEL + FERRY_WAIT_FAR + GATE_TIME, d - GATE_TIME]
    times = {round(i * 0.1, 4) for i in range(int(d * 10) + 1)} | {round((c + shift) % d, 4) for c in corners} | {d}
    deck, front, edge = [], [], []
    for t in sorted(times):
        z, fy, ey = ferry_state(t - shift, near, far)
        deck.append((t, [0, -0.25, z]))
        front.append((t, [0, fy, z + front_z]))
        edge.append((t, [0, ey, -0.2]))
    events = sorted(((t + shift) % d, m) for t, m in FERRY_EVENTS)
    assert all(0 < t < d for t, _ in events), "no report at the clip's ends"
    return {"duration": d, "loop": True, "curves": [
        {"path": "Deck", "property": "LocalPosition", "keys": keys(deck)},
        {"path": "FrontGate", "property": "LocalPosition", "keys": keys(front)},
        {"path": "EdgeGate", "property": "LocalPosition", "keys": keys(edge)},
    ], "events": [{"time": r(t, 4), "method": m} for t, m in events]}


def heart_animation():
    spin = [(i * 0.75, [0, i * 90, 0]) for i in range(5)]
    bob = eased(0, 1.5, [0, -0.08, 0], [0, 0.08, 0]) + eased(1.5, 3.0, [0, 0.08, 0], [0, -0.08, 0])[1:]
    clip = {"duration": 3.0, "loop": True, "curves": [
        {"path": "Model", "property": "LocalRotation", "keys": keys(spin, euler=True)},
        {"path": "Model", "property": "LocalPosition", "keys": keys(bob)}]}
    controller_doc = {"parameters": [], "defaultState": "Spin",
                      "states": [{"name": "Spin", "clip": "anim/Track_Heart_Spin"}], "transitions": []}
    return controller_doc, clip


# --- The two levels -----------------------------------------------------------------------------

def level_one():
    """Wide and forgiving: gentle bends, one fork, a hole beside the track, one ferry gap."""
    L = Level("Level_one", 10.0)
    start = L.straight(16)
    L.start_area(start, 4, 1.8)
    L.row(start, 9, [-2.5, 0, 2.5])
    L.hammer(start, 13)
    L.turn(30)
    s = L.straight(18)
    L.row(s, 3, [-2, 2])
    L.puddle(s, 7, -2)
    L.row(s, 10, [-2, 2])
    L.heart(s, 10, 2)
    L.row(s, 16, [0])
    L.turn(-30)
    # The fork: two lanes round a hole, a sliding block on one and a turning bar before the join.
    fork, left, right = L.fork(3.0, 4, 14, (1.5, 7, 12.5))
    L.puddle(fork, 10, right)
    j = L.straight(6)
    L.row(j, 3, [0])
    b = L.straight(10)
    L.row(b, 1.5, [-2.5, 2.5])
    L.bar(b, 5)
    L.ferry_gap(9.0, [-2.5, 2.5])
    s = L.straight(10)
    L.heart(s, 5, 0)
    L.row(s, 5, [0])
    L.turn(-25)
    s = L.straight(14)
    L.slider(s, 6)
    L.row(s, 3, [-2, 2])
    L.row(s, 10, [-2, 2])
    L.heart(s, 10, -2)
    L.turn(25)
    s = L.straight(16)
    L.row(s, 2, [0])
    L.hammer(s, 5)
    L.row(s, 8, [0])
    L.finish_line(s, 11)
    L.row(s, 14, [0])
    return L


def level_two():
    """Narrower and longer: sharper bends, holes at the edges, more obstacles, a fork and a ferry gap."""
    L = Level("Level_two", 8.0)
    w = L.width
    start = L.straight(14)
    L.start_area(start, 4, 1.5)
    L.row(start, 9, [-2, 0, 2])
    L.turn(-40)
    # A bite out of the right-hand edge: the floor narrows to the left half for a while.
    s = L.straight(4)
    L.row(s, 2, [0])
    narrow = L.straight(10, lanes=[(-w / 4 + 0.5, w / 2 + 1)])
    L.row(narrow, 3, [-w / 4 + 0.5])
    L.puddle(narrow, 6, -w / 4 + 0.5)
    L.row(narrow, 8, [-w / 4 + 0.5])
    s = L.straight(6)
    L.row(s, 3, [0])
    L.hammer(s, 3)
    L.turn(40)
    s = L.straight(10)
    L.row(s, 1.5, [-1.5, 1.5])
    L.heart(s, 2, 1.5)
    L.bar(s, 5)
    L.row(s, 8.5, [-1.5, 1.5], keep_lanes=True)
    L.turn(35)
    # The fork.
    fork, left, right = L.fork(2.6, 3, 16, (1.5, 8, 14.5))
    L.hammer(fork, 5)
    L.puddle(fork, 11, left)
    j = L.straight(5)
    L.row(j, 2.5, [0])
    L.turn(-35)
    s = L.straight(10)
    L.row(s, 3, [-2, 2])
    L.ferry_gap(10.0, [-2.0, 2.0])
    s = L.straight(12)
    L.heart(s, 4, 1.5)
    L.row(s, 4, [-1.5, 1.5])
    L.slider(s, 9)
    L.turn(-40)
    s = L.straight(12)
    L.row(s, 3, [0])
    L.bar(s, 7)
    L.row(s, 7, [-2, 2])
    L.heart(s, 7, -2)
    L.turn(40)
    s = L.straight(14)
    L.row(s, 3, [0])
    L.finish_line(s, 8)
    L.row(s, 12, [0])
    return L


def write_json(path, document, compact=False):
    path.parent.mkdir(parents=True, exist_ok=True)
    text = json.dumps(document, separators=(",", ":")) if compact else json.dumps(document, indent=1)
    path.write_text(text + "\n")


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--with-gameplay", action="store_true",
                        help="also write the race components (waypoints, track objects, race logic)")
    parser.add_argument("--out", type=Path, default=ASSETS, help="the assets folder to write into (default: the game's)")
    args = parser.parse_args()
    out = args.out

    anim = out / "texts" / "anim"
    for level in (level_one(), level_two()):
        scene = level.scene(args.with_gameplay)
        write_json(out / "scenes" / f"{level.name}.json", scene)
        write_json(out / "texts" / "levels" / f"{level.name}.json", level.layout_document(scene["objects"]))
        for name, clip in level.ferry_clips:
            write_json(anim / f"{name}_Move.json", clip, compact=True)
            write_json(anim / f"{name}.json", controller(f"{name}_Move"))
    # Obstacles of a kind share one clip and controller.
    for kind, clip in obstacle_animations().items():
        write_json(anim / f"Track_{kind}_Move.json", clip, compact=True)
        write_json(anim / f"Track_{kind}.json", controller(f"Track_{kind}_Move"))
    heart_controller, heart_clip = heart_animation()
    write_json(anim / "Track_Heart.json", heart_controller)
    write_json(anim / "Track_Heart_Spin.json", heart_clip, compact=True)


if __name__ == "__main__":
    main()
