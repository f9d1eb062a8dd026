# The fixed names of the assets the game loads, by generator group, with the picture sizes the game's
# code assumes (None: any size).

CHARACTER_KEYS = ["karate01", "karate02", "boxer01", "boxer02", "boxer03", "kickboxing01", "kickboxing02",
                  "muaythai01", "muaythai02", "hakkyokuken", "capoeira", "taeqwondo"]

SOUNDS = ["ahhh2", "shu", "furi_punch", "furi_kick", "switch", "hit_dosh", "hit_gatsun", "hit_bachin",
          "hit_dokan", "Guard"]

GROUPS = {
    "ring": {"octagon.png": (1600, 600), "octagon_left.png": (162, 600), "octagon_right.png": (162, 600)},
    "backdrop": {"arena_left.png": (600, 600), "arena_right.png": (600, 600)},
    "ui": {"frame_black.png": (180, 60), "frame_yellow.png": (180, 60),
           "gage_frame.png": (340, 70), "gage_frame_mask.png": (340, 70)},
    "effects": {f"effects/down_{k}.png": (800, 600) for k in CHARACTER_KEYS},
    "particles": {"particles/damage.plist": None, "particles/hpmax_delete.plist": None,
                  "particles/spark.png": None, "particles/shard.png": None},
    "sound": {f"sound/{s}.mp3": None for s in SOUNDS},
    "music": {"music/zarvok_music01.mp3": None, "music/zarvok_music02.mp3": None},
    "copies": {"fonts/Coda-Heavy.ttf": None, "fonts/Coda-Heavy.LICENSE.txt": None},
    "fighters": dict(
        [(f"start/select_{k}.png", (400, 480)) for k in CHARACTER_KEYS]
        + [(f"start/start_{i:02d}.png", None) for i in range(1, 7)]
        + [(f"fighters/{k}_{s}.png", "sheet") for k in CHARACTER_KEYS for s in (0, 1)]
        + [(f"fighters/{k}_{s}_alt.png", "sheet") for k in CHARACTER_KEYS for s in (0, 1)]),
}

# A sprite sheet is four 256-pixel cells wide and as many rows high as it uses (1 to 6).
SHEET_WIDTH, SHEET_CELL, SHEET_MAX_ROWS = 1024, 256, 6


def sheet_size_ok(size):
    w, h = size
    return w == SHEET_WIDTH and h % SHEET_CELL == 0 and 1 <= h // SHEET_CELL <= SHEET_MAX_ROWS


def mirror_sheet(name):
    """The sheet drawn in the costume's alternate colours, which the opponent of a mirror match (both
    fighters the same character) shows: "fighters/karate01_1.png" -> "fighters/karate01_1_alt.png"."""
    stem, ext = name.rsplit(".", 1) if "." in name else (name, "")
    return f"{stem}_alt.{ext}" if ext else f"{stem}_alt"
