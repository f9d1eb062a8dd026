# The pose names the pose libraries provide per style, plus the poses our characters add in
# assets/fighters/poses/STYLE.extra.json; a sheet layout may name only these.
import json
import os

EXTRA_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "assets", "fighters", "poses")
COMMON = """stance_a stance_a2 stance_b stance_b2 step_fwd_a step_back_a step_fwd_b step_back_b guard_a guard_b
guard_hit hit_head hit_head2 hit_body hit_body2 hit_low hit_heavy hit_crouch fall_back fall_front fall_sweep
down_0 down_1 down_2 jab_wind jab straight_wind straight hook_wind hook uppercut_wind uppercut body_blow_wind
body_blow recover taunt duck lean_back""".split()

KICKING = """front_kick_chamber front_kick round_chamber round_high round_mid round_low side_kick_chamber side_kick
spin_turn spin_back_kick spin_hook_kick axe_up axe_down crescent sweep_wind sweep knee_wind knee elbow_wind
elbow""".split()

EXTRA = {
    "muaythai": "teep clinch_knee jump_knee elbow_down".split(),
    "bajiquan": "low_stance low_stance2 shoulder_wind shoulder_strike stomp_punch_wind stomp_punch double_palm".split(),
    "capoeira": "ginga_1 ginga_2 ginga_3 au meia_lua armada rasteira esquiva".split(),
    "taekwondo": "jump_chamber jump_kick tornado_kick double_kick".split(),
}

KICKING_STYLES = {"karate", "kickboxing", "muaythai", "capoeira", "taekwondo", "bajiquan"}


def added_poses(style):
    path = os.path.join(EXTRA_DIR, f"{style}.extra.json")
    if not os.path.exists(path):
        return []
    with open(path, encoding="utf-8") as f:
        return list(json.load(f)["poses"])


def poses_of(style):
    poses = list(COMMON)
    if style in KICKING_STYLES:
        poses += KICKING
    return set(poses + EXTRA.get(style, []) + added_poses(style))
