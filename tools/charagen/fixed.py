# The motions every character must have under fixed action numbers: the three downs, the hit
# reactions 4-9, the guard reaction 10 and the idle families 100-103 (set A) and 200-203 (set B).
# Their numbers come from the character's "build" (how fast it recovers, how it idles).
from movelib import LOW_PROFILE, STANDING, Move

# Stamina a held guard loses per step: its stance costs this much more than the fighter regains.
GUARD_DRAIN = 2

# Hit reactions: (action, English name, Japanese name, first pose, held pose). The first entry runs
# on its own count, the held one for the hit's stun.
REACTIONS = [
    (4, "hit to the head", "顔面に被弾", "hit_head", "hit_head2"),
    (5, "hooked to the head", "フックを被弾", "hit_head2", "hit_head"),
    (6, "hit high and hard", "上段に強打を被弾", "hit_heavy", "hit_head2"),
    (7, "hit to the body", "ボディに被弾", "hit_body", "hit_body2"),
    (8, "hit to the legs", "足に被弾", "hit_low", "hit_low"),
    (9, "hit while low", "低い姿勢で被弾", "hit_crouch", "hit_crouch"),
]

DOWNS = [
    (0, "down, falling backwards", "仰向けにダウン", "fall_back", "down_0"),
    (1, "down, folding forwards", "うつ伏せにダウン", "fall_front", "down_1"),
    (2, "down, swept off the feet", "足を払われてダウン", "fall_sweep", "down_2"),
]


def fixed_motions(build, sets, can_guard):
    """Motions of the fixed action numbers as (action, Move). `build` holds the character's
    reaction and idle timings; `sets` the two control sets (stance poses, idle drift)."""
    out = []
    flinch = build["flinch"]  # count of the first reaction entry
    # A fighter whose hp is exactly 0 goes down but is not out: lying low it can still be hit by
    # body and low blows (the next one that lands is the knock-out), and its last, held entry
    # accepts a command so that it can get up and fight on.
    for act, en, ja, first, held in DOWNS:
        frames = [(first, build["fall"], 0), (held, build["fall"], 0), (held, -1, 1)]
        out.append((act, Move(f"down{act}", en, ja, frames, state=LOW_PROFILE, next=act)))
    for act, en, ja, first, held in REACTIONS:
        state = LOW_PROFILE if act == 9 else STANDING
        out.append((act, Move(f"react{act}", en, ja, [(first, flinch, 0), (held, 0, 0)], state=state, next=100)))
    # The guard reaction has a single entry, so it lasts its own count whatever the blow's stun:
    # a guarded light blow leaves both sides even, a guarded heavy one can be punished.
    out.append((10, Move("react10", "guard reaction", "ガードで受ける", [("guard_hit", build["block"], 0)],
                         guard=2, next=100)))
    for i, st in enumerate(sets):
        base = 100 * (i + 1)
        s1, s2 = st["stance"]
        idle_state = st.get("idle_state", STANDING)
        # The neutral stance loops; a set may give its own rhythm (pose, count) instead of two even beats.
        idle = [(p, c, 1) for p, c in st.get("idle_rhythm", [(s1, 5), (s2, 5)])]
        out.append((base, Move(f"stance{i}", f"stance {'AB'[i]}", f"構え{'AB'[i]}", idle, state=idle_state,
                               next=base)))
        # 101/201 is the CPU's idling step (no gesture starts it): it edges towards the player.
        drift = abs(st.get("drift", 4))
        drift_pose = st["step"][0] if drift > 0 else st["step"][1]
        out.append((base + 1, Move(f"shuffle{i}", f"shuffle {'AB'[i]}", f"ステップ{'AB'[i]}",
                                   [(drift_pose, 3, 1), (s1, 2, 1)], foot=drift, state=idle_state, next=base)))
        out.append((base + 2, Move(f"breath{i}", f"taunt {'AB'[i]}", f"挑発{'AB'[i]}",
                                   [("taunt", 10, 1), (s2, 3, 1)], state=idle_state, next=base)))
        if can_guard:
            # While Guard is held the match requests this stance at every step, and every request
            # pays its cost, a little more than the stance regenerates: a held guard slowly empties
            # the stamina, and once it is spent the taps after it are refused and blows hurt more.
            # The entry takes no command, so a request restarts the stance only when it has run
            # out: the computer, which starts it once, pays once per stance and still rests in it.
            cost = build["stmn_rec"] + GUARD_DRAIN
            out.append((base + 3, Move(f"guard{i}", f"guard {'AB'[i]}", f"ガード{'AB'[i]}", [(st["guard"], 2, 0)],
                                       guard=2, cost=cost, next=base)))
        else:
            # Never reached (no gesture, script or chain names it), but every file defines it.
            out.append((base + 3, Move(f"guard{i}", f"open stance {'AB'[i]} (this fighter never guards)",
                                       f"ノーガード{'AB'[i]}", [(s1, 2, 1)], state=idle_state, next=base)))
    return out

