# In-between pictures of the motions: which pose each match step of a frame entry shows, so that a
# blow shows its wind-up, travel, impact and return, and the stances breathe. Only pictures are
# planned here: every entry keeps its count and ctrlable, and the entry's own picture stays its key
# pose. An in-between pose is named "A>B@P" (pose A blended towards pose B by P percent, joint angles
# interpolated) or "A>B@P^R" (the same with a breath of R percent: chest and fists raised, or
# lowered when R is negative); the fighters' generator draws these names like any pose.
import math


def tween(a, b, percent, breath=0):
    if a == b and not breath:
        return a
    if percent <= 0 and not breath:
        return a
    if percent >= 100 and not breath:
        return b
    return f"{a}>{b}@{percent}" + (f"^{breath}" if breath else "")


def _fractions(n):
    """Blend fractions (percent, on a grid of quarters so that motions share their cells) for n
    in-between steps going from one pose to the next, eased in and out."""
    grid = {1: [50], 2: [25, 75], 3: [25, 50, 75]}
    if n in grid:
        return grid[n]
    return [25 * max(1, min(3, round(4 * (k + 1) / (n + 1)))) for k in range(n)]


# In-between pictures a blend into a pose may take: more would show smoother motion but cost
# memory, since every picture is a cell of the fighter's sheets (two fighters must fit the fight's
# memory budget).
MAX_LEAD_IN = 1


def steps_of(count):
    return 2 * count + 1


def lead_in(prev, pose, n, share):
    """n steps of an entry that starts by blending from `prev` into `pose` over a `share` of them."""
    if prev == pose or n < 2:
        return [pose] * n
    k = max(1, min(MAX_LEAD_IN, round(n * share)))
    return [tween(prev, pose, f) for f in _fractions(k)] + [pose] * (n - k)


def plan_blow(frames, hit, stance):
    """Per entry of a blow (frames of (pose, count, ctrlable), `hit` the entry that lands), the poses
    of its steps: the wind-up eases out of the previous pose and ends travelling towards the blow,
    the blow itself is shown whole (the impact), the recovery and the last stance entry ease back."""
    plans = []
    for i, (pose, count, _) in enumerate(frames):
        n = steps_of(count) if count >= 0 else 2
        prev = frames[i - 1][0] if i > 0 else stance
        if i == hit:
            plans.append([pose] * n)
        elif i == hit - 1 and n >= 3:
            blow = frames[hit][0]
            travel = 1
            start = lead_in(prev, pose, n - travel, 0.4)
            plans.append(start + [tween(pose, blow, f) for f in ([50] if travel == 1 else [25, 75])])
        elif i > hit:
            plans.append(lead_in(prev, pose, n, 0.5))
        else:
            plans.append(lead_in(prev, pose, n, 0.34))
    return plans


def plan_plain(frames, stance):
    """A motion without a blow (steps, evasions, taunts, falls): each entry eases in from the one before."""
    plans = []
    for i, (pose, count, _) in enumerate(frames):
        n = steps_of(count) if count >= 0 else 2
        prev = frames[i - 1][0] if i > 0 else stance
        plans.append(lead_in(prev, pose, n, 0.34))
    return plans


BREATH = 87  # percent of a full breath at the cycle's quarter points (sin 60 degrees)


def plan_idle(frames):
    """The neutral stance breathes: each entry holds its pose, then blends a quarter and three
    quarters of the way to the next one while breathing in (even entries) or out (odd ones), so a
    cycle of two poses shows six different pictures."""
    plans = []
    for i, (pose, count, _) in enumerate(frames):
        n = steps_of(count)
        following = frames[(i + 1) % len(frames)][0]
        breath = BREATH if i % 2 == 0 else -BREATH
        if n < 3:
            plans.append([pose] * n)
            continue
        hold = n - 2 * ((n - 1) // 3) if n >= 6 else n - 2
        quarter = (n - hold) // 2
        plans.append([pose] * hold + [tween(pose, following, 25, breath)] * quarter
                     + [tween(pose, following, 75, breath)] * (n - hold - quarter))
    return plans


# The held guard's breath: six poses, each shown for GUARD_HOLD steps. Breathing in, the chest
# and fists rise; breathing out, they settle and the guard eases a little towards the stance
# (GUARD_SWAY percent at the most), so no two of the six are alike.
GUARD_POSES = 6
GUARD_HOLD = 5
GUARD_SWAY = 36


def guard_cycle(pose, stance):
    """The six poses of the guard's breath, starting from the guard itself."""
    out = []
    for k in range(GUARD_POSES):
        angle = 2 * math.pi * k / GUARD_POSES
        breath = round(BREATH * math.sin(angle))
        sway = round(GUARD_SWAY * (1 - math.cos(angle)) / 2)
        out.append(tween(pose, stance, sway, breath) if pose != stance else tween(pose, pose, 0, breath))
    return out


def plan_guard(frames, stance):
    """The guard stance breathes through a cycle of six poses. A held Guard restarts the stance at
    every step; the fight scene then shows these pictures in a loop by the steps it has been held, so
    each entry lists the whole cycle, longer than its own steps: played through (the CPU's guard),
    the entry shows the cycle's first pictures."""
    plans = []
    for pose, _, _ in frames:
        plans.append([p for p in guard_cycle(pose, stance) for _ in range(GUARD_HOLD)])
    return plans
