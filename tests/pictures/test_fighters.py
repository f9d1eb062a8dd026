# Tests of the fighter pictures generator: the pose libraries keep their promised vocabulary, broken
# sources fail with a message that says where, figures stand where the game's boxes expect them,
# attacks reach out and wind-ups do not, and the output is the same bytes every time.
import io
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

import numpy as np

ROOT = os.environ.get("ZARVOK_SOURCE_DIR", os.path.normpath(os.path.join(os.path.dirname(__file__), "..", "..")))
TOOL = os.path.join(ROOT, "tools", "assetgen", "fighters")
SRC = os.path.join(ROOT, "assets", "fighters")
PYTHON = os.environ.get("ZARVOK_PYTHON", "/usr/bin/python3")
sys.path.insert(0, TOOL)

import generate  # noqa: E402
from figure import Skeleton  # noqa: E402
import pictures  # noqa: E402
from library import (CHARACTERS, STYLES, SourceError, check_library, load_costume, load_layout,  # noqa: E402
                     required_poses)
from render import render_cell, render_sheet  # noqa: E402
from tween import blend, pose_for  # noqa: E402

sys.path.insert(0, os.path.join(ROOT, "tools", "charagen"))
import inbetween  # noqa: E402

SOLID = 128  # alpha above which a pixel belongs to the figure (the light halo stays below it)


def alpha(surface):
    data = np.frombuffer(surface.get_data(), dtype=np.uint8).reshape(surface.get_height(), surface.get_stride())
    return data[:, 3::4][:, :surface.get_width()]


def extent(pose, costume):
    """(left, top, right, bottom) of the solid pixels of a pose in a cell."""
    a = alpha(render_cell(pose, costume)) > SOLID
    rows, cols = np.nonzero(a.any(axis=1))[0], np.nonzero(a.any(axis=0))[0]
    return cols[0], rows[0], cols[-1], rows[-1]


def limb_reach(pose, limb):
    """Distance from the limb's root (shoulder or hip) to its far end (wrist or ankle)."""
    sk = Skeleton(pose, {}, (128, 128))
    side, kind = limb.split("_")
    root, _, end = (sk.arm[side][:3] if kind == "arm" else sk.leg[side])
    return math.hypot(end[0] - root[0], end[1] - root[1])


def fresh_src(tmp):
    """A copy of the real sources without layouts, to break one file at a time."""
    dst = os.path.join(tmp, "fighters")
    shutil.copytree(os.path.join(SRC, "poses"), os.path.join(dst, "poses"))
    shutil.copytree(os.path.join(SRC, "costumes"), os.path.join(dst, "costumes"))
    os.makedirs(os.path.join(dst, "sheets"))
    return dst


def write_json(path, data):
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f)


def run_tool(*args):
    return subprocess.run([PYTHON, "-B", os.path.join(TOOL, "generate.py"), *args],
                          capture_output=True, text=True, timeout=120)


class PoseLibraries(unittest.TestCase):
    def test_every_style_defines_its_whole_vocabulary(self):
        for style in STYLES:
            with self.subTest(style=style):
                lib = check_library(SRC, style)
                self.assertEqual([n for n in required_poses(style) if n not in lib], [])

    def test_style_moves_are_required_only_of_their_style(self):
        self.assertNotIn("front_kick", required_poses("boxing"))
        self.assertIn("front_kick", required_poses("karate"))
        self.assertIn("ginga_1", required_poses("capoeira"))
        self.assertNotIn("ginga_1", required_poses("taekwondo"))

    def test_list_poses_prints_the_library_and_rejects_unknown_styles(self):
        ok = run_tool("--src", SRC, "--list-poses", "muaythai")
        self.assertEqual(ok.returncode, 0, ok.stderr)
        self.assertTrue({"teep", "clinch_knee", "stance_a", "round_high"} <= set(ok.stdout.split()))
        bad = run_tool("--src", SRC, "--list-poses", "sumo")
        self.assertNotEqual(bad.returncode, 0)
        self.assertIn("sumo", bad.stderr)

    def test_extra_file_adds_and_replaces_poses_built_from_the_style(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = fresh_src(tmp)
            write_json(os.path.join(src, "poses", "karate.extra.json"), {"poses": {
                "kiai": {"from": "taunt", "head": -20},
                "jab": {"from": "stance_a", "far_arm": [80, 80]}}})
            lib = check_library(src, "karate")
            base = check_library(SRC, "karate")
            self.assertEqual(lib["kiai"]["head"], -20)
            self.assertEqual(lib["kiai"]["near_arm"], base["taunt"]["near_arm"])
            self.assertEqual(lib["jab"]["far_arm"], [80, 80])
            # Styles inheriting karate's poses see the library file, not karate's extras.
            self.assertNotIn("kiai", check_library(src, "taekwondo"))

    def test_broken_libraries_fail_with_file_and_pose_named(self):
        cases = [
            ("derived from unknown", {"poses": {"kiai": {"from": "no_such_pose"}}}, ["kiai", "no_such_pose"]),
            ("derived from itself", {"poses": {"a1": {"from": "a2"}, "a2": {"from": "a1"}}}, ["a1", "a2"]),
            ("unknown key", {"poses": {"kiai": {"from": "taunt", "torsoo": 3}}}, ["kiai", "torsoo"]),
            ("extra cannot inherit", {"inherit": ["boxing"], "poses": {}}, ["inherit"]),
        ]
        for label, extra, words in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as tmp:
                src = fresh_src(tmp)
                path = os.path.join(src, "poses", "karate.extra.json")
                write_json(path, extra)
                with self.assertRaises(SourceError) as err:
                    check_library(src, "karate")
                for word in words + ["karate.extra.json"]:
                    self.assertIn(word, str(err.exception))

    def test_a_library_missing_a_promised_pose_is_refused(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = fresh_src(tmp)
            path = os.path.join(src, "poses", "capoeira.json")
            with open(path, encoding="utf-8") as f:
                data = json.load(f)
            data["poses"].pop("ginga_2")
            write_json(path, data)
            with self.assertRaises(SourceError) as err:
                check_library(src, "capoeira")
            self.assertIn("ginga_2", str(err.exception))


def bend(root, middle, end):
    """How far a joint is bent, in degrees: 0 straight, positive the natural way (a knee folds the
    shin back, an elbow folds the forearm up), negative bent backwards."""
    first = math.degrees(math.atan2(middle[0] - root[0], middle[1] - root[1]))
    second = math.degrees(math.atan2(end[0] - middle[0], end[1] - middle[1]))
    return (first - second + 180) % 360 - 180


class Anatomy(unittest.TestCase):
    def test_no_pose_bends_a_knee_or_elbow_backwards(self):
        for style in STYLES:
            for name, pose in check_library(SRC, style).items():
                sk = Skeleton(pose, {}, (128, 128))
                for side in ("near", "far"):
                    with self.subTest(style=style, pose=name, side=side):
                        knee = bend(*sk.leg[side])
                        elbow = -bend(*sk.arm[side][:3])
                        self.assertTrue(-3 <= knee <= 165, f"{side} knee bent {knee:.0f} degrees")
                        self.assertTrue(-3 <= elbow <= 175, f"{side} elbow bent {elbow:.0f} degrees")

    def test_bend_measures_the_natural_direction(self):
        self.assertAlmostEqual(bend((0, 0), (0, 10), (0, 20)), 0)
        # A knee ahead of the hip-ankle line (shin swinging back) bends the natural way.
        self.assertGreater(bend((0, 0), (5, 10), (0, 20)), 0)
        self.assertLess(bend((0, 0), (-5, 10), (0, 20)), 0)


class Costumes(unittest.TestCase):
    def test_costume_typos_fail_with_file_and_field_named(self):
        cases = [
            ("unknown hair", {"hair": "dreads"}, "dreads"),
            ("bad colour", {"gloves": "red"}, "gloves"),
            ("bad garment colour", {"bottom": {"type": "trunks", "color": "#12345"}}, "bottom.color"),
            ("unknown garment", {"top": {"type": "kimono"}}, "top"),
            ("unknown style", {"style": "sumo"}, "sumo"),
        ]
        for label, change, word in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as tmp:
                src = fresh_src(tmp)
                path = os.path.join(src, "costumes", "boxer01.json")
                with open(path, encoding="utf-8") as f:
                    data = json.load(f)
                data.update(change)
                write_json(path, data)
                with self.assertRaises(SourceError) as err:
                    load_costume(src, "boxer01")
                self.assertIn("boxer01.json", str(err.exception))
                self.assertIn(word, str(err.exception))

    def test_shipped_costumes_are_valid_and_match_their_fighters(self):
        for key, style in CHARACTERS:
            with self.subTest(key=key):
                self.assertEqual(load_costume(SRC, key)["style"], style)


class Layouts(unittest.TestCase):
    def test_unknown_pose_names_layout_sheet_cell_and_pose(self):
        with tempfile.TemporaryDirectory() as tmp:
            src = fresh_src(tmp)
            layout = os.path.join(src, "sheets", "boxer02.json")
            write_json(layout, {"key": "boxer02", "sheets": [
                {"file": "fighters/boxer02_0.png", "cells": ["stance_a"]},
                {"file": "fighters/boxer02_1.png", "cells": ["stance_a", None, "flying_dragon"]}]})
            result = run_tool("--src", src, "--out", os.path.join(tmp, "out"))
            self.assertNotEqual(result.returncode, 0)
            for word in ("boxer02.json", "sheet 1", "cell 2", "flying_dragon"):
                self.assertIn(word, result.stderr)
            self.assertFalse(os.path.exists(os.path.join(tmp, "out", "fighters", "boxer02_0.png")))

    def test_malformed_layouts_are_refused(self):
        lib = check_library(SRC, "karate")
        cases = [
            ("too many cells", {"sheets": [{"file": "fighters/x_0.png", "cells": ["stance_a"] * 25}]}, "25 cells"),
            ("no cells", {"sheets": [{"file": "fighters/x_0.png"}]}, "sheet 0"),
            ("path leaves the output", {"sheets": [{"file": "../x_0.png", "cells": []}]}, "relative"),
            ("absolute path", {"sheets": [{"file": "/tmp/x_0.png", "cells": []}]}, "relative"),
        ]
        for label, data, word in cases:
            with self.subTest(label), tempfile.TemporaryDirectory() as tmp:
                path = os.path.join(tmp, "x.json")
                write_json(path, data)
                with self.assertRaises(SourceError) as err:
                    load_layout(path, lib)
                self.assertIn(word, str(err.exception))

    def test_layout_style_and_costume_are_honoured(self):
        lib = check_library(SRC, "karate")
        with tempfile.TemporaryDirectory() as tmp:
            base = {"sheets": [{"file": "fighters/karate02_0.png", "cells": ["stance_a"]}]}
            write_json(os.path.join(tmp, "karate02.json"), dict(base, style="karate", costume="karate01"))
            self.assertEqual(generate.sheets_of(tmp, "karate02", "karate", lib)[1], "karate01")
            write_json(os.path.join(tmp, "karate02.json"), dict(base, style="boxing"))
            with self.assertRaises(SourceError) as err:
                generate.sheets_of(tmp, "karate02", "karate", lib)
            self.assertIn("boxing", str(err.exception))

    def test_cells_land_in_the_frame_grid(self):
        lib = check_library(SRC, "karate")
        costume = load_costume(SRC, "karate01")
        cells = [None] * 24
        cells[13] = "stance_a"
        a = alpha(render_sheet(cells, lib, costume)) > SOLID
        # Cell 13 is column 1, row 3: the sheet ends with that row, and only that 256 x 256 square
        # holds pixels.
        self.assertEqual(a.shape, (1024, 1024))
        inside = a[768:1024, 256:512]
        self.assertGreater(inside.sum(), 2000)
        self.assertEqual(a.sum(), inside.sum())

    def test_missing_layout_gives_the_two_starting_sheets(self):
        lib = check_library(SRC, "boxing")
        sheets, costume = generate.sheets_of("/nonexistent", "boxer01", "boxing", lib)
        self.assertEqual(costume, "boxer01")
        self.assertEqual([f for f, _ in sheets], ["fighters/boxer01_0.png", "fighters/boxer01_1.png"])
        self.assertEqual(sheets[0][1][0], list(lib)[0])
        self.assertTrue(all(len(cells) == 24 for _, cells in sheets))


class FigurePlacement(unittest.TestCase):
    def test_standing_figures_fit_the_body_box_and_stand_on_the_ground(self):
        # Upright poses are a standing fighter's height; set B stances may be lower (crouches, the
        # ginga, the horse stance). None may leave the cell at the top.
        upright = {"stance_a", "recover"}
        for key, style in CHARACTERS:
            lib = check_library(SRC, style)
            costume = load_costume(SRC, key)
            for pose in ("stance_a", "stance_b", "guard_a", "recover", "taunt"):
                with self.subTest(key=key, pose=pose):
                    left, top, right, bottom = extent(lib[pose], costume)
                    if pose in upright:
                        self.assertTrue(195 <= bottom - top + 1 <= 232, f"height {bottom - top + 1}")
                    self.assertGreater(top, 0, "the figure leaves the cell at the top")
                    self.assertTrue(8 <= 255 - bottom <= 12, f"feet {255 - bottom} px above the bottom")
                    self.assertLess(abs((left + right) / 2 - 128), 40)

    def test_attacks_reach_out_and_wind_ups_stay_in(self):
        # (style, wind-up, attack, least reach of the attack right of the centre)
        cases = [("boxing", "jab_wind", "jab", 85), ("boxing", "straight_wind", "straight", 85),
                 ("karate", "front_kick_chamber", "front_kick", 100), ("karate", "side_kick_chamber", "side_kick", 105),
                 ("karate", "round_chamber", "round_mid", 100), ("taekwondo", "jump_chamber", "jump_kick", 100),
                 ("muaythai", "front_kick_chamber", "teep", 95), ("bajiquan", "stomp_punch_wind", "stomp_punch", 80),
                 ("capoeira", "sweep_wind", "rasteira", 90)]
        costumes = {style: load_costume(SRC, key) for key, style in reversed(CHARACTERS)}
        for style, wind, attack, reach in cases:
            with self.subTest(style=style, attack=attack):
                lib = check_library(SRC, style)
                wind_right = extent(lib[wind], costumes[style])[2]
                attack_right = extent(lib[attack], costumes[style])[2]
                self.assertGreaterEqual(attack_right - 128, reach)
                self.assertGreater(attack_right, wind_right + 12)

    def test_every_pose_keeps_its_head_and_hands_in_the_cell_and_grounded_ones_stand(self):
        # The largest build of each style, so the check covers the tightest fit.
        costumes = {}
        for key, style in CHARACTERS:
            costume = load_costume(SRC, key)
            if costume.get("build", {}).get("scale", 1.0) >= costumes.get(style, {}).get("build", {}).get("scale", 0):
                costumes[style] = costume
        for style in STYLES:
            lib = check_library(SRC, style)
            for name, pose in lib.items():
                with self.subTest(style=style, pose=name):
                    left, top, right, bottom = extent(pose, costumes[style])
                    self.assertGreater(top, 0, "leaves the cell at the top")
                    if pose.get("ground", "feet") != "none" and not pose.get("lift") and not pose.get("offset", [0, 0])[1]:
                        self.assertTrue(8 <= 255 - bottom <= 12, f"lowest part {255 - bottom} px above the bottom")

    def test_every_attack_stretches_the_limb_its_wind_up_holds_back(self):
        # The uppercut is left out: it rises on a bent arm rather than stretching it.
        pairs = [("jab_wind", "jab"), ("straight_wind", "straight"),
                 ("body_blow_wind", "body_blow"), ("front_kick_chamber", "front_kick"),
                 ("side_kick_chamber", "side_kick"), ("round_chamber", "round_mid"), ("round_chamber", "round_high"),
                 ("sweep_wind", "sweep"), ("stomp_punch_wind", "stomp_punch"), ("jump_chamber", "jump_kick")]
        for style in STYLES:
            lib = check_library(SRC, style)
            for wind, attack in pairs:
                if wind not in lib:
                    continue
                with self.subTest(style=style, attack=attack):
                    limb = lib[attack]["trail"]
                    self.assertGreater(limb_reach(lib[attack], limb), limb_reach(lib[wind], limb) + 10)

    def test_set_a_and_set_b_stances_differ(self):
        for key, style in CHARACTERS:
            lib = check_library(SRC, style)
            with self.subTest(key=key):
                # Set B must read differently at a glance: another silhouette, not only swapped limbs.
                a, b = (alpha(render_cell(lib[p], load_costume(SRC, key))) > SOLID for p in ("stance_a", "stance_b"))
                self.assertGreater((a ^ b).sum(), 0.2 * (a | b).sum())

    def test_down_poses_lie_low(self):
        for key, style in CHARACTERS[::3]:
            lib = check_library(SRC, style)
            costume = load_costume(SRC, key)
            for pose in ("down_0", "down_1"):
                with self.subTest(key=key, pose=pose):
                    left, top, right, bottom = extent(lib[pose], costume)
                    self.assertLess(bottom - top, 110)
                    self.assertTrue(8 <= 255 - bottom <= 12)


class LargePictures(unittest.TestCase):
    def test_portraits_show_the_whole_fighter_large(self):
        for key, style in CHARACTERS:
            with self.subTest(key=key):
                pic = pictures.portrait(check_library(SRC, style), load_costume(SRC, key))
                self.assertEqual((pic.get_width(), pic.get_height()), (400, 480))
                solid = alpha(pic) > 200
                self.assertTrue(solid.any(), "no figure in the portrait")
                rows, cols = np.nonzero(solid.any(axis=1))[0], np.nonzero(solid.any(axis=0))[0]
                # Large: most of the picture's height; whole: nothing touches the edges.
                self.assertGreater(rows[-1] - rows[0], 300)
                self.assertTrue(rows[0] > 0 and cols[0] > 0 and rows[-1] < 479 and cols[-1] < 399)

    def test_start_pictures_keep_clear_of_the_menu_column(self):
        libraries = {style: check_library(SRC, style) for style in STYLES}
        costumes = {key: load_costume(SRC, key) for key, _ in CHARACTERS}
        self.assertEqual(len(pictures.START_SCENES), 6)
        for number, scene in enumerate(pictures.START_SCENES, start=1):
            with self.subTest(start=number):
                pic = pictures.start_picture(scene, libraries, costumes)
                self.assertLessEqual((pic.get_width(), pic.get_height()), (800, 480))
                solid = alpha(pic) > SOLID
                self.assertGreater(solid.sum(), 20000, "no figures drawn")
                self.assertEqual(solid[:, 600:].sum(), 0, "figures reach into the menu column")
                # Transparent around the figures so the ring and the menu show.
                self.assertEqual(alpha(pic)[0, 0], 0)


def joints(pose):
    sk = Skeleton(pose, {}, (128, 128))
    return [p for side in ("near", "far") for p in sk.arm[side][:3] + sk.leg[side]]


class InBetweens(unittest.TestCase):
    def test_a_blend_starts_and_ends_on_its_key_poses_and_travels_between(self):
        lib = check_library(SRC, "karate")
        for a, b in (("jab_wind", "jab"), ("stance_a", "front_kick_chamber"), ("round_chamber", "round_high")):
            with self.subTest(a=a, b=b):
                for t, key in ((0.0, a), (1.0, b)):
                    for p, q in zip(joints(blend(lib[a], lib[b], t)), joints(lib[key])):
                        self.assertAlmostEqual(math.dist(p, q), 0, delta=0.5)
                # Halfway, every joint is on its way: nearer to either key place than the two are apart
                # (a joint swinging on an arc leaves the straight line between them).
                for p, q, m in zip(joints(lib[a]), joints(lib[b]), joints(blend(lib[a], lib[b], 0.5))):
                    self.assertLessEqual(max(math.dist(m, p), math.dist(m, q)), math.dist(p, q) + 2)
                    if math.dist(p, q) > 20:
                        self.assertGreater(min(math.dist(m, p), math.dist(m, q)), 0.2 * math.dist(p, q))

    def test_names_resolve_to_blends_and_unknown_parts_are_refused(self):
        lib = check_library(SRC, "boxing")
        self.assertEqual(pose_for(lib, "jab"), lib["jab"])
        breathing = pose_for(lib, "stance_a>stance_a2@25^87")
        self.assertLess(breathing["torso"], blend(lib["stance_a"], lib["stance_a2"], 0.25)["torso"])
        for name in ("jab>hadouken@50", "jab>jab", "jab>straight@x"):
            with self.subTest(name=name), self.assertRaises(KeyError):
                pose_for(lib, name)
        with tempfile.TemporaryDirectory() as tmp:
            path = os.path.join(tmp, "x.json")
            write_json(path, {"sheets": [{"file": "fighters/x_0.png", "cells": ["jab_wind>jab@50", "jab>kame@50"]}]})
            with self.assertRaises(SourceError) as err:
                load_layout(path, lib)
            self.assertIn("cell 1", str(err.exception))

    def test_a_blow_keeps_every_entrys_length_and_shows_the_impact_whole(self):
        frames = [("jab_wind", 1, 0), ("jab", 2, 0), ("jab_wind", 2, 0), ("stance_a", 1, 1)]
        plans = inbetween.plan_blow(frames, 1, "stance_a")
        self.assertEqual([len(p) for p in plans], [3, 5, 5, 3])
        self.assertEqual(plans[1], ["jab"] * 5)
        self.assertEqual(plans[0], ["stance_a>jab_wind@50", "jab_wind", "jab_wind>jab@50"])
        self.assertEqual(plans[2][0], "jab>jab_wind@50", "the return starts from the blow")
        self.assertEqual(plans[3][-1], "stance_a")

    def test_the_stance_breathes_through_six_pictures(self):
        plans = inbetween.plan_idle([("stance_a", 5, 1), ("stance_a2", 5, 1)])
        self.assertEqual([len(p) for p in plans], [11, 11])
        self.assertEqual(len(set(plans[0] + plans[1])), 6)

    def test_the_held_guard_loops_through_six_poses_from_the_guard_itself(self):
        plans = inbetween.plan_guard([("guard_a", 2, 1)], "stance_a")
        self.assertEqual(len(plans), 1)
        self.assertEqual(plans[0][0], "guard_a")
        self.assertGreater(len(plans[0]), 5, "the loop is longer than the entry's own five steps")
        self.assertEqual(len(set(plans[0])), 6)


class Output(unittest.TestCase):
    def test_same_sources_give_the_same_bytes(self):
        lib = check_library(SRC, "muaythai")
        costume = load_costume(SRC, "muaythai02")
        cells = list(lib)[:24]
        pngs = []
        for _ in range(2):
            buf = io.BytesIO()
            render_sheet(cells, lib, costume).write_to_png(buf)
            pngs.append(buf.getvalue())
        self.assertEqual(pngs[0], pngs[1])

    def test_costumes_of_one_style_look_different(self):
        for style in STYLES:
            keys = [k for k, s in CHARACTERS if s == style]
            if len(keys) < 2:
                continue
            lib = check_library(SRC, style)
            with self.subTest(style=style):
                a, b = (np.frombuffer(render_cell(lib["stance_a"], load_costume(SRC, k)).get_data(), np.uint8)
                        .reshape(256, 256, 4).astype(int) for k in keys[:2])
                figure = (a[:, :, 3] > SOLID) | (b[:, :, 3] > SOLID)
                # Mean colour difference over the figures' pixels, 0..255 per channel.
                self.assertGreater(np.abs(a - b)[figure][:, :3].mean(), 40)


if __name__ == "__main__":
    unittest.main()
