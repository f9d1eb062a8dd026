# The move library the twelve characters are built from: frame layouts, attack kinds, reach and
# default numbers of every kind of blow, step and evasion, with English and Japanese names for the
# tutorial pages. A character takes a move and overrides the numbers that make it its own.
#
# Frame poses may name a set-dependent pose with "@": "@s"/"@s2" the set's stances, "@g" its guard,
# "@f"/"@b" its forward and backward steps. Timings are frame-entry counts (an entry with count c is
# shown for 2c + 1 steps of the 60-per-second match).
import copy
from dataclasses import dataclass
from typing import List, Optional, Tuple

SND_PUNCH = "sound/furi_punch.mp3"
SND_KICK = "sound/furi_kick.mp3"
SND_SHU = "sound/shu.mp3"
SND_SHOUT = "sound/ahhh2.mp3"
HIT_LIGHT = "sound/hit_dosh.mp3"
HIT_MID = "sound/hit_gatsun.mp3"
HIT_HEAVY = "sound/hit_bachin.mp3"
HIT_CRUSH = "sound/hit_dokan.mp3"

# Attack kinds (where the blow lands and what it can reach).
HIGH, HIGH_MID, HEAD_HOOK, BODY, LOW, UNBLOCKABLE, OVERHEAD = 1, 2, 3, 4, 5, 6, 7
# Hit states (how the fighter in the motion can be hit).
STANDING, LOW_PROFILE, AIRBORNE, UNTOUCHABLE, LEANING = 0, 1, 2, 3, 4


@dataclass
class Move:
    key: str
    en: str
    ja: str
    frames: List[Tuple[str, int, int]]  # (pose, count, ctrlable)
    hit: int = -1                         # attackIndex: the frame entry on which the blow lands
    reach: int = 0
    kind: int = 0
    power: int = 0
    stun: int = 0
    back: int = 0
    cost: int = 0
    foot: int = 0
    state: int = STANDING
    counter: float = 1.0
    guard: int = 0
    impact: int = 0
    crush: int = 0
    sound: str = ""
    hitsound: str = ""
    next: Optional[int] = None  # None: the set's neutral stance

    def with_(self, **over):
        """A copy with some fields replaced; t=(wind, strike, recover, end) retimes a standard blow."""
        m = copy.deepcopy(self)
        timing = over.pop("t", None)
        for k, v in over.items():
            if not hasattr(m, k):
                raise KeyError(f"move {self.key}: no field {k}")
            setattr(m, k, v)
        if timing is not None:
            if self.hit < 1 or len(m.frames) != self.hit + 3:
                raise ValueError(f"move {self.key}: t= retimes only blows laid out as wind-ups, hit, recover, end")
            w, s, r, e = timing
            frames = list(m.frames)
            p, _, c = frames[self.hit - 1]
            frames[self.hit - 1] = (p, w, c)
            p, _, c = frames[self.hit]
            frames[self.hit] = (p, s, c)
            p, _, c = frames[self.hit + 1]
            frames[self.hit + 1] = (p, r, c)
            p, _, c = frames[self.hit + 2]
            frames[self.hit + 2] = (p, e, c)
            m.frames = frames
        return m

    @property
    def is_attack(self):
        return self.reach > 0


def blow(key, en, ja, wind, pose, *, w, s, r, e=1, before=(), recover=None, **values):
    """A blow: optional extra wind-up poses, the wind-up, the hit frame, the recovery, and a last
    stance frame that accepts the next command. The wind-up and hit frame are the counter window."""
    frames = [(p, c, 0) for p, c in before]
    frames += [(wind, w, 0), (pose, s, 0), (recover or wind, r, 0), ("@s", e, 1)]
    return Move(key, en, ja, frames, hit=len(before) + 1, **values)


def motion(key, en, ja, frames, **values):
    """A motion without a blow (step, evasion, stance)."""
    return Move(key, en, ja, frames, **values)


# --- Steps and evasions (every style).
STEP_IN = motion("step_in", "Step in", "踏み込み", [("@f", 3, 0), ("@s", 1, 1)], foot=9, cost=20)
STEP_BACK = motion("step_back", "Step back", "バックステップ", [("@b", 3, 0), ("@s", 1, 1)], foot=-9, cost=15)
BACK_DASH = motion("back_dash", "Back dash", "大きく下がる", [("@b", 2, 0), ("@b", 3, 0), ("@s", 1, 1)],
                   foot=-15, cost=70, state=LEANING)
# The CPU's walk towards the player before a script line (no gesture starts it).
ADVANCE = motion("advance", "Advance", "前進", [("@f", 2, 0), ("@f", 1, 1)], foot=12, cost=10)
DASH_IN = motion("dash_in", "Dash in", "飛び込み", [("@f", 2, 0), ("@f", 3, 0), ("@s", 1, 1)], foot=15, cost=60)
DUCK = motion("duck", "Duck", "ダッキング", [("duck", 5, 0), ("@s", 1, 1)], cost=30, state=LOW_PROFILE)
SWAY = motion("sway", "Sway back", "スウェー", [("lean_back", 5, 0), ("@s", 1, 1)], cost=30, state=LEANING,
              foot=-3)
TAUNT = motion("taunt", "Taunt", "挑発", [("taunt", 12, 1), ("@s", 2, 1)])

# --- Punches (every style).
JAB = blow("jab", "Jab", "ジャブ", "jab_wind", "jab", w=1, s=2, r=2, reach=85, kind=HIGH, power=50, stun=14,
           back=14, cost=40, foot=4, counter=1.3, sound=SND_SHU, hitsound=HIT_LIGHT)
STRAIGHT = blow("straight", "Straight", "ストレート", "straight_wind", "straight", w=2, s=2, r=3, reach=95,
                kind=HIGH, power=90, stun=18, back=20, cost=60, foot=5, counter=1.5, sound=SND_PUNCH,
                hitsound=HIT_MID)
HOOK = blow("hook", "Hook", "フック", "hook_wind", "hook", w=3, s=2, r=3, reach=74, kind=HEAD_HOOK, power=120, stun=20,
            back=18, cost=80, foot=3, counter=1.5, sound=SND_PUNCH, hitsound=HIT_HEAVY)
UPPERCUT = blow("uppercut", "Uppercut", "アッパーカット", "uppercut_wind", "uppercut", w=3, s=2, r=4, reach=70,
                kind=OVERHEAD, power=130, stun=22, back=24, cost=90, foot=3, counter=1.6, sound=SND_PUNCH,
                hitsound=HIT_HEAVY)
BODY_BLOW = blow("body_blow", "Body blow", "ボディブロー", "body_blow_wind", "body_blow", w=2, s=2, r=3, reach=72,
                 kind=BODY, power=110, stun=22, back=12, cost=60, foot=3, counter=1.4, sound=SND_PUNCH,
                 hitsound=HIT_MID)
POWER_STRAIGHT = blow("power_straight", "Power straight", "渾身のストレート", "straight_wind", "straight",
                      before=(("recover", 3),), w=4, s=3, r=5, reach=100, kind=HIGH, power=230, stun=32, back=40,
                      cost=200, foot=6, counter=1.8, sound=SND_SHOUT, hitsound=HIT_CRUSH)
LUNGE_STRAIGHT = blow("lunge_straight", "Lunging straight", "踏み込みストレート", "straight_wind", "straight",
                      before=(("@f", 2),), w=1, s=2, r=3, reach=95, kind=HIGH, power=85, stun=18, back=20,
                      cost=70, foot=10, counter=1.5, sound=SND_PUNCH, hitsound=HIT_MID)

# --- Kicks, knees and elbows (kicking styles).
FRONT_KICK = blow("front_kick", "Front kick", "前蹴り", "front_kick_chamber", "front_kick", w=3, s=2, r=3, reach=110,
                  kind=BODY, power=120, stun=22, back=30, cost=80, foot=2, counter=1.5, sound=SND_KICK,
                  hitsound=HIT_MID)
ROUND_HIGH = blow("round_high", "High round kick", "上段回し蹴り", "round_chamber", "round_high", w=4, s=2, r=4,
                  reach=120, kind=HIGH_MID, power=160, stun=26, back=30, cost=110, foot=2, counter=1.7,
                  sound=SND_KICK, hitsound=HIT_HEAVY)
ROUND_MID = blow("round_mid", "Middle round kick", "中段回し蹴り", "round_chamber", "round_mid", w=3, s=2, r=3,
                 reach=115, kind=BODY, power=140, stun=24, back=26, cost=90, foot=2, counter=1.5, sound=SND_KICK,
                 hitsound=HIT_HEAVY)
LOW_KICK = blow("low_kick", "Low kick", "下段回し蹴り", "round_chamber", "round_low", w=2, s=2, r=3, reach=100,
                kind=LOW, power=110, stun=20, back=10, cost=70, foot=2, counter=1.4, sound=SND_KICK,
                hitsound=HIT_MID)
SIDE_KICK = blow("side_kick", "Side kick", "横蹴り", "side_kick_chamber", "side_kick", w=4, s=2, r=4, reach=130,
                 kind=BODY, power=150, stun=24, back=44, cost=100, foot=3, counter=1.6, sound=SND_KICK,
                 hitsound=HIT_HEAVY)
SPIN_BACK_KICK = blow("spin_back_kick", "Spinning back kick", "後ろ回し蹴り", "side_kick_chamber", "spin_back_kick",
                      before=(("spin_turn", 3),), w=2, s=3, r=5, reach=125, kind=BODY, power=230, stun=30, back=50,
                      cost=190, foot=3, counter=1.9, sound=SND_SHOUT, hitsound=HIT_CRUSH)
SPIN_HOOK_KICK = blow("spin_hook_kick", "Spinning hook kick", "後ろ回し掛け蹴り", "round_chamber", "spin_hook_kick",
                      before=(("spin_turn", 3),), w=2, s=3, r=5, reach=120, kind=HIGH_MID, power=250, stun=32,
                      back=46, cost=210, foot=2, counter=2.0, sound=SND_SHOUT, hitsound=HIT_CRUSH)
AXE_KICK = blow("axe_kick", "Axe kick", "かかと落とし", "axe_up", "axe_down", w=5, s=2, r=4, reach=105,
                kind=OVERHEAD, power=200, stun=30, back=20, cost=160, foot=3, counter=1.8, sound=SND_SHOUT,
                hitsound=HIT_CRUSH)
CRESCENT = blow("crescent", "Crescent kick", "三日月蹴り", "front_kick_chamber", "crescent", w=3, s=2, r=3,
                reach=112, kind=HIGH_MID, power=130, stun=22, back=24, cost=90, foot=2, counter=1.5, sound=SND_KICK,
                hitsound=HIT_MID)
SWEEP = blow("sweep", "Sweep", "足払い", "sweep_wind", "sweep", w=3, s=2, r=4, reach=105, kind=LOW, power=120,
             stun=30, back=8, cost=100, counter=1.6, state=LOW_PROFILE, sound=SND_SHU, hitsound=HIT_MID)
KNEE = blow("knee", "Knee", "膝蹴り", "knee_wind", "knee", w=2, s=2, r=3, reach=70, kind=BODY, power=140, stun=24,
            back=20, cost=80, foot=4, counter=1.5, sound=SND_KICK, hitsound=HIT_HEAVY)
ELBOW = blow("elbow", "Elbow", "肘打ち", "elbow_wind", "elbow", w=2, s=2, r=3, reach=68, kind=HEAD_HOOK, power=130,
             stun=22, back=16, cost=80, foot=4, counter=1.5, sound=SND_PUNCH, hitsound=HIT_HEAVY)

# --- Muay Thai.
TEEP = blow("teep", "Teep", "ティープ", "front_kick_chamber", "teep", w=2, s=2, r=3, reach=118, kind=BODY,
            power=90, stun=16, back=48, cost=60, counter=1.3, sound=SND_KICK, hitsound=HIT_MID)
CLINCH_KNEE = blow("clinch_knee", "Clinch knee", "首相撲からの膝", "knee_wind", "clinch_knee", w=3, s=2, r=4,
                   reach=68, kind=UNBLOCKABLE, power=170, stun=26, back=24, cost=120, foot=5, counter=1.6,
                   sound=SND_KICK, hitsound=HIT_CRUSH)
JUMP_KNEE = blow("jump_knee", "Flying knee", "飛び膝蹴り", "knee_wind", "jump_knee", before=(("@f", 2),), w=2, s=3,
                 r=5, reach=85, kind=HIGH_MID, power=260, stun=32, back=50, cost=220, foot=12, counter=1.9,
                 state=AIRBORNE, sound=SND_SHOUT, hitsound=HIT_CRUSH)
ELBOW_DOWN = blow("elbow_down", "Downward elbow", "縦肘", "elbow_wind", "elbow_down", w=4, s=2, r=4, reach=68,
                  kind=OVERHEAD, power=200, stun=30, back=24, cost=150, foot=4, counter=1.7, sound=SND_SHOUT,
                  hitsound=HIT_CRUSH)

# --- Bajiquan.
SHOULDER = blow("shoulder", "Shoulder strike", "鉄山靠", "shoulder_wind", "shoulder_strike", w=4, s=2, r=5,
                reach=70, kind=UNBLOCKABLE, power=240, stun=32, back=60, cost=190, foot=9, counter=1.7,
                sound=SND_SHOUT, hitsound=HIT_CRUSH)
STOMP_PUNCH = blow("stomp_punch", "Stomping punch", "震脚からの冲捶", "stomp_punch_wind", "stomp_punch", w=3, s=2,
                   r=4, reach=82, kind=HIGH, power=150, stun=24, back=34, cost=110, foot=7, counter=1.6,
                   sound=SND_PUNCH, hitsound=HIT_HEAVY)
DOUBLE_PALM = blow("double_palm", "Double palm", "双掌打", "stomp_punch_wind", "double_palm", w=4, s=2, r=4,
                   reach=76, kind=BODY, power=180, stun=28, back=56, cost=140, foot=6, counter=1.6, sound=SND_SHOUT,
                   hitsound=HIT_CRUSH)

# --- Capoeira.
GINGA_STEP = motion("ginga_step", "Ginga step in", "ジンガで前へ", [("ginga_2", 2, 0), ("ginga_3", 2, 0), ("@s", 1, 1)],
                    foot=10, cost=20)
AU = motion("au", "Au (cartwheel away)", "アウー（側転で離れる）", [("au", 3, 0), ("au", 3, 0), ("@s", 1, 1)],
            foot=-14, cost=80, state=AIRBORNE)
ESQUIVA = motion("esquiva", "Esquiva (low dodge)", "エスキーヴァ（低くかわす）", [("esquiva", 6, 0), ("@s", 1, 1)],
                 cost=30, state=LOW_PROFILE)
MEIA_LUA = blow("meia_lua", "Meia lua de compasso", "メイア・ルーア・ジ・コンパッソ", "spin_turn", "meia_lua", w=3, s=3,
                r=4, reach=120, kind=HIGH_MID, power=200, stun=28, back=40, cost=160, counter=1.7,
                state=LOW_PROFILE, sound=SND_SHOUT, hitsound=HIT_CRUSH)
ARMADA = blow("armada", "Armada", "アルマーダ", "spin_turn", "armada", w=3, s=2, r=4, reach=118, kind=HIGH_MID,
              power=150, stun=24, back=34, cost=110, counter=1.6, sound=SND_KICK, hitsound=HIT_HEAVY)
RASTEIRA = blow("rasteira", "Rasteira", "ハステイラ（足払い）", "sweep_wind", "rasteira", w=3, s=2, r=4, reach=108,
                kind=LOW, power=130, stun=32, back=8, cost=100, counter=1.5, state=LOW_PROFILE, sound=SND_SHU,
                hitsound=HIT_MID)

# --- Taekwondo.
JUMP_KICK = blow("jump_kick", "Jumping side kick", "跳び横蹴り", "jump_chamber", "jump_kick", w=3, s=3, r=4,
                 reach=140, kind=HIGH_MID, power=200, stun=28, back=44, cost=170, foot=10, counter=1.7,
                 state=AIRBORNE, sound=SND_SHOUT, hitsound=HIT_CRUSH)
TORNADO = blow("tornado", "Tornado kick", "竜巻蹴り", "jump_chamber", "tornado_kick", before=(("spin_turn", 2),), w=2,
               s=3, r=5, reach=135, kind=HIGH_MID, power=260, stun=32, back=50, cost=220, foot=4, counter=2.0,
               state=AIRBORNE, sound=SND_SHOUT, hitsound=HIT_CRUSH)
DOUBLE_KICK = blow("double_kick", "Double kick", "二段蹴り", "round_chamber", "double_kick", w=2, s=3, r=3,
                   reach=125, kind=HIGH_MID, power=130, stun=22, back=26, cost=100, foot=3, counter=1.5,
                   sound=SND_KICK, hitsound=HIT_HEAVY)
