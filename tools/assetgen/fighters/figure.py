# The articulated fighter figure: turns a pose (joint angles and offsets) and a costume (build,
# colours, garments) into cairo drawing inside one 256 x 256 cell, facing right.
import math

import cairo

CELL = 256
# Standing feet rest this many pixels above the bottom of the cell.
GROUND_GAP = 10

# Segment lengths of a medium build, in pixels; a costume's build scales them.
BASE = dict(torso=64, neck=7, head_r=15, upper_arm=40, forearm=37, thigh=53, shin=51,
            foot=25, ankle=8)
# Segment radii (half thickness) at the two ends.
RADII = dict(upper_arm=(8.6, 6.8), forearm=(7.0, 5.4), thigh=(12.6, 8.6), shin=(8.6, 5.6), neck=(6.6, 6.6))

OUTLINE = (0.07, 0.06, 0.07)


def vec(angle_deg, length=1.0):
    """Direction of a limb at an absolute angle: 0 points down, 90 forward (right), 180 up."""
    a = math.radians(angle_deg)
    return (math.sin(a) * length, math.cos(a) * length)


def add(p, q, k=1.0):
    return (p[0] + q[0] * k, p[1] + q[1] * k)


def lerp(p, q, t):
    return (p[0] + (q[0] - p[0]) * t, p[1] + (q[1] - p[1]) * t)


def shade(color, k):
    """Scales a colour's brightness; k > 1 lightens towards white."""
    r, g, b = color[:3]
    if k <= 1.0:
        return (r * k, g * k, b * k)
    t = min(k - 1.0, 1.0)
    return (r + (1 - r) * t, g + (1 - g) * t, b + (1 - b) * t)


def hex_color(text):
    h = text.lstrip("#")
    return tuple(int(h[i:i + 2], 16) / 255.0 for i in (0, 2, 4))


def limb_angles(limb, l1, l2, bend, scale):
    """Absolute angles of a two-part limb. `limb` is either [first, second] in degrees or
    {"ik": [dx, dy]}: the end point relative to the limb's root (pixels of a medium build, y down),
    reached by bending the middle joint the way it bends (knees: the shin turns back from the thigh,
    bend 1; elbows: the forearm turns up from the upper arm, bend -1). Out of reach: straight."""
    if not isinstance(limb, dict):
        return limb[0], limb[1]
    dx, dy = limb["ik"][0] * scale, limb["ik"][1] * scale
    d = max(math.hypot(dx, dy), 1e-6)
    phi = math.degrees(math.atan2(dx, dy))
    if d >= l1 + l2:
        return phi, phi
    d = max(d, abs(l1 - l2) + 1e-3)
    alpha = math.degrees(math.acos(max(-1.0, min(1.0, (l1 * l1 + d * d - l2 * l2) / (2 * l1 * d)))))
    first = phi + bend * alpha
    mid = (math.sin(math.radians(first)) * l1, math.cos(math.radians(first)) * l1)
    second = math.degrees(math.atan2(dx - mid[0], dy - mid[1]))
    return first, second


class Skeleton:
    """Joint positions of one pose in cell pixels (y down), the pelvis at `origin`."""

    def __init__(self, pose, build, origin):
        s = build.get("scale", 1.0)
        L = {k: v * s for k, v in BASE.items()}
        L["torso"] *= build.get("torso", 1.0)
        for k in ("upper_arm", "forearm"):
            L[k] *= build.get("arms", 1.0)
        for k in ("thigh", "shin"):
            L[k] *= build.get("legs", 1.0)
        self.L = L
        self.pose = pose
        lean = pose.get("torso", 0.0)
        self.lean = lean
        hip = origin
        up = (math.sin(math.radians(lean)), -math.cos(math.radians(lean)))
        fwd = (math.cos(math.radians(lean)), math.sin(math.radians(lean)))
        self.up, self.fwd = up, fwd
        self.hip = hip
        neck_base = add(hip, up, L["torso"])
        self.neck_base = neck_base
        head_tilt = lean + pose.get("head", 0.0)
        hup = (math.sin(math.radians(head_tilt)), -math.cos(math.radians(head_tilt)))
        self.head_angle = head_tilt
        self.head = add(neck_base, hup, L["neck"] + L["head_r"] * 0.95)
        twist = pose.get("twist", 0.3)
        shoulder = add(neck_base, up, -8 * s)
        self.shoulder = {"near": add(shoulder, fwd, 5 * s * twist), "far": add(add(shoulder, fwd, -6 * s * twist), up, 2 * s)}
        self.hip_j = {"near": add(hip, fwd, 3 * s * twist), "far": add(hip, fwd, -3 * s * twist)}
        self.arm, self.leg, self.foot = {}, {}, {}
        # A heavy build's raised hands cover its face; "guard_lower" brings hands held above the
        # shoulder down by that many pixels (and forward by half as many), so that the head shows
        # over them.
        guard_lower = build.get("guard_lower", 0)
        for side in ("near", "far"):
            sh = self.shoulder[side]
            arm = pose.get(side + "_arm", [20, 150])
            if guard_lower and isinstance(arm, dict) and arm["ik"][1] < 0:
                arm = dict(arm, ik=[arm["ik"][0] + 0.5 * guard_lower, arm["ik"][1] + guard_lower])
            ua, fa = limb_angles(arm, L["upper_arm"], L["forearm"], -1, s)
            el = add(sh, vec(ua, L["upper_arm"]))
            wr = add(el, vec(fa, L["forearm"]))
            self.arm[side] = (sh, el, wr, fa)
            leg = pose.get(side + "_leg", [0, 0, 90])
            th, sn = limb_angles(leg, L["thigh"], L["shin"], 1, s)
            ft = leg.get("foot", 90) if isinstance(leg, dict) else (list(leg) + [90])[2]
            hp = self.hip_j[side]
            kn = add(hp, vec(th, L["thigh"]))
            an = add(kn, vec(sn, L["shin"]))
            self.leg[side] = (hp, kn, an)
            self.foot[side] = self.foot_points(an, ft)

    def foot_points(self, ankle, angle):
        """Heel, toe and the two sole points of a foot pointing at `angle` (90 = forward, flat)."""
        L = self.L
        f = vec(angle)
        n = (-f[1], f[0])
        if n[1] < 0 and abs(f[1]) < 0.9:
            n = (-n[0], -n[1])
        heel = add(ankle, f, -0.22 * L["foot"])
        toe = add(ankle, f, 0.78 * L["foot"])
        sole_heel = add(heel, n, L["ankle"])
        sole_toe = add(toe, n, L["ankle"] * 0.45)
        return heel, toe, sole_heel, sole_toe, f, n


class Painter:
    """Draws shapes with the house look: shaded fills with dark outlines."""

    def __init__(self, ctx):
        self.ctx = ctx
        self.group = None

    def begin_group(self):
        """Collects the shapes of one body part (a limb with its garments, the torso, the head) so
        they share one outline: seams between the part's own pieces vanish, the silhouette stays."""
        self.group = []

    def end_group(self):
        ops, self.group = self.group, None
        ctx = self.ctx
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        for op in ops:
            if op[0] == "shape":
                _, path, _, outline_color, outline = op
                ctx.new_path()
                ctx.append_path(path)
                ctx.set_source_rgb(*outline_color)
                ctx.set_line_width(outline * 2)
                ctx.stroke()
        for op in ops:
            ctx.new_path()
            if op[0] == "shape":
                ctx.append_path(op[1])
                ctx.set_source(op[2])
                ctx.fill()
            else:
                _, path, color, width = op
                ctx.append_path(path)
                ctx.set_source_rgb(*color)
                ctx.set_line_width(width)
                ctx.set_line_cap(cairo.LINE_CAP_ROUND)
                ctx.stroke()

    def capsule_path(self, a, b, ra, rb):
        ctx = self.ctx
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy)
        ang = math.atan2(dy, dx)
        if d < 1e-6 or d <= abs(ra - rb):
            ctx.new_sub_path()
            ctx.arc(a[0], a[1], max(ra, rb), 0, 2 * math.pi)
            return
        # Tangent angle offset for unequal radii.
        off = math.acos(max(-1.0, min(1.0, (ra - rb) / d)))
        ctx.new_sub_path()
        ctx.arc(b[0], b[1], rb, ang - off, ang + off)
        ctx.arc(a[0], a[1], ra, ang + off, ang - off + 2 * math.pi)
        ctx.close_path()

    def fill_shaded(self, color, a, b, width, light=1.25, dark=0.72, outline=1.6):
        """Fills the current path with a gradient across the a->b axis and strokes its outline."""
        ctx = self.ctx
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy) or 1.0
        nx, ny = -dy / d, dx / d
        # Light comes from above and in front: put the bright side on the upper one.
        if ny > 0:
            nx, ny = -nx, -ny
        mx, my = (a[0] + b[0]) / 2, (a[1] + b[1]) / 2
        g = cairo.LinearGradient(mx + nx * width, my + ny * width, mx - nx * width, my - ny * width)
        g.add_color_stop_rgb(0.0, *shade(color, light))
        g.add_color_stop_rgb(0.45, *color)
        g.add_color_stop_rgb(1.0, *shade(color, dark))
        outline_color = shade(color, 0.28) if max(color) > 0.3 else OUTLINE
        if self.group is not None:
            self.group.append(("shape", ctx.copy_path(), g, outline_color, outline))
            ctx.new_path()
            return
        ctx.set_source(g)
        ctx.fill_preserve()
        ctx.set_source_rgb(*outline_color)
        ctx.set_line_width(outline)
        ctx.set_line_join(cairo.LINE_JOIN_ROUND)
        ctx.stroke()

    def capsule(self, a, b, ra, rb, color, **kw):
        self.capsule_path(a, b, ra, rb)
        self.fill_shaded(color, a, b, max(ra, rb), **kw)

    def muscle_path(self, a, b, ra, rb, bulge, at):
        """A limb segment shaped like flesh: round ends of radii ra and rb and a belly of `bulge`
        times the larger end's radius at fraction `at` along a->b, the sides easing in between."""
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy)
        if d < 1e-6:
            self.capsule_path(a, b, ra, rb)
            return
        u = (dx / d, dy / d)
        n = (-u[1], u[0])
        rm = max(ra, rb) * bulge

        def radius(t):
            if t <= at:
                k = t / at if at > 0 else 1.0
                return ra + (rm - ra) * (1 - math.cos(math.pi * k)) / 2
            k = (t - at) / (1 - at)
            return rm + (rb - rm) * (1 - math.cos(math.pi * k)) / 2

        ts = [i / 10 for i in range(11)]
        ctx = self.ctx
        ctx.new_sub_path()
        ang = math.atan2(dy, dx)
        ctx.arc(b[0], b[1], rb, ang - math.pi / 2, ang + math.pi / 2)
        for t in reversed(ts):
            ctx.line_to(*add(lerp(a, b, t), n, radius(t)))
        ctx.arc(a[0], a[1], ra, ang + math.pi / 2, ang + 3 * math.pi / 2)
        for t in ts:
            ctx.line_to(*add(lerp(a, b, t), n, -radius(t)))
        ctx.close_path()

    def muscle(self, a, b, ra, rb, color, bulge=1.12, at=0.4, **kw):
        self.muscle_path(a, b, ra, rb, bulge, at)
        self.fill_shaded(color, a, b, max(ra, rb) * bulge, **kw)

    def band(self, a, b, t0, t1, ra, rb, color, light=1.3):
        """A straight-edged band around the limb a->b between fractions t0 and t1 (hems, cuffs,
        arm bands), ra and rb being its half widths at a and b."""
        dx, dy = b[0] - a[0], b[1] - a[1]
        d = math.hypot(dx, dy) or 1.0
        n = (-dy / d, dx / d)
        p0, p1 = lerp(a, b, t0), lerp(a, b, t1)
        r0, r1 = ra + (rb - ra) * t0, ra + (rb - ra) * t1
        ctx = self.ctx
        ctx.move_to(*add(p0, n, r0))
        ctx.line_to(*add(p1, n, r1))
        ctx.line_to(*add(p1, n, -r1))
        ctx.line_to(*add(p0, n, -r0))
        ctx.close_path()
        self.fill_shaded(color, p0, p1, max(r0, r1), light=light, outline=1.2)

    def line(self, pts, color, width, close=False):
        ctx = self.ctx
        ctx.move_to(*pts[0])
        for p in pts[1:]:
            ctx.line_to(*p)
        if close:
            ctx.close_path()
        if self.group is not None:
            self.group.append(("line", ctx.copy_path(), color, width))
            ctx.new_path()
            return
        ctx.set_source_rgb(*color)
        ctx.set_line_width(width)
        ctx.set_line_cap(cairo.LINE_CAP_ROUND)
        ctx.stroke()


class Look:
    """A costume resolved into colours and garment choices."""

    def __init__(self, costume):
        c = costume
        self.c = c
        self.skin = hex_color(c["skin"])
        self.hair = hex_color(c.get("hair_color", "#201810"))
        self.hair_style = c.get("hair", "short")
        top = c.get("top", {"type": "none"})
        self.top = top["type"]
        self.top_color = hex_color(top.get("color", "#ffffff"))
        self.top_trim = hex_color(top.get("trim", top.get("color", "#ffffff")))
        self.sleeve = top.get("sleeve", {"none": 0.0, "gi": 1.6, "dobok": 1.85, "jacket": 2.0, "vest": 0.0}.get(self.top, 0))
        bottom = c.get("bottom", {"type": "trunks"})
        self.bottom = bottom["type"]
        self.bottom_color = hex_color(bottom.get("color", "#cc2020"))
        self.bottom_trim = hex_color(bottom.get("trim", "#ffffff"))
        # A stripe of the trim colour down the outer seam (long trunks always have one).
        self.bottom_stripe = bottom.get("stripe", bottom["type"] == "long_trunks")
        # How far down the leg the garment reaches: 0..1 of the thigh, 1..2 of the shin.
        self.leg_cover = bottom.get("length", {"trunks": 0.45, "shorts": 0.38, "long_trunks": 1.92,
                                               "trousers": 1.9, "gi": 1.78, "dobok": 1.9}.get(self.bottom, 0.4))
        self.belt = hex_color(c["belt"]) if "belt" in c else None
        self.cord = hex_color(c["cord"]) if "cord" in c else None
        self.gloves = hex_color(c["gloves"]) if "gloves" in c else None
        self.glove_trim = hex_color(c.get("glove_trim", "#f0f0f0"))
        self.wraps = hex_color(c["wraps"]) if "wraps" in c else None
        self.shoes = hex_color(c["shoes"]) if "shoes" in c else None
        self.shoe_height = c.get("shoe_height", 0.3)
        self.headband = hex_color(c["headband"]) if "headband" in c else None
        self.armbands = hex_color(c["armbands"]) if "armbands" in c else None
        self.ankle_wraps = hex_color(c["ankle_wraps"]) if "ankle_wraps" in c else None
        self.build = c.get("build", {})
        self.girth = self.build.get("girth", 1.0)
        self.belly = self.build.get("belly", 0.0)
        self.beard = hex_color(c["beard"]) if "beard" in c else None


def _ink_extents(pose, look):
    """(x, y, width, height) of everything the figure paints with its pelvis at the cell's centre,
    measured on a recording surface so every garment and glove counts."""
    rec = cairo.RecordingSurface(cairo.CONTENT_COLOR_ALPHA, None)
    sk = Skeleton(pose, look.build, (CELL / 2, CELL / 2))
    _paint(cairo.Context(rec), sk, look, pose, halo=False, streaks=False)
    return rec.ink_extents()


def _floor_shadow(ctx, x0, x1, lift):
    """A soft shadow on the ring under the figure; it fades and narrows as the figure rises."""
    width = max(50.0, min(170.0, (x1 - x0) * 0.75)) * (1.0 - min(lift, 60) / 120)
    cx, cy = (x0 + x1) / 2, CELL - GROUND_GAP + 1
    ctx.save()
    ctx.translate(cx, cy)
    ctx.scale(width / 2, 5.5)
    shadow = cairo.RadialGradient(0, 0, 0, 0, 0, 1)
    alpha = 0.42 * (1.0 - min(lift, 60) / 90)
    shadow.add_color_stop_rgba(0, 0, 0, 0, alpha)
    shadow.add_color_stop_rgba(1, 0, 0, 0, 0)
    ctx.set_source(shadow)
    ctx.arc(0, 0, 1, 0, 2 * math.pi)
    ctx.fill()
    ctx.restore()


def draw_figure(ctx, pose, costume, halo=True):
    """Draws one fighter in `pose` and `costume` with its pelvis near the cell's centre."""
    look = Look(costume)
    dx, dy = pose.get("offset", [0, 0])
    if pose.get("ground", "feet") != "none":
        # Whatever paints lowest (a sole, a knee on the floor, a loose trouser leg) rests on the ground.
        x, y, w, h = _ink_extents(pose, look)
        lift = pose.get("lift", 0)
        sk = Skeleton(pose, look.build, (CELL / 2 + dx, CELL / 2 + CELL - GROUND_GAP - (y + h) - lift + dy))
        if halo:
            mirror = pose.get("facing") == "back"
            left, right = (CELL - (x + w), CELL - x) if mirror else (x, x + w)
            _floor_shadow(ctx, left + dx, right + dx, lift - dy)
    else:
        sk = Skeleton(pose, look.build, (CELL / 2 + dx, CELL / 2 + dy))
    _paint(ctx, sk, look, pose, halo)
    return sk


def _paint(ctx, sk, look, pose, halo, streaks=True):
    p = Painter(ctx)
    g = look.girth * look.build.get("scale", 1.0)
    if halo:
        # Everything is drawn into a group first so the rim light can follow its exact outline.
        ctx.push_group()
    ctx.save()
    if pose.get("facing") == "back":
        # Turned away from the opponent: the same figure mirrored about its pelvis.
        ctx.translate(2 * sk.hip[0], 0)
        ctx.scale(-1, 1)
    if streaks and pose.get("trail"):
        _trail(ctx, sk, pose["trail"], g, pose.get("trail_from") == "above")
    depth = 0.74
    order = ["far_arm", "far_leg", "torso", "head", "near_leg", "hips", "near_arm"]
    if pose.get("near_arm_behind"):
        order.remove("near_arm")
        order.insert(2, "near_arm")
    if pose.get("far_leg_front"):
        order.remove("far_leg")
        order.insert(4, "far_leg")
    for part in order:
        p.begin_group()
        if part.endswith("_arm"):
            _arm(p, sk, look, part[:-4], g, depth if part.startswith("far") else 1.0, pose)
        elif part.endswith("_leg"):
            _leg(p, sk, look, part[:-4], g, depth if part.startswith("far") else 1.0)
        elif part == "torso":
            _torso(p, sk, look, g)
        elif part == "hips":
            _hips(p, sk, look, g)
        else:
            _head(p, sk, look, g, pose)
        p.end_group()
    ctx.restore()
    if halo:
        _rim_light(ctx, ctx.pop_group())


# Soft light rim a couple of pixels wide around the silhouette, so dark costumes and dark skin still
# stand out against the dark ring.
RIM_COLOR = (0.85, 0.88, 1.0)
RIM_ALPHA = 0.24
RIM_OFFSETS = [(2.2 * math.cos(k * math.pi / 4), 2.2 * math.sin(k * math.pi / 4)) for k in range(8)]


def _rim_light(ctx, figure):
    ctx.push_group()
    ctx.set_source_rgb(*RIM_COLOR)
    for dx, dy in RIM_OFFSETS:
        ctx.save()
        ctx.translate(dx, dy)
        ctx.mask(figure)
        ctx.restore()
    rim = ctx.pop_group()
    ctx.set_source(rim)
    ctx.paint_with_alpha(RIM_ALPHA)
    ctx.set_source(figure)
    ctx.paint()


def _trail(ctx, sk, limb, g, from_above):
    """Motion streaks behind a striking limb, so an attack reads as a fast movement: an arc swept
    by a kicking leg about the hip (coming up from below, or down from above for axe kicks and
    downward elbows), straight speed lines behind a punching fist or elbow."""
    side, kind = limb.split("_")
    ctx.save()
    # Streaks stay above the floor.
    ctx.rectangle(-CELL, -CELL, 3 * CELL, 2 * CELL - GROUND_GAP)
    ctx.clip()
    ctx.set_line_cap(cairo.LINE_CAP_ROUND)
    if kind == "leg":
        hip, knee, ankle = sk.leg[side]
        toe = sk.foot[side][1]
        root = hip
        for end, width in ((toe, 7 * g), (ankle, 5 * g), (knee, 3 * g)):
            r = math.hypot(end[0] - root[0], end[1] - root[1])
            # Screen angle of the end point, then sweep back towards where the limb came from (below).
            a1 = math.atan2(end[1] - root[1], end[0] - root[0])
            a0 = a1 + math.radians(-55 if from_above else 55)
            grad = cairo.LinearGradient(*_arc_point(root, r, a0), *end)
            grad.add_color_stop_rgba(0.0, 1, 1, 1, 0.0)
            grad.add_color_stop_rgba(1.0, 1, 1, 1, 0.4)
            ctx.set_source(grad)
            ctx.set_line_width(width)
            ctx.new_path()
            (ctx.arc if from_above else ctx.arc_negative)(root[0], root[1], r, a0, a1)
            ctx.stroke()
    else:
        shoulder, elbow, wrist, angle = sk.arm[side]
        upper = (elbow[0] - shoulder[0], elbow[1] - shoulder[1])
        fore = (wrist[0] - elbow[0], wrist[1] - elbow[1])
        if upper[0] * fore[0] + upper[1] * fore[1] < 0:
            # Folded arm: the elbow strikes, moving where the upper arm points (or down).
            length = math.hypot(*upper) or 1.0
            d = (0.0, 1.0) if from_above else (upper[0] / length, upper[1] / length)
            fist = add(elbow, d, 4 * g)
        else:
            d = vec(angle)
            fist = add(wrist, d, 6 * g)
        n = (-d[1], d[0])
        # Lines just outside the forearm's outline, the outer ones shorter.
        for off, length in ((-12, 30), (12, 30), (-19, 18), (19, 18)):
            start = add(add(fist, n, off * g), d, -8 * g)
            end = add(start, d, -length * g)
            grad = cairo.LinearGradient(*start, *end)
            grad.add_color_stop_rgba(0.0, 1, 1, 1, 0.45)
            grad.add_color_stop_rgba(1.0, 1, 1, 1, 0.0)
            ctx.set_source(grad)
            ctx.set_line_width(2.6 * g)
            ctx.new_path()
            ctx.move_to(*start)
            ctx.line_to(*end)
            ctx.stroke()
    ctx.restore()


def _arc_point(c, r, a):
    return (c[0] + r * math.cos(a), c[1] + r * math.sin(a))


def _tint(color, depth):
    return shade(color, depth) if depth < 1.0 else color


def _hand(p, sk, look, wr, fa_angle, g, depth, open_hand):
    d = vec(fa_angle)
    if look.gloves:
        c = _tint(look.gloves, depth)
        centre = add(wr, d, 6 * g)
        cuff_a, cuff_b = add(wr, d, -5 * g), add(wr, d, 1 * g)
        p.capsule(cuff_a, cuff_b, 6.6 * g, 7.2 * g, _tint(look.glove_trim, depth))
        p.capsule(add(centre, d, -2 * g), add(centre, d, 3 * g), 11.5 * g, 11.5 * g, c, light=1.45)
        # Thumb seam.
        n = (-d[1], d[0])
        if n[1] > 0:
            n = (-n[0], -n[1])
        p.line([add(add(centre, n, 3 * g), d, -6 * g), add(add(centre, n, 6 * g), d, 4 * g)], shade(c, 0.45), 1.3)
        return
    skin = _tint(look.skin, depth)
    if look.wraps:
        p.capsule(add(wr, d, -7 * g), add(wr, d, 1 * g), 5.4 * g, 5.6 * g, _tint(look.wraps, depth))
    n = (-d[1], d[0])
    if n[1] > 0:
        n = (-n[0], -n[1])
    if open_hand:
        # Palm, four fingers fanning out from it and the thumb standing off to the side.
        p.capsule(add(wr, d, 1 * g), add(wr, d, 8 * g), 5.2 * g, 4.8 * g, skin)
        base = add(wr, d, 8 * g)
        for k, spread in enumerate((-0.5, -0.17, 0.17, 0.5)):
            tip_dir = add(d, n, spread * 0.45)
            start = add(base, n, spread * 6.5 * g)
            p.capsule(start, add(start, tip_dir, (6.5 - abs(spread) * 3) * g), 1.7 * g, 1.4 * g, skin)
        p.capsule(add(add(wr, d, 3 * g), n, 4 * g), add(add(wr, d, 8 * g), n, 8 * g), 2.2 * g, 1.8 * g, skin)
    else:
        p.capsule(add(wr, d, 1 * g), add(wr, d, 6 * g), 6.2 * g, 6.6 * g, skin)
        if look.wraps:
            p.capsule(add(wr, d, 2 * g), add(wr, d, 6 * g), 6.0 * g, 6.3 * g, _tint(look.wraps, depth))
        # Knuckles: the folded fingers' joints across the front of the fist, and the thumb folded
        # over them, so that the fist reads as a hand and not a stump.
        ink = shade(look.wraps if look.wraps else skin, 0.5)
        front = add(wr, d, 9.5 * g)
        for off in (-3.2, 0.0, 3.2):
            q = add(front, n, off * g)
            p.line([add(q, d, -3.2 * g), add(q, d, -0.2 * g)], ink, 1.1)
        thumb_root = add(add(wr, d, 2.5 * g), n, -4.5 * g)
        p.capsule(thumb_root, add(add(wr, d, 7.5 * g), n, -0.5 * g), 2.4 * g, 2.0 * g, shade(skin, 1.05),
                  outline=1.0)


def _joint_mark(p, root, joint, end, r, skin):
    """Makes a bare elbow or knee read as a joint: a crease on the inside of the bend and a lit cap
    on the outside."""
    u1 = (joint[0] - root[0], joint[1] - root[1])
    u2 = (end[0] - joint[0], end[1] - joint[1])
    l1, l2 = math.hypot(*u1) or 1.0, math.hypot(*u2) or 1.0
    u1, u2 = (u1[0] / l1, u1[1] / l1), (u2[0] / l2, u2[1] / l2)
    # Outside of the bend: against the turn from the first segment to the second.
    inside = (u2[0] - u1[0], u2[1] - u1[1])
    k = math.hypot(*inside)
    if k < 0.15:
        return
    inside = (inside[0] / k, inside[1] / k)
    n = (-u2[1], u2[0])
    crease = add(joint, inside, r * 0.55)
    p.line([add(crease, n, -r * 0.35), add(crease, n, r * 0.35)], shade(skin, 0.6), 1.1)
    cap = add(joint, inside, -r * 0.45)
    p.capsule(cap, add(cap, u2, r * 0.3), r * 0.32, r * 0.26, shade(skin, 1.12), light=1.25, dark=0.95,
              outline=0.0)


def _arm(p, sk, look, side, g, depth, pose):
    sh, el, wr, fa = sk.arm[side]
    skin = _tint(look.skin, depth)
    ra, rb = [r * g for r in RADII["upper_arm"]]
    fr_a, fr_b = [r * g for r in RADII["forearm"]]
    if look.belly > 0:
        ra, rb = ra * 1.08, rb * 1.08
    # Shoulder and biceps swell towards the shoulder, the forearm just below the elbow.
    p.muscle(sh, el, ra * 1.25, rb, skin, bulge=1.06, at=0.3)
    if look.armbands:
        p.band(sh, el, 0.4, 0.56, ra * 1.1, rb * 1.1, _tint(look.armbands, depth), light=1.5)
    p.muscle(el, wr, fr_a, fr_b, skin, bulge=1.14, at=0.28)
    if look.sleeve <= 1.0:
        _joint_mark(p, sh, el, wr, rb, skin)
    if look.sleeve > 0:
        top = _tint(look.top_color, depth)
        p.capsule(lerp(sh, el, -0.05), el, ra * 1.45, rb * 1.25, top)
        if look.sleeve > 1.0:
            end = lerp(el, wr, min(look.sleeve - 1.0, 1.0))
            p.capsule(el, end, rb * 1.22, fr_b * 1.35, top)
            if look.top == "jacket" and look.sleeve >= 1.9:
                p.band(el, end, 0.82, 1.0, rb * 1.22, fr_b * 1.35, _tint(look.top_trim, depth))
    _hand(p, sk, look, wr, fa, g, depth, pose.get(side + "_hand") == "open")


def _leg(p, sk, look, side, g, depth):
    hp, kn, an = sk.leg[side]
    heel, toe, shl, sto, f, n = sk.foot[side]
    skin = _tint(look.skin, depth)
    ta, tb = [r * g for r in RADII["thigh"]]
    sa, sb = [r * g for r in RADII["shin"]]
    # Foot: a wedge from the heel to the toes.
    foot_color = _tint(look.shoes, depth) if look.shoes else skin
    ctx = p.ctx
    ctx.move_to(*add(heel, n, -1.5))
    ctx.line_to(*add(toe, n, -0.5))
    ctx.curve_to(*add(toe, f, 5), *add(sto, f, 4), *sto)
    ctx.line_to(*shl)
    ctx.curve_to(*add(shl, f, -5), *add(heel, f, -5), *add(heel, n, -1.5))
    ctx.close_path()
    p.fill_shaded(foot_color, heel, toe, 5)
    if look.ankle_wraps:
        p.band(kn, an, 0.8, 1.02, sa * 1.1, sb * 1.12, _tint(look.ankle_wraps, depth))
    if look.shoes and look.shoe_height > 0:
        p.capsule(lerp(kn, an, 1 - look.shoe_height), an, sb * 1.08, sb * 1.15, foot_color)

    # The calf swells high on the shin, the thigh below the hip.
    p.muscle(kn, an, sa, sb, skin, bulge=1.2, at=0.3)
    if look.shoes and look.shoe_height > 0:
        p.capsule(lerp(kn, an, 1 - look.shoe_height), an, sb * 1.1, sb * 1.15, foot_color)
        p.band(kn, an, 1 - look.shoe_height, 1.04 - look.shoe_height, sa * 1.12, sb * 1.12, shade(foot_color, 1.5))
    p.muscle(hp, kn, ta, tb, skin, bulge=1.05, at=0.35)
    if look.leg_cover < 1.0:
        _joint_mark(p, hp, kn, an, tb, skin)
    cover = look.leg_cover
    bc = _tint(look.bottom_color, depth)
    loose = 1.25 if look.bottom in ("gi", "dobok", "trousers") else 1.1
    if look.bottom in ("shorts",):
        loose = 1.32
    if cover > 0:
        end = lerp(hp, kn, min(cover, 1.0))
        r_top, r_end = ta * (loose + 0.05), lerp((ta, 0), (tb, 0), min(cover, 1.0))[0] * loose
        if cover < 1.0:
            # Short legs end in a straight hem rather than a rounded cap.
            p.capsule(hp, hp, r_top, 0, bc)
            p.band(hp, end, 0.0, 1.0, r_top, r_end, bc)
        else:
            p.capsule(hp, end, r_top, r_end, bc)
        if cover > 1.0:
            end2 = lerp(kn, an, cover - 1.0)
            p.capsule(kn, end2, tb * loose, sb * loose * 1.25, bc)
        if look.bottom_stripe and cover > 1.0:
            # Side stripe down the outer seam.
            p.line([lerp(hp, kn, 0.1), kn, lerp(kn, an, cover - 1.05)], _tint(look.bottom_trim, depth),
                   (2.2 if look.bottom == "long_trunks" else 3.4) * g)
        if look.bottom in ("trunks", "shorts") and cover <= 1.0:
            ra_, rb_ = ta * (loose + 0.05), lerp((ta, 0), (tb, 0), min(cover, 1.0))[0] * loose
            p.band(hp, end, 0.8, 1.0, ra_ * 1.02, rb_ * 1.02, _tint(look.bottom_trim, depth))


def _torso_points(sk, look, g):
    """Outline of chest, belly and hips in torso coordinates turned into cell points."""
    up, fwd, hip = sk.up, sk.fwd, sk.hip
    T = sk.L["torso"]

    def pt(u, v):
        return add(add(hip, up, u * T), fwd, v * g)

    b = look.belly
    front = [pt(1.0, 7), pt(0.8, 20), pt(0.55, 17 + b * 8), pt(0.3, 15 + b * 12), pt(0.05, 16 + b * 5),
             pt(-0.14, 12)]
    back = [pt(-0.16, -16), pt(0.06, -18), pt(0.35, -15), pt(0.68, -17.5), pt(0.96, -13)]
    return front, back, pt


def _front_v(look, u):
    """How far forward (in torso units) the bare body's front outline lies at height u of the torso,
    read off the outline's points (_torso_points)."""
    b = look.belly
    front = [(1.0, 7), (0.8, 20), (0.55, 17 + b * 8), (0.3, 15 + b * 12), (0.05, 16 + b * 5), (-0.14, 12)]
    for (u0, v0), (u1, v1) in zip(front, front[1:]):
        if u1 <= u <= u0:
            return v0 + (v1 - v0) * (u0 - u) / (u0 - u1)
    return front[-1][1]


def _smooth_path(ctx, pts):
    ctx.move_to(*pts[0])
    n = len(pts)
    for i in range(n):
        p0, p1, p2, p3 = pts[i - 1], pts[i], pts[(i + 1) % n], pts[(i + 2) % n]
        c1 = (p1[0] + (p2[0] - p0[0]) / 6, p1[1] + (p2[1] - p0[1]) / 6)
        c2 = (p2[0] - (p3[0] - p1[0]) / 6, p2[1] - (p3[1] - p1[1]) / 6)
        ctx.curve_to(c1[0], c1[1], c2[0], c2[1], p2[0], p2[1])
    ctx.close_path()


def _torso(p, sk, look, g):
    ctx = p.ctx
    front, back, pt = _torso_points(sk, look, g)
    outline = front + back
    skin = look.skin
    # Neck first so the collar covers it.
    p.capsule(sk.neck_base, add(sk.head, sk.up, sk.L["head_r"] * 0.2), *[r * g for r in RADII["neck"]], skin)
    top = look.top
    body_color = look.top_color if top in ("gi", "dobok", "jacket", "vest") else skin
    _smooth_path(ctx, outline)
    p.fill_shaded(body_color, sk.hip, add(sk.hip, sk.fwd, 10), 18 * g)
    if top == "none":
        # Chest and belly lines for a bare torso.
        c = shade(skin, 0.62)
        p.line([pt(0.62, 2), pt(0.66, 9), pt(0.6, 14)], c, 1.2)
        if look.belly < 0.5:
            p.line([pt(0.45, 9), pt(0.22, 9.5)], c, 1.0)
        p.line([pt(0.86, -6), pt(0.72, -7)], c, 1.0)
    else:
        trim = look.top_trim
        if top in ("gi", "dobok"):
            # Crossed lapels from the neck down to the belt.
            p.line([pt(0.97, -2), pt(0.55, 10), pt(0.25, 11.5)], shade(body_color, 0.55), 6.6 * g if top == "dobok" else 2.0)
            if top == "dobok":
                # The dobok's dark collar is the one detail that tells it from a gi at fight size.
                p.line([pt(0.97, -2), pt(0.55, 10), pt(0.25, 11.5)], trim, 5.6 * g)
            p.line([pt(0.9, -8), pt(0.7, 4)], shade(body_color, 0.6), 1.2)
        elif top == "jacket":
            # Standing collar and a row of knotted buttons.
            p.capsule(pt(0.98, -4), pt(1.02, 7), 4 * g, 4 * g, trim)
            for u in (0.82, 0.66, 0.5, 0.34):
                p.line([pt(u, 8), pt(u, 15)], trim, 2.0)


def _hips(p, sk, look, g):
    """What sits over the tops of the thighs: the jacket's skirt, the trunks' seat and waistband, the
    belt or cord. Drawn after the near leg so the leg seems to come out from under the garment."""
    ctx = p.ctx
    _, _, pt = _torso_points(sk, look, g)
    b = look.belly
    top = look.top
    if top in ("gi", "dobok", "jacket"):
        skirt = [pt(0.24, 16 + b * 10), pt(0.04, 17.5 + b * 5), pt(-0.3, 15), pt(-0.34, -18), pt(0.04, -19),
                 pt(0.24, -17.5)]
        _smooth_path(ctx, skirt)
        p.fill_shaded(look.top_color, sk.hip, add(sk.hip, sk.fwd, 10), 18 * g)
        if top == "jacket":
            p.band(pt(-0.3, 0), pt(0.24, 0), 0.0, 0.12, 18 * g, 18 * g, look.top_trim)
    else:
        hip_color = look.bottom_color if look.bottom != "none" else look.skin
        # The waist follows the belly's outline, so a big belly is not crossed by a floating band.
        waist = [pt(0.16, _front_v(look, 0.16) + 1), pt(-0.18, 14), pt(-0.22, -17), pt(0.16, -17)]
        ctx.move_to(*waist[0])
        for q in waist[1:]:
            ctx.line_to(*q)
        ctx.close_path()
        p.fill_shaded(hip_color, sk.hip, add(sk.hip, sk.fwd, 10), 16 * g)
        p.capsule(pt(0.14, -16.5), pt(0.14, _front_v(look, 0.14) - 2.5), 3.4 * g, 3.4 * g, look.bottom_trim,
                  light=1.4)
    if look.belt:
        front = _front_v(look, 0.13) - 2.5 if top == "none" else 16 + look.belly * 8
        p.capsule(pt(0.13, -16.5), pt(0.13, front), 3.4 * g, 3.4 * g, look.belt, light=1.4)
        knot = pt(0.13, front - 0.5)
        p.capsule(knot, add(add(knot, sk.up, -14 * g), sk.fwd, 3), 2.4 * g, 2.2 * g, look.belt)
        p.capsule(knot, add(add(knot, sk.up, -12 * g), sk.fwd, -3), 2.4 * g, 2.2 * g, shade(look.belt, 0.85))
        p.capsule(knot, knot, 3.6 * g, 0, look.belt, light=1.5)
    if look.cord:
        p.capsule(pt(0.1, -16.5), pt(0.1, 15.5), 1.9 * g, 1.9 * g, look.cord, light=1.5)
        end = pt(0.1, 14)
        p.line([end, add(add(end, sk.up, -20 * g), sk.fwd, 2)], look.cord, 2.2 * g)


def _head(p, sk, look, g, pose):
    ctx = p.ctx
    c = sk.head
    r = sk.L["head_r"]
    a = math.radians(sk.head_angle)
    up = (math.sin(a), -math.cos(a))
    fwd = (math.cos(a), math.sin(a))

    def hp(u, v):
        return add(add(c, up, u * r), fwd, v * r)

    skin = look.skin
    # Skull and face in profile: round back of the head, brow, nose, mouth and jaw to the front.
    pts = [hp(1.0, 0.1), hp(0.75, 0.75), hp(0.3, 0.98), hp(0.05, 1.12), hp(-0.2, 0.95), hp(-0.55, 0.88),
           hp(-0.95, 0.55), hp(-1.05, 0.0), hp(-0.7, -0.7), hp(0.1, -1.0), hp(0.75, -0.7)]
    _smooth_path(ctx, pts)
    p.fill_shaded(skin, hp(-1, 0), hp(1, 0), r)
    ink = shade(skin, 0.3)
    # Eye (the white, and the iris looking ahead), brow, nostril and mouth: drawn large enough to
    # read at fight size, where the head is about twenty pixels across.
    p.capsule(hp(0.2, 0.55), hp(0.2, 0.78), 2.1, 1.9, (0.97, 0.95, 0.92), outline=0.6)
    p.capsule(hp(0.2, 0.72), hp(0.2, 0.76), 1.5, 1.5, (0.1, 0.07, 0.05), outline=0.0)
    p.line([hp(0.45, 0.45), hp(0.42, 0.86)], shade(look.hair, 0.9), 2.4)
    p.line([hp(-0.08, 0.98), hp(-0.16, 0.9)], shade(skin, 0.55), 1.1)
    p.line([hp(-0.48, 0.58), hp(-0.46, 0.84)], shade(skin, 0.38), 1.5)
    # Ear.
    p.capsule(hp(0.1, -0.14), hp(-0.12, -0.18), 2.6, 2.2, shade(skin, 0.9), outline=0.8)
    if look.beard:
        # A short beard along the jaw and chin.
        p.line([hp(-0.05, -0.2), hp(-0.55, 0.05), hp(-0.85, 0.45), hp(-0.72, 0.85), hp(-0.45, 0.9)],
               look.beard, 3.2)
    style = look.hair_style
    hair = look.hair
    if style != "bald":
        hpts = {
            "short": [hp(1.08, 0.05), hp(0.85, 0.7), hp(0.55, 0.8), hp(0.55, 0.2), hp(0.3, -0.3), hp(0.0, -0.95),
                      hp(0.5, -0.95), hp(0.95, -0.55)],
            "crop": [hp(1.04, 0.1), hp(0.8, 0.68), hp(0.6, 0.72), hp(0.7, 0.1), hp(0.4, -0.5), hp(0.2, -0.98),
                     hp(0.7, -0.8)],
            "spiky": [hp(1.35, 0.2), hp(0.95, 0.65), hp(1.1, 0.75), hp(0.55, 0.8), hp(0.5, 0.2), hp(0.2, -0.5),
                      hp(-0.2, -1.05), hp(0.4, -1.25), hp(0.6, -0.95), hp(1.0, -0.9), hp(1.2, -0.4)],
            "long": [hp(1.1, 0.1), hp(0.85, 0.72), hp(0.55, 0.8), hp(0.55, 0.2), hp(0.2, -0.4), hp(-0.6, -0.6),
                     hp(-1.3, -1.0), hp(-1.1, -1.3), hp(0.3, -1.1), hp(0.95, -0.6)],
            "afro": [hp(1.2, 0.55), hp(0.75, 0.82), hp(0.55, 0.45), hp(0.45, 0.05), hp(0.0, -0.35),
                     hp(-0.2, -1.15), hp(0.4, -1.45), hp(1.05, -1.35), hp(1.5, -0.7), hp(1.55, 0.0)],
            "topknot": [hp(1.05, 0.1), hp(0.85, 0.7), hp(0.55, 0.8), hp(0.55, 0.2), hp(0.2, -0.45), hp(-0.1, -0.98),
                        hp(0.5, -0.95), hp(0.95, -0.55)],
            "mohawk": [hp(1.45, 0.35), hp(0.9, 0.6), hp(0.85, 0.2), hp(0.9, -0.4), hp(0.2, -0.95), hp(0.3, -1.15),
                       hp(1.2, -0.6)],
            # Shaved close: a thin shell over the skull.
            "buzz": [hp(1.03, 0.15), hp(0.82, 0.62), hp(0.68, 0.66), hp(0.8, 0.1), hp(0.55, -0.55),
                     hp(0.25, -0.96), hp(0.75, -0.78)],
            "ponytail": [hp(1.08, 0.05), hp(0.85, 0.7), hp(0.55, 0.8), hp(0.6, 0.25), hp(0.35, -0.3),
                         hp(0.1, -0.95), hp(0.55, -0.98), hp(0.95, -0.6)],
        }[style]
        _smooth_path(ctx, hpts)
        # Dark hair gets a lighter sheen so it does not melt into the dark background.
        p.fill_shaded(hair, hp(1, 0), hp(-1, 0), r, light=1.35 if max(hair) > 0.25 else 1.22)
        if style == "topknot":
            p.capsule(hp(1.05, -0.45), hp(1.2, -0.6), 4.5, 4.5, hair, light=1.35)
        if style == "ponytail":
            # Tied at the back of the head, the tail hanging and swinging a little behind.
            p.capsule(hp(0.45, -0.95), hp(0.5, -1.15), 3.6, 3.6, shade(hair, 0.8), light=1.3)
            p.capsule(hp(0.5, -1.15), hp(-0.9, -1.55), 4.2, 2.4, hair, light=1.35 if max(hair) > 0.25 else 1.22)
        if style == "long":
            p.capsule(hp(0.2, -0.95), hp(-1.6, -1.3), 4.5, 3.0, hair, light=1.3)
    if look.headband:
        p.capsule(hp(0.62, 0.95), hp(0.72, -1.0), 2.8, 2.8, look.headband, light=1.5)
        knot = hp(0.66, -1.02)
        p.capsule(knot, add(add(knot, fwd, -11), up, -5), 2.4, 1.6, look.headband)
        p.capsule(knot, add(add(knot, fwd, -9), up, -11), 2.2, 1.5, shade(look.headband, 0.8))
    if pose.get("face") == "hurt":
        p.line([hp(0.28, 0.55), hp(0.12, 0.78)], ink, 1.4)
