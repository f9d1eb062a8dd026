# In-between poses: a pose blended from one library pose towards another by joint angles, optionally
# with a breath. Names: "A>B@P" (P percent of the way from A to B) and "A>B@P^R" (plus a breath of R
# percent: the chest straightens and the fists rise; negative R breathes out). The character
# generator plans which steps of a motion show them (tools/charagen/inbetween.py).
import math
import re

from figure import BASE, limb_angles

NAME = re.compile(r"^([A-Za-z0-9_]+)>([A-Za-z0-9_]+)@(\d{1,3})(?:\^(-?\d{1,3}))?$")

DEFAULT_ARM = [20, 150]
DEFAULT_LEG = [0, 0, 90]
# Keys that cannot be blended: taken from the nearer of the two poses.
DISCRETE = ("ground", "facing", "near_arm_behind", "far_leg_front", "near_hand", "far_hand", "face", "trail",
            "trail_from")
NUMBERS = {"torso": 0.0, "head": 0.0, "twist": 0.3, "lift": 0.0}


def parse(name):
    """(A, B, fraction, breath) of an in-between name, or None for a plain pose name."""
    m = NAME.match(name)
    if not m:
        return None
    return m.group(1), m.group(2), int(m.group(3)) / 100.0, int(m.group(4) or 0) / 100.0


def _lerp(a, b, t):
    return a + (b - a) * t


def _lerp_angle(a, b, t):
    """The shorter way round from angle a to angle b."""
    d = (b - a + 180.0) % 360.0 - 180.0
    return a + d * t


def _angles(limb, arm):
    """[first, second(, foot)] absolute angles of a limb given by angles or by its end point, for a
    medium build."""
    if arm:
        return list(limb_angles(limb, BASE["upper_arm"], BASE["forearm"], -1, 1.0))
    first, second = limb_angles(limb, BASE["thigh"], BASE["shin"], 1, 1.0)
    foot = limb.get("foot", 90) if isinstance(limb, dict) else (list(limb) + [90])[2]
    return [first, second, foot]


def _blend_limb(a, b, t, arm):
    if isinstance(a, dict) and isinstance(b, dict):
        # Both given by where the hand or foot goes: move that point, so planted feet stay planted.
        out = {"ik": [_lerp(a["ik"][0], b["ik"][0], t), _lerp(a["ik"][1], b["ik"][1], t)]}
        if not arm:
            out["foot"] = _lerp(a.get("foot", 90), b.get("foot", 90), t)
        return out
    return [_lerp_angle(x, y, t) for x, y in zip(_angles(a, arm), _angles(b, arm))]


def _breathe(pose, r):
    """Breath r in -1..1: the chest straightens and the fists rise (r > 0), or settle (r < 0)."""
    pose["torso"] = pose.get("torso", 0.0) - 1.8 * r
    pose["head"] = pose.get("head", 0.0) - 1.2 * r
    for side in ("near_arm", "far_arm"):
        limb = pose.get(side, DEFAULT_ARM)
        if isinstance(limb, dict):
            pose[side] = dict(limb, ik=[limb["ik"][0], limb["ik"][1] - 3.5 * r])
        else:
            pose[side] = [limb[0] + 3.0 * r, limb[1] + 5.0 * r]


def blend(a, b, t, breath=0.0):
    """Pose a blended towards pose b by fraction t, plus a breath."""
    out = {}
    for key, default in NUMBERS.items():
        if key in a or key in b:
            out[key] = _lerp(a.get(key, default), b.get(key, default), t)
    if "offset" in a or "offset" in b:
        oa, ob = a.get("offset", [0, 0]), b.get("offset", [0, 0])
        out["offset"] = [_lerp(oa[0], ob[0], t), _lerp(oa[1], ob[1], t)]
    for side in ("near_arm", "far_arm"):
        out[side] = _blend_limb(a.get(side, DEFAULT_ARM), b.get(side, DEFAULT_ARM), t, True)
    for side in ("near_leg", "far_leg"):
        out[side] = _blend_limb(a.get(side, DEFAULT_LEG), b.get(side, DEFAULT_LEG), t, False)
    nearer = a if t < 0.5 else b
    for key in DISCRETE:
        if key in nearer:
            out[key] = nearer[key]
    if breath:
        _breathe(out, breath)
    return out


def pose_for(library, name):
    """The pose a sheet cell names: a library pose or an in-between of two. KeyError names what is
    missing."""
    if name in library:
        return library[name]
    parts = parse(name)
    if parts is None:
        raise KeyError(name)
    a, b, t, breath = parts
    for part in (a, b):
        if part not in library:
            raise KeyError(part)
    return blend(library[a], library[b], t, breath)


def known(library, name):
    try:
        pose_for(library, name)
        return True
    except KeyError:
        return False
