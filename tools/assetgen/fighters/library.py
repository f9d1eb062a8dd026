# Pose libraries, costumes and sheet layouts: reading, merging and checking the JSON sources under
# assets/fighters (format in assets/fighters/README.md).
import colorsys
import json
import os

from tween import known

STYLES = ["karate", "boxing", "kickboxing", "muaythai", "bajiquan", "capoeira", "taekwondo"]

COMMON_POSES = [
    "stance_a", "stance_a2", "stance_b", "stance_b2", "step_fwd_a", "step_back_a", "step_fwd_b", "step_back_b",
    "guard_a", "guard_b", "guard_hit", "hit_head", "hit_head2", "hit_body", "hit_body2", "hit_low", "hit_heavy",
    "hit_crouch", "fall_back", "fall_front", "fall_sweep", "down_0", "down_1", "down_2", "jab_wind", "jab",
    "straight_wind", "straight", "hook_wind", "hook", "uppercut_wind", "uppercut", "body_blow_wind", "body_blow",
    "recover", "taunt", "duck", "lean_back"]
KICKING_POSES = [
    "front_kick_chamber", "front_kick", "round_chamber", "round_high", "round_mid", "round_low",
    "side_kick_chamber", "side_kick", "spin_turn", "spin_back_kick", "spin_hook_kick", "axe_up", "axe_down",
    "crescent", "sweep_wind", "sweep", "knee_wind", "knee", "elbow_wind", "elbow"]
STYLE_EXTRA_POSES = {
    "muaythai": ["teep", "clinch_knee", "jump_knee", "elbow_down"],
    "bajiquan": ["low_stance", "low_stance2", "shoulder_wind", "shoulder_strike", "stomp_punch_wind",
                 "stomp_punch", "double_palm"],
    "capoeira": ["ginga_1", "ginga_2", "ginga_3", "au", "meia_lua", "armada", "rasteira", "esquiva"],
    "taekwondo": ["jump_chamber", "jump_kick", "tornado_kick", "double_kick"],
}

# Character keys with their style, in character-number order.
CHARACTERS = [("karate01", "karate"), ("karate02", "karate"), ("boxer01", "boxing"), ("boxer02", "boxing"),
              ("boxer03", "boxing"), ("kickboxing01", "kickboxing"), ("kickboxing02", "kickboxing"),
              ("muaythai01", "muaythai"), ("muaythai02", "muaythai"), ("hakkyokuken", "bajiquan"),
              ("capoeira", "capoeira"), ("taeqwondo", "taekwondo")]

# Keys a pose may carry; anything else is a typo worth reporting.
POSE_KEYS = {"from", "torso", "head", "near_arm", "far_arm", "near_leg", "far_leg", "offset", "ground", "lift",
             "twist", "near_hand", "far_hand", "near_arm_behind", "far_leg_front", "face", "facing", "trail", "trail_from", "note"}


class SourceError(Exception):
    """A broken or inconsistent source file; the message names the file and the place."""


def required_poses(style):
    names = list(COMMON_POSES)
    if style != "boxing":
        names += KICKING_POSES
    return names + STYLE_EXTRA_POSES.get(style, [])


def _read_json(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except json.JSONDecodeError as e:
        raise SourceError(f"{path}:{e.lineno}: not valid JSON: {e.msg}") from None
    except OSError as e:
        raise SourceError(f"{path}: cannot read: {e.strerror}") from None


def _raw_poses(path):
    data = _read_json(path)
    poses = data.get("poses")
    if not isinstance(poses, dict):
        raise SourceError(f"{path}: needs an object \"poses\" of pose name -> pose")
    for name, pose in poses.items():
        if not isinstance(pose, dict):
            raise SourceError(f"{path}: pose \"{name}\" must be an object")
        unknown = sorted(set(pose) - POSE_KEYS)
        if unknown:
            raise SourceError(f"{path}: pose \"{name}\": unknown key \"{unknown[0]}\"")
    inherit = data.get("inherit", [])
    if not isinstance(inherit, list):
        raise SourceError(f"{path}: \"inherit\" must be a list of style names")
    return inherit, poses


def load_library(src, style):
    """Resolved poses of a style: the inherited libraries, then STYLE.json, then STYLE.extra.json;
    a later definition of a name replaces an earlier one. Each pose's "from" is resolved against the
    same merged set, so an extra pose can build on any pose of the style."""
    raw, where = load_library_raw(src, style, ())
    extra = os.path.join(src, "poses", style + ".extra.json")
    if os.path.exists(extra):
        extra_inherit, extra_poses = _raw_poses(extra)
        if extra_inherit:
            raise SourceError(f"{extra}: an extra pose file cannot inherit; add poses only")
        for name, pose in extra_poses.items():
            raw[name], where[name] = pose, extra
    return {name: _resolve(name, raw, where, ()) for name in raw}


def load_library_raw(src, style, chain):
    base = os.path.join(src, "poses", style + ".json")
    if style in chain:
        raise SourceError(f"pose library \"{style}\" inherits itself through {' -> '.join(chain + (style,))}")
    if not os.path.exists(base):
        raise SourceError(f"{base}: inherits from missing library \"{style}\"")
    inherit, own = _raw_poses(base)
    raw, where = {}, {}
    for parent in inherit:
        pr, pw = load_library_raw(src, parent, chain + (style,))
        raw.update(pr)
        where.update(pw)
    for name, pose in own.items():
        raw[name], where[name] = pose, base
    return raw, where


def _resolve(name, raw, where, chain):
    pose = raw[name]
    if name in chain:
        raise SourceError(f"{where[name]}: pose \"{name}\" is derived from itself ({' -> '.join(chain + (name,))})")
    parent = pose.get("from")
    if parent is None:
        merged = {}
    elif parent not in raw:
        raise SourceError(f"{where[name]}: pose \"{name}\" is derived from unknown pose \"{parent}\"")
    else:
        merged = _resolve(parent, raw, where, chain + (name,))
    merged = dict(merged)
    merged.update({k: v for k, v in pose.items() if k not in ("from", "note")})
    return merged


def check_library(src, style):
    """The resolved library, after making sure every pose the style promises is in it."""
    lib = load_library(src, style)
    missing = [n for n in required_poses(style) if n not in lib]
    if missing:
        raise SourceError(f"{os.path.join(src, 'poses', style + '.json')}: style \"{style}\" lacks poses: "
                          + ", ".join(missing))
    return lib


HAIR_STYLES = {"short", "crop", "spiky", "long", "afro", "topknot", "mohawk", "bald", "buzz", "ponytail"}
TOP_TYPES = {"none", "gi", "dobok", "jacket"}
BOTTOM_TYPES = {"trunks", "shorts", "long_trunks", "trousers", "gi", "dobok"}
COLOR_FIELDS = ["skin", "hair_color", "beard", "belt", "cord", "gloves", "glove_trim", "wraps", "shoes", "headband",
                "armbands", "ankle_wraps"]


def _is_color(value):
    return (isinstance(value, str) and len(value) == 7 and value[0] == "#"
            and all(c in "0123456789abcdefABCDEF" for c in value[1:]))


def load_costume(src, key):
    """A costume, checked so that a typo stops the generator with the file and field named."""
    path = os.path.join(src, "costumes", key + ".json")
    data = _read_json(path)
    for field in ("skin", "style"):
        if field not in data:
            raise SourceError(f"{path}: missing \"{field}\"")
    if data["style"] not in STYLES:
        raise SourceError(f"{path}: unknown style \"{data['style']}\"; styles: {', '.join(STYLES)}")
    colors = [(f, data[f]) for f in COLOR_FIELDS if f in data]
    for part, types in (("top", TOP_TYPES), ("bottom", BOTTOM_TYPES)):
        garment = data.get(part)
        if garment is None:
            continue
        if not isinstance(garment, dict) or garment.get("type") not in types:
            raise SourceError(f"{path}: \"{part}\" needs a \"type\", one of {', '.join(sorted(types))}")
        colors += [(f"{part}.{f}", garment[f]) for f in ("color", "trim") if f in garment]
    alternate = data.get("alternate", {})
    if not isinstance(alternate, dict):
        raise SourceError(f"{path}: \"alternate\" must be an object of colour fields")
    colors += [(f"alternate.{f}", v) for f, v in alternate.items()]
    for field, value in colors:
        if not _is_color(value):
            raise SourceError(f"{path}: \"{field}\" must be a colour like \"#c81818\", not {json.dumps(value)}")
    if data.get("hair", "short") not in HAIR_STYLES:
        raise SourceError(f"{path}: unknown hair \"{data['hair']}\"; one of {', '.join(sorted(HAIR_STYLES))}")
    return data


def load_layout(path, library):
    """A sheet layout, checked against the style's library; returns [(file, [pose or None] * 24)]."""
    data = _read_json(path)
    sheets = data.get("sheets")
    if not isinstance(sheets, list):
        raise SourceError(f"{path}: needs a list \"sheets\"")
    out = []
    for k, sheet in enumerate(sheets):
        if sheet is None:
            out.append(None)
            continue
        file = sheet.get("file") if isinstance(sheet, dict) else None
        cells = sheet.get("cells") if isinstance(sheet, dict) else None
        if not isinstance(file, str) or not isinstance(cells, list):
            raise SourceError(f"{path}: sheet {k} needs \"file\" (text) and \"cells\" (list)")
        if len(cells) > 24:
            raise SourceError(f"{path}: sheet {k} has {len(cells)} cells; a sheet holds 24")
        if os.path.isabs(file) or ".." in file.replace("\\", "/").split("/"):
            raise SourceError(f"{path}: sheet {k}: file \"{file}\" must be a relative name inside the output")
        for c, name in enumerate(cells):
            if name is not None and not known(library, name):
                raise SourceError(f"{path}: sheet {k}, cell {c}: unknown pose \"{name}\"")
        out.append((file, list(cells) + [None] * (24 - len(cells))))
    return data, out


# Colour fields of the garments; the mirror-match costume recolours these and keeps the person
# (skin, hair, beard) and the belt, whose colour is a rank.
ALTERNATE_FIELDS = ["gloves", "glove_trim", "wraps", "shoes", "headband", "armbands", "ankle_wraps", "cord"]


def _alternate_color(text):
    """A garment colour of the alternate costume: strong colours turn to a far hue, whites to a deep
    blue and blacks and greys to a light grey, so that two fighters of one costume tell apart."""
    r, g, b = (int(text[i:i + 2], 16) / 255.0 for i in (1, 3, 5))
    h, s, v = colorsys.rgb_to_hsv(r, g, b)
    if s >= 0.25:
        h, s, v = (h + 0.42) % 1.0, s, max(v, 0.45)
    elif v >= 0.6:
        h, s, v = 0.62, 0.62, 0.42
    else:
        h, s, v = 0.6, 0.08, 0.82
    r, g, b = colorsys.hsv_to_rgb(h, s, v)
    return "#" + "".join(f"{round(c * 255):02x}" for c in (r, g, b))


def alternate_costume(costume):
    """The costume in its alternate colours, worn by the opponent when both fighters are the same
    character. A costume's "alternate" object names colours (top.color, gloves, ...) to use instead
    of the derived ones."""
    alt = json.loads(json.dumps(costume))
    for field in ALTERNATE_FIELDS:
        if field in alt:
            alt[field] = _alternate_color(alt[field])
    for part in ("top", "bottom"):
        if isinstance(alt.get(part), dict):
            for field in ("color", "trim"):
                if field in alt[part]:
                    alt[part][field] = _alternate_color(alt[part][field])
    for field, value in costume.get("alternate", {}).items():
        if "." in field:
            part, sub = field.split(".", 1)
            alt.setdefault(part, {})[sub] = value
        else:
            alt[field] = value
    return alt
