# The twelve characters: build (statistics and reaction timings), the two control sets with a move
# for every gesture, the CPU's distances, think styles and scripts, and the texts of the tutorial
# pages. Moves come from movelib and are retuned here to give each fighter its own feel.
from movelib import (AIRBORNE, ARMADA, AU, AXE_KICK, BACK_DASH, BODY, BODY_BLOW, CLINCH_KNEE, CRESCENT, DASH_IN,
                     DOUBLE_KICK, DOUBLE_PALM, DUCK, ELBOW, ELBOW_DOWN, ESQUIVA, FRONT_KICK, GINGA_STEP,
                     HIT_CRUSH, HIT_HEAVY, HOOK, JAB, JUMP_KICK, JUMP_KNEE, KNEE, LOW_KICK, LOW_PROFILE,
                     LUNGE_STRAIGHT, MEIA_LUA, POWER_STRAIGHT, RASTEIRA, ROUND_HIGH, ROUND_MID, SHOULDER,
                     SIDE_KICK, SND_SHOUT, SPIN_BACK_KICK, SPIN_HOOK_KICK, STEP_BACK, STEP_IN, STOMP_PUNCH,
                     STRAIGHT, SWAY, SWEEP, TEEP, TORNADO, UNBLOCKABLE, UNTOUCHABLE, UPPERCUT)

# Control code -> (gesture name, file key, Japanese gesture name).
GESTURES = {
    0: ("no gesture", "None", "操作なし"),
    1: ("tap", "Tap01", "タップ"),
    2: ("second tap", "Tap02", "2回目のタップ"),
    3: ("third tap", "Tap03", "3回目のタップ"),
    4: ("charged tap", "TapCharge", "長押しして離す"),
    5: ("right flick", "RightFlick01", "右フリック"),
    6: ("second right flick", "RightFlick02", "2回目の右フリック"),
    7: ("charged right flick", "RightFlickCharge", "長押し右フリック"),
    8: ("left flick", "LeftFlick", "左フリック"),
    9: ("charged left flick", "LeftFlickCharge", "長押し左フリック"),
    10: ("up flick", "UpFlick", "上フリック"),
    11: ("charged up flick", "UpFlickCharge", "長押し上フリック"),
    12: ("down flick", "DownFlick", "下フリック"),
    13: ("charged down flick", "DownFlickCharge", "長押し下フリック"),
}

STANCE_A = {"stance": ("stance_a", "stance_a2"), "guard": "guard_a", "step": ("step_fwd_a", "step_back_a")}
STANCE_B = {"stance": ("stance_b", "stance_b2"), "guard": "guard_b", "step": ("step_fwd_b", "step_back_b")}


def stance(base, **over):
    d = dict(base)
    d.update(over)
    return d


def build(weight, hp_max, hp_rec, stmn_max, stmn_rec, flinch=1, fall=4, block=5):
    """flinch: count of a hit reaction's first entry; fall: counts of the falls; block: count of the
    guard reaction (it ignores the stun)."""
    return {"weight": weight, "hp_max": hp_max, "hp_rec": hp_rec, "stmn_max": stmn_max, "stmn_rec": stmn_rec,
            "flinch": flinch, "fall": fall, "block": block}


def ai(suitable, think, maai, maai_far, avoid=(60, 60)):
    return {"suitable": suitable, "think": think, "maai": maai, "maai_far": maai_far, "avoid": avoid}


# ---------------------------------------------------------------------------------------------------
# 1 Karate01: fast and light; long-range point fighting (A) and close counters (B).
KIZAMI = JAB.with_(key="kizami", en="Kizami-zuki (lead punch)", ja="刻み突き", reach=88, power=55, cost=35)
GYAKU = STRAIGHT.with_(key="gyaku", en="Gyaku-zuki (reverse punch)", ja="逆突き", reach=96, power=95, t=(1, 2, 3, 1))
MAE_GERI = FRONT_KICK.with_(key="mae_geri", en="Mae-geri (front kick)", ja="前蹴り", t=(2, 2, 3, 1), power=110)
JODAN = ROUND_HIGH.with_(key="jodan", en="Jodan mawashi-geri", ja="上段回し蹴り", t=(3, 2, 3, 1), power=150)
KARATE01 = {
    "number": 1, "key": "karate01", "style": "karate", "file": "chara_karate01.xml", "name": "Karate01",
    "build": build(18, 2400, 1, 1000, 6),
    "ai": ai((0, 0), (1, 1), (96, 88), 125),
    "sets": [
        stance(STANCE_A, en="point-fighting stance: long range, quick in and out",
               ja="組手の構え：遠い間合いから素早く出入りする", drift=-4, gestures={
                   1: KIZAMI, 2: GYAKU, 3: MAE_GERI,
                   4: POWER_STRAIGHT.with_(key="oi_power", en="Oi-zuki (full lunge punch)", ja="追い突き", foot=9),
                   5: STEP_IN, 6: LUNGE_STRAIGHT.with_(key="oi", en="Oi-zuki (lunge punch)", ja="追い突き（踏み込み）"),
                   7: SIDE_KICK.with_(key="yoko", en="Yoko-geri (side thrust kick)", ja="横蹴り", foot=8, impact=1,
                                      cost=170, power=190, sound=SND_SHOUT),
                   8: STEP_BACK, 9: BACK_DASH, 10: JODAN,
                   11: SPIN_HOOK_KICK.with_(key="ura", en="Ura-mawashi-geri (spinning hook kick)",
                                            ja="裏回し蹴り", impact=2),
                   12: LOW_KICK.with_(key="gedan", en="Gedan mawashi-geri (low kick)", ja="下段回し蹴り"),
                   13: SWEEP.with_(key="ashibarai", en="Ashi-barai (foot sweep)", ja="足払い")},
               scripts=[["step_in", "kizami", "gyaku", "mae_geri"], ["kizami", "jodan"], ["step_in", "oi", "gyaku"],
                        ["gedan", "jodan"], ["step_back", "yoko"], ["kizami", "gyaku", "ura"]]),
        stance(STANCE_B, en="counter stance: short range, sharp punches and answers",
               ja="迎え撃ちの構え：近い間合いで鋭く突き、切り返す", drift=2, gestures={
                   1: GYAKU.with_(key="b_gyaku", t=(1, 2, 2, 1), reach=92, cost=45, power=85),
                   2: HOOK.with_(key="kagi", en="Kagi-zuki (hook punch)", ja="鉤突き", t=(2, 2, 3, 1)),
                   3: None,
                   4: UPPERCUT.with_(key="age", en="Age-zuki (rising punch)", ja="上げ突き", impact=1, power=190,
                                     cost=150, t=(4, 2, 4, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   5: STEP_IN, 6: KNEE.with_(key="hiza", en="Hiza-geri (knee)", ja="膝蹴り"),
                   7: FRONT_KICK.with_(key="b_mae_dash", en="Driving mae-geri", ja="踏み込み前蹴り", foot=12, cost=110,
                                       power=150, back=46),
                   8: STEP_BACK, 9: SWAY, 10: CRESCENT.with_(key="mikazuki", en="Mikazuki-geri (crescent kick)",
                                                           ja="三日月蹴り"),
                   11: AXE_KICK.with_(key="kakato", en="Kakato-otoshi (axe kick)", ja="踵落とし", impact=1),
                   12: DUCK, 13: SWEEP.with_(key="b_barai", en="Deashi-barai (sweep)", ja="出足払い", t=(2, 2, 4, 1))},
               scripts=[["b_gyaku", "kagi"], ["sway", "b_gyaku", "kagi"], ["duck", "age"], ["hiza", "b_gyaku"],
                        ["step_in", "b_gyaku", "kagi"], ["b_barai", "kakato"]]),
    ],
    "en": {"style": "karate", "summary": "Fast and light: quick punches, long front and round kicks, sharp counters.",
           "tips": ["Set A keeps the opponent at kicking range: tap three times for kizami-zuki, gyaku-zuki and "
                    "mae-geri.", "Set B waits close in: sway or duck, then answer with gyaku-zuki and kagi-zuki.",
                    "The spinning hook kick (charged up flick) is a finisher: land it when the opponent has "
                    "just missed."]},
    "ja": {"style": "空手", "summary": "軽くて速い。素早い突き、遠くまで届く前蹴りと回し蹴り、鋭いカウンター。",
           "tips": ["Aセットは蹴りの間合いを保つ型。3回タップで刻み突き・逆突き・前蹴りとつながる。",
                    "Bセットは近くで待つ型。スウェーやダッキングでかわしてから逆突きと鉤突きで返そう。",
                    "長押し上フリックの裏回し蹴りは決め技。相手が空振りした直後に狙おう。"]},
}

# ---------------------------------------------------------------------------------------------------
# 2 Karate02: heavy; strong straight punches and low kicks (A) and a power stance with impact (B).
K2_TSUKI = JAB.with_(key="k2_tsuki", en="Kizami-zuki", ja="刻み突き", t=(2, 2, 3, 1), power=65, reach=84, cost=45,
                     counter=1.2)
K2_GYAKU = STRAIGHT.with_(key="k2_gyaku", en="Gyaku-zuki", ja="逆突き", power=115, counter=1.3, cost=70)
K2_GEDAN = LOW_KICK.with_(key="k2_gedan", en="Gedan mawashi-geri (heavy low kick)", ja="重い下段回し蹴り", power=140,
                          t=(3, 2, 3, 1), cost=80)
KARATE02 = {
    "number": 2, "key": "karate02", "style": "karate", "file": "chara_karate02.xml", "name": "Karate02",
    "build": build(28, 3100, 1, 1100, 5, flinch=1, fall=5),
    "ai": ai((0, -150), (2, 2), (90, 80), 120),
    "sets": [
        stance(STANCE_A, en="full-contact stance: straight punches and heavy low kicks",
               ja="実戦の構え：まっすぐな突きと重い下段", drift=3, gestures={
                   1: K2_TSUKI, 2: K2_GYAKU, 3: K2_GEDAN,
                   4: POWER_STRAIGHT.with_(key="k2_seiken", en="Seiken-zuki (power punch)", ja="正拳突き",
                                           power=260, impact=1),
                   5: STEP_IN.with_(foot=8), 6: None,
                   7: FRONT_KICK.with_(key="k2_mae", en="Driving mae-geri", ja="押し込む前蹴り", foot=10, power=160,
                                       back=56, cost=120, t=(4, 2, 4, 1)),
                   8: STEP_BACK.with_(foot=-8), 9: BACK_DASH.with_(foot=-12),
                   10: ROUND_HIGH.with_(key="k2_jodan", en="Jodan mawashi-geri", ja="上段回し蹴り", power=180),
                   11: SPIN_BACK_KICK.with_(key="k2_ushiro", en="Ushiro-geri (spinning back kick)", ja="後ろ蹴り",
                                            impact=2, power=270),
                   12: ROUND_MID.with_(key="k2_chudan", en="Chudan mawashi-geri", ja="中段回し蹴り"),
                   13: SWEEP.with_(key="k2_barai", en="Ashi-barai", ja="足払い", power=140)},
               scripts=[["step_in", "k2_tsuki", "k2_gyaku", "k2_gedan"], ["k2_gyaku", "k2_gedan"],
                        ["k2_chudan", "k2_tsuki"], ["step_in", "k2_mae"], ["k2_tsuki", "k2_jodan"]]),
        stance(STANCE_B, en="power stance: slow, crushing blows with impact",
               ja="剛の構え：遅いが重く、衝撃のある一撃", drift=2, gestures={
                   1: K2_GYAKU.with_(key="k2b_gyaku", t=(3, 2, 3, 1), power=140, stun=22, cost=80),
                   2: HOOK.with_(key="k2b_kagi", en="Kagi-zuki", ja="鉤突き", power=150, counter=1.3), 3: None,
                   4: UPPERCUT.with_(key="k2b_age", en="Age-zuki (crushing rising punch)", ja="上げ突き", impact=2,
                                     power=280, cost=210, t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   5: STEP_IN.with_(foot=8), 6: ELBOW.with_(key="k2b_empi", en="Empi-uchi (elbow)", ja="猿臂打ち"),
                   7: KNEE.with_(key="k2b_hiza", en="Flying hiza-geri", ja="飛び膝蹴り", foot=12, power=200,
                                 cost=150, impact=1, sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   8: STEP_BACK.with_(foot=-8), 9: SWAY,
                   10: AXE_KICK.with_(key="k2b_kakato", en="Kakato-otoshi", ja="踵落とし", power=230),
                   11: SPIN_HOOK_KICK.with_(key="k2b_ura", en="Ura-mawashi-geri", ja="裏回し蹴り", impact=1),
                   12: LOW_KICK.with_(key="k2b_gedan", en="Gedan-geri", ja="下段蹴り", power=150, cost=85),
                   13: SWEEP.with_(key="k2b_barai", en="Sweep", ja="足払い", power=150)},
               scripts=[["k2b_gyaku", "k2b_kagi"], ["k2b_gedan", "k2b_gyaku"], ["step_in", "k2b_empi", "k2b_kagi"],
                        ["k2b_kakato"], ["k2b_gyaku", "k2b_age"]]),
    ],
    "en": {"style": "karate", "summary": "Heavy and patient: strong straight punches, heavy low kicks, crushing "
                                         "counters with impact.",
           "tips": ["Set A: tap three times for kizami-zuki, gyaku-zuki and a heavy low kick.",
                    "Set B is slow: every blow costs more but hits hard; the charged tap is an impact finisher.",
                    "Being heavy, Karate02 is barely pushed back: stand your ground and trade."]},
    "ja": {"style": "空手", "summary": "重く粘り強い。強い突き、重い下段、衝撃のある反撃。",
           "tips": ["Aセット：3回タップで刻み突き・逆突き・重い下段蹴り。",
                    "Bセットは遅いが一撃が重い。長押しタップの上げ突きは衝撃の決め技。",
                    "体重があるので押し戻されにくい。下がらずに打ち合おう。"]},
}

# ---------------------------------------------------------------------------------------------------
# Boxers: punches only; quick three-tap chains; good guard (except Boxing03).


def boxer_sets(prefix, a_en, a_ja, b_en, b_ja, jab_power=50, power=1.0, speed=0, scripts_a=None, scripts_b=None,
               stance_b=STANCE_B, drift=(-4, 3)):
    p = prefix

    def pw(v):
        return int(round(v * power))

    jab = JAB.with_(key=p + "jab", power=jab_power, t=(1, 2, 2 + speed, 1))
    one_two = STRAIGHT.with_(key=p + "straight", power=pw(90), t=(1, 2, 3 + speed, 1))
    hook = HOOK.with_(key=p + "hook", power=pw(120), t=(2, 2, 3 + speed, 1))
    a = stance(STANCE_A, en=a_en, ja=a_ja, drift=drift[0], gestures={
        1: jab, 2: one_two, 3: hook,
        4: POWER_STRAIGHT.with_(key=p + "cross", en="Power cross", ja="渾身の右ストレート", power=pw(230), impact=1),
        5: STEP_IN.with_(foot=10), 6: LUNGE_STRAIGHT.with_(key=p + "lunge", power=pw(85)),
        7: DASH_IN.with_(key=p + "dash"), 8: STEP_BACK.with_(foot=-10), 9: BACK_DASH,
        10: UPPERCUT.with_(key=p + "upper", power=pw(130)),
        11: UPPERCUT.with_(key=p + "upper_power", en="Rising uppercut", ja="渾身のアッパー", power=pw(240), impact=2,
                           cost=200, t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
        12: SWAY, 13: BODY_BLOW.with_(key=p + "body_power", en="Liver blow", ja="レバーブロー", power=pw(180),
                                       cost=130, t=(4, 2, 4, 1))})
    a["scripts"] = scripts_a or [[p + "jab", p + "straight", p + "hook"], ["step_in", p + "jab", p + "jab"],
                                 [p + "jab", p + "upper"], [p + "lunge", p + "straight"]]
    b = stance(stance_b, en=b_en, ja=b_ja, drift=drift[1], gestures={
        1: HOOK.with_(key=p + "b_hook", power=pw(110), t=(2, 2, 2 + speed, 1), cost=60),
        2: BODY_BLOW.with_(key=p + "b_body", power=pw(110), t=(1, 2, 3 + speed, 1)),
        3: UPPERCUT.with_(key=p + "b_upper", power=pw(130), t=(2, 2, 4 + speed, 1)),
        4: HOOK.with_(key=p + "b_power_hook", en="Power hook", ja="渾身のフック", power=pw(230), cost=190, impact=1,
                      t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
        5: STEP_IN.with_(foot=10), 6: BODY_BLOW.with_(key=p + "b_step_body", en="Stepping body blow",
                                                      ja="踏み込みボディ", foot=9, power=pw(100)),
        7: DASH_IN.with_(key=p + "b_dash"), 8: STEP_BACK.with_(foot=-10), 9: DUCK,
        10: UPPERCUT.with_(key=p + "b_short_upper", en="Short uppercut", ja="ショートアッパー", power=pw(110),
                           t=(2, 2, 3, 1), cost=70),
        11: HOOK.with_(key=p + "b_overhand", en="Overhand", ja="オーバーハンド", kind=7, power=pw(240), impact=2,
                       cost=210, reach=80, t=(6, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
        12: DUCK, 13: BODY_BLOW.with_(key=p + "b_liver", en="Liver blow", ja="レバーブロー", power=pw(190), cost=140,
                                      t=(4, 2, 4, 1), hitsound=HIT_CRUSH)})
    b["scripts"] = scripts_b or [[p + "b_hook", p + "b_body", p + "b_upper"], ["step_in", p + "b_body", p + "b_hook"],
                                 ["duck", p + "b_upper"], [p + "b_step_body", p + "b_hook"]]
    return [a, b]


BOXING01 = {
    "number": 3, "key": "boxer01", "style": "boxing", "file": "chara_box01.xml", "name": "Boxing01",
    "build": build(20, 2600, 1, 1000, 6, block=4),
    "ai": ai((0, -700), (0, 0), (90, 74), 100),
    "sets": boxer_sets("", "out-boxing: jab, straight, hook from range",
                       "アウトボクシング：遠めからジャブ・ストレート・フック",
                       "in-fighting: hooks, body blows and uppercuts up close",
                       "インファイト：近距離でフック・ボディ・アッパー",
                       scripts_a=[["jab", "straight", "hook"], ["step_in", "jab"], ["step_in", "jab", "straight"],
                                  ["jab", "upper"]],
                       scripts_b=[["step_in", "b_hook", "b_body"], ["b_hook"], ["b_body", "b_upper"]]),
    "en": {"style": "boxing", "summary": "A textbook boxer: fast three-punch chains and a solid guard.",
           "tips": ["Set A: tap, tap, tap for jab, straight and hook; they combine when tapped quickly.",
                    "Set B fights close: hooks, body blows and uppercuts; duck with a down flick.",
                    "Hold Guard when the opponent starts a big kick, then answer with a chain."]},
    "ja": {"style": "ボクシング", "summary": "お手本どおりのボクサー。速い3連打と堅いガード。",
           "tips": ["Aセット：タップ3回でジャブ・ストレート・フック。素早くタップすればつながる。",
                    "Bセットは接近戦。フック・ボディ・アッパー。下フリックでダッキング。",
                    "相手が大技を出したらガードを押し、受けてから連打で返そう。"]},
}

BOXING02 = {
    "number": 4, "key": "boxer02", "style": "boxing", "file": "chara_box02.xml", "name": "Boxing02",
    "build": build(22, 2800, 1, 1050, 6, block=4),
    "ai": ai((0, 0), (2, 2), (92, 76), 100),
    "sets": boxer_sets("", "orthodox counter-puncher: sway, slip and answer",
                       "オーソドックスのカウンターパンチャー：かわして打ち返す",
                       "southpaw pressure: step in with the body shots",
                       "サウスポーで前進：ボディで攻め込む", jab_power=60, power=1.15,
                       scripts_a=[["sway", "straight", "hook"], ["jab", "straight", "hook"], ["jab", "jab", "upper"],
                                  ["lunge", "straight", "hook"], ["step_back", "cross"]],
                       scripts_b=[["b_step_body", "b_hook", "b_upper"], ["duck", "b_upper", "b_hook"],
                                  ["b_hook", "b_body", "b_upper"], ["step_in", "b_liver"]]),
    "en": {"style": "boxing", "summary": "A counter-puncher who switches to southpaw to press forward.",
           "tips": ["Set A: sway back with a down flick, then tap three times to counter.",
                    "Set B is southpaw: the stepping body blow (second right flick) closes the distance.",
                    "Counters during the opponent's wind-up deal extra damage: watch for the big moves."]},
    "ja": {"style": "ボクシング", "summary": "カウンターを得意とし、サウスポーに切り替えて前に出るボクサー。",
           "tips": ["Aセット：下フリックでスウェーしてから3回タップで打ち返す。",
                    "Bセットはサウスポー。2回目の右フリックの踏み込みボディで距離を詰める。",
                    "相手の溜め動作中に当てるとカウンターで大ダメージ。大技を見逃すな。"]},
}

# Boxing03 never guards: his idle family has no guard, his moves are tough (low counter damage).
BOX3 = "x_"
BOXING03 = {
    "number": 5, "key": "boxer03", "style": "boxing", "file": "chara_box03.xml", "name": "Boxing03",
    "build": build(34, 4000, 1, 1200, 5, flinch=0, fall=5),
    "can_guard": False,
    "ai": ai((-120, 0), (2, 2), (80, 74), 96),
    "sets": boxer_sets(BOX3, "brawler: wide hooks and heavy rights, walking through punches",
                       "喧嘩屋：大振りのフックと重い右で打たれながら前へ",
                       "bull rush: body shots and uppercuts at close range",
                       "猛進：至近距離のボディとアッパー", jab_power=70, power=1.6, speed=0,
                       scripts_a=[[BOX3 + "jab", BOX3 + "straight", BOX3 + "hook"], [BOX3 + "dash", BOX3 + "hook"],
                                  [BOX3 + "jab", BOX3 + "cross"], ["step_in", BOX3 + "straight", BOX3 + "hook"],
                                  [BOX3 + "hook", BOX3 + "upper"]],
                       scripts_b=[[BOX3 + "b_hook", BOX3 + "b_body", BOX3 + "b_upper"],
                                  [BOX3 + "b_dash", BOX3 + "b_liver"],
                                  [BOX3 + "b_step_body", BOX3 + "b_hook", BOX3 + "b_upper"],
                                  [BOX3 + "b_hook", BOX3 + "b_power_hook"]],
                       drift=(3, 4)),
    "en": {"style": "boxing", "summary": "A brawler who never guards: tough, heavy-handed, always coming forward.",
           "tips": ["There is no Guard button: take the hits and hit back harder.",
                    "His blows are slower than other boxers' but heavier; counters hurt him less.",
                    "Set B's liver blow (charged down flick) drains a tiring opponent fast."]},
    "ja": {"style": "ボクシング", "summary": "決してガードしない喧嘩屋。打たれ強く、拳が重く、常に前に出る。",
           "tips": ["ガードボタンはない。打たれても、より強く打ち返そう。",
                    "他のボクサーより遅いが一発が重い。カウンターを受けても傷が浅い。",
                    "Bセットの長押し下フリック、レバーブローで疲れた相手を一気に追い込める。"]},
}
for st in BOXING03["sets"]:
    for code, mv in list(st["gestures"].items()):
        if mv is not None and mv.is_attack:
            st["gestures"][code] = mv.with_(counter=1.1, stun=mv.stun + 4, back=mv.back + 6)
    st["gestures"][9] = STEP_BACK.with_(key="x_slow_back", en="Slow step back", ja="のっそり下がる", foot=-6,
                                        cost=10)
    st["gestures"][12] = BODY_BLOW.with_(key=f"x_low_body{st['stance'][0][-1]}", en="Short body shot",
                                         ja="ショートボディ", power=120, counter=1.1, t=(1, 2, 3, 1))
# The scripts name the retuned moves by their keys, which the retuning kept.

# ---------------------------------------------------------------------------------------------------
# Kickboxing: punches and kicks in combination, long round kicks.


def kick_sets(p, power, a_en, a_ja, b_en, b_ja, scripts_a, scripts_b, reach_bonus=0):
    def pw(v):
        return int(round(v * power))

    a = stance(STANCE_A, en=a_en, ja=a_ja, drift=-3, gestures={
        1: JAB.with_(key=p + "jab", power=pw(50)), 2: STRAIGHT.with_(key=p + "straight", power=pw(90)),
        3: ROUND_MID.with_(key=p + "mid", power=pw(140), reach=115 + reach_bonus, t=(2, 2, 3, 1)),
        4: POWER_STRAIGHT.with_(key=p + "cross", en="Power cross", ja="渾身のストレート", power=pw(220)),
        5: STEP_IN.with_(foot=10), 6: LUNGE_STRAIGHT.with_(key=p + "lunge", power=pw(80)),
        7: SIDE_KICK.with_(key=p + "push", en="Push kick on the way in", ja="踏み込み前蹴り", foot=10,
                           reach=125 + reach_bonus, power=pw(160), impact=1, cost=160, sound=SND_SHOUT),
        8: STEP_BACK.with_(foot=-10), 9: BACK_DASH,
        10: ROUND_HIGH.with_(key=p + "high", power=pw(160), reach=125 + reach_bonus),
        11: SPIN_HOOK_KICK.with_(key=p + "spin_hook", power=pw(250), impact=2, reach=125 + reach_bonus),
        12: LOW_KICK.with_(key=p + "low", power=pw(110)),
        13: SWEEP.with_(key=p + "sweep", power=pw(120))})
    a["scripts"] = scripts_a
    b = stance(STANCE_B, en=b_en, ja=b_ja, drift=3, gestures={
        1: HOOK.with_(key=p + "b_hook", power=pw(110), t=(2, 2, 2, 1), cost=65),
        2: UPPERCUT.with_(key=p + "b_upper", power=pw(120), t=(2, 2, 3, 1)),
        3: LOW_KICK.with_(key=p + "b_low", power=pw(120), t=(2, 2, 3, 1)),
        4: KNEE.with_(key=p + "b_knee", en="Jumping knee", ja="ジャンピングニー", power=pw(210), cost=160, impact=1,
                      foot=9, t=(4, 3, 4, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
        5: STEP_IN.with_(foot=10), 6: BODY_BLOW.with_(key=p + "b_body", foot=8, power=pw(100)),
        7: ROUND_MID.with_(key=p + "b_run_mid", en="Running middle kick", ja="踏み込みミドル", foot=10,
                           power=pw(170), cost=130),
        8: STEP_BACK.with_(foot=-10), 9: DUCK,
        10: ROUND_HIGH.with_(key=p + "b_high", power=pw(170), reach=120 + reach_bonus, t=(3, 2, 4, 1)),
        11: SPIN_BACK_KICK.with_(key=p + "b_spin_back", power=pw(240), impact=2),
        12: BODY_BLOW.with_(key=p + "b_liver", en="Liver hook", ja="レバーフック", power=pw(130)),
        13: SWEEP.with_(key=p + "b_sweep", power=pw(130))})
    b["scripts"] = scripts_b
    return [a, b]


KICKBOXING01 = {
    "number": 6, "key": "kickboxing01", "style": "kickboxing", "file": "chara_kick01.xml", "name": "KickBoxing01",
    "build": build(20, 2500, 1, 1000, 5),
    "ai": ai((-700, -700), (0, 0), (95, 85), 125),
    "sets": kick_sets("", 1.0, "long range: punches into round kicks", "遠い間合い：パンチから回し蹴りへ",
                      "close range: hooks, knees and low kicks", "近い間合い：フック・膝・ローキック",
                      [["step_in", "jab"], ["step_in", "jab", "straight"], ["high"], ["step_in", "low"],
                       ["jab", "mid"]],
                      [["step_in", "b_hook"], ["b_low"], ["step_in", "b_hook", "b_upper"]]),
    "en": {"style": "kickboxing", "summary": "An all-rounder: punches that lead into long round kicks.",
           "tips": ["Set A: tap three times for jab, straight and a middle round kick.",
                    "The up flick's high round kick reaches far: use it as the opponent steps in.",
                    "Set B: hook, uppercut and low kick up close; the charged tap is a jumping knee."]},
    "ja": {"style": "キックボクシング", "summary": "オールラウンダー。パンチから遠くまで届く回し蹴りへつなぐ。",
           "tips": ["Aセット：タップ3回でジャブ・ストレート・ミドルキック。",
                    "上フリックのハイキックは遠くまで届く。相手が踏み込んでくるところに合わせよう。",
                    "Bセット：近距離でフック・アッパー・ローキック。長押しタップはジャンピングニー。"]},
}

KICKBOXING02 = {
    "number": 7, "key": "kickboxing02", "style": "kickboxing", "file": "chara_kick02.xml", "name": "KickBoxing02",
    "build": build(24, 2900, 1, 1100, 6),
    "ai": ai((0, 0), (1, 2), (100, 88), 135),
    "sets": kick_sets("", 1.15, "long range: combinations ending in heavy round kicks",
                      "遠い間合い：重い回し蹴りで締める連携", "close range: hooks, knees and low kicks",
                      "近い間合い：フック・膝・ローキック",
                      [["jab", "straight", "mid"], ["lunge", "straight", "high"], ["low", "high"],
                       ["jab", "straight", "spin_hook"], ["step_back", "push"], ["jab", "low", "mid"]],
                      [["b_hook", "b_upper", "b_low"], ["b_body", "b_hook", "b_knee"], ["duck", "b_upper", "b_low"],
                       ["b_run_mid", "b_hook"], ["b_low", "b_high"]], reach_bonus=5),
    "en": {"style": "kickboxing", "summary": "A heavier, harder-hitting kickboxer with long combinations.",
           "tips": ["Set A: jab, straight, middle kick is the bread and butter; end with the spinning hook kick.",
                    "Set B mixes hooks with low kicks: a low kick (third tap) drops the guard of a tired opponent.",
                    "Step back with a left flick after a combination: the opponent's answer then misses."]},
    "ja": {"style": "キックボクシング", "summary": "より重く強打を持つキックボクサー。長い連携が武器。",
           "tips": ["Aセット：ジャブ・ストレート・ミドルが基本。締めは後ろ回し掛け蹴り。",
                    "Bセットはフックとローキックの組み合わせ。3回目のタップのローで崩そう。",
                    "連携の後は左フリックで下がると相手の反撃が空を切る。"]},
}

# ---------------------------------------------------------------------------------------------------
# Muay Thai: knees, elbows, teeps and heavy low round kicks; heavy impact blows.


def muay_sets(p, power, scripts_a, scripts_b):
    def pw(v):
        return int(round(v * power))

    a = stance(STANCE_A, en="range: teeps and heavy round kicks", ja="遠い間合い：ティープと重い回し蹴り",
               drift=-2, gestures={
                   1: JAB.with_(key=p + "jab", power=pw(45)),
                   2: LOW_KICK.with_(key=p + "low", en="Heavy low round kick", ja="重いローキック", power=pw(150),
                                     cost=85, t=(2, 2, 3, 1), hitsound=HIT_HEAVY),
                   3: ROUND_MID.with_(key=p + "mid", en="Body round kick", ja="ミドルキック", power=pw(170), cost=100),
                   4: ROUND_HIGH.with_(key=p + "head_kick", en="Head kick", ja="ハイキック", power=pw(240), impact=1,
                                       cost=180, t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   5: STEP_IN.with_(foot=9), 6: TEEP.with_(key=p + "teep_in", en="Stepping teep", ja="踏み込みティープ",
                                                           foot=8),
                   7: JUMP_KNEE.with_(key=p + "flying_knee", power=pw(260), impact=2),
                   8: STEP_BACK, 9: TEEP.with_(key=p + "teep_back", en="Teep, then step away",
                                               ja="ティープで突き放す", foot=-6, cost=70),
                   10: ROUND_HIGH.with_(key=p + "high", power=pw(160)),
                   11: SPIN_BACK_KICK.with_(key=p + "spin_elbow_kick", en="Spinning back kick", power=pw(230)),
                   12: TEEP.with_(key=p + "teep", power=pw(90)),
                   13: LOW_KICK.with_(key=p + "cut_kick", en="Leg-cutting low kick", ja="カットするローキック",
                                      power=pw(200), cost=140, t=(4, 2, 4, 1), hitsound=HIT_CRUSH)})
    a["scripts"] = scripts_a
    b = stance(STANCE_B, en="clinch range: elbows and knees", ja="組みの間合い：肘と膝", drift=3, gestures={
        1: ELBOW.with_(key=p + "b_elbow", power=pw(120), t=(1, 2, 3, 1), cost=60),
        2: KNEE.with_(key=p + "b_knee", power=pw(140)),
        3: ELBOW.with_(key=p + "b_elbow2", en="Uppercut elbow", ja="かち上げの肘", power=pw(150), kind=7),
        4: ELBOW_DOWN.with_(key=p + "b_elbow_down", power=pw(220), impact=1),
        5: STEP_IN.with_(foot=9), 6: KNEE.with_(key=p + "b_step_knee", en="Stepping knee", ja="踏み込み膝",
                                                foot=9, power=pw(130)),
        7: CLINCH_KNEE.with_(key=p + "b_clinch", power=pw(180)),
        8: STEP_BACK, 9: SWAY,
        10: CLINCH_KNEE.with_(key=p + "b_clinch_up", en="Clinch knee to the head", ja="首相撲から顔面への膝",
                              kind=2, power=pw(170), cost=130),
        11: JUMP_KNEE.with_(key=p + "b_flying_knee", power=pw(270), impact=2, foot=8),
        12: ELBOW.with_(key=p + "b_body_elbow", en="Body elbow", ja="ボディへの肘", kind=BODY, power=pw(130)),
        13: LOW_KICK.with_(key=p + "b_low", en="Close low kick", ja="近間のローキック", power=pw(170), cost=110,
                           reach=90, t=(3, 2, 3, 1), hitsound=HIT_HEAVY)})
    b["scripts"] = scripts_b
    return [a, b]


MUAYTHAI01 = {
    "number": 8, "key": "muaythai01", "style": "muaythai", "file": "chara_muaythai01.xml", "name": "Muaythai01",
    "build": build(24, 2900, 1, 1100, 6),
    "ai": ai((-100, -140), (2, 2), (100, 70), 120),
    "sets": muay_sets("", 1.0,
                      [["jab", "low", "mid"], ["teep"], ["step_in", "low", "low"], ["jab", "head_kick"],
                       ["teep_in", "mid"]],
                      [["b_elbow", "b_knee", "b_elbow2"], ["b_step_knee", "b_clinch"], ["b_elbow", "b_elbow_down"],
                       ["sway", "b_elbow", "b_knee"]]),
    "en": {"style": "Muay Thai", "summary": "Heavy low kicks, teeps and body kicks at range; elbows and knees close.",
           "tips": ["Set A: tap for jab, heavy low kick, body kick; the down flick's teep pushes the opponent away.",
                    "Set B is the clinch: elbows and knees, with a downward elbow (charged tap) as an impact blow.",
                    "The flying knee (charged right flick) covers distance and flies over sweeps."]},
    "ja": {"style": "ムエタイ", "summary": "遠い間合いでは重いロー・ティープ・ミドル、近い間合いでは肘と膝。",
           "tips": ["Aセット：タップでジャブ・重いロー・ミドル。下フリックのティープで相手を突き放す。",
                    "Bセットは組みの間合い。肘と膝、長押しタップの縦肘は衝撃の一撃。",
                    "長押し右フリックの飛び膝は距離を詰め、足払いも飛び越える。"]},
}

MUAYTHAI02 = {
    "number": 9, "key": "muaythai02", "style": "muaythai", "file": "chara_muaythai02.xml", "name": "Muaythai02",
    "build": build(28, 3300, 1, 1200, 7, fall=5),
    "ai": ai((0, -140), (2, 2), (100, 70), 125),
    "sets": muay_sets("", 1.15,
                      [["jab", "low", "mid"], ["teep", "step_in", "low", "head_kick"], ["low", "low", "high"],
                       ["jab", "low", "flying_knee"], ["teep_in", "mid", "high"], ["step_back", "teep"]],
                      [["b_elbow", "b_knee", "b_elbow2"], ["b_step_knee", "b_clinch", "b_elbow_down"],
                       ["sway", "b_elbow", "b_elbow2"], ["b_body_elbow", "b_clinch_up"],
                       ["b_low", "b_elbow", "b_knee"]]),
    "en": {"style": "Muay Thai", "summary": "The champion: every limb is a weapon, every blow is heavy.",
           "tips": ["Set A's heavy low kicks (second tap) wear the opponent down; finish with the head kick.",
                    "Set B's clinch knee (charged right flick) cannot be guarded.",
                    "Muaythai02 regains stamina fast: rest in stance between combinations."]},
    "ja": {"style": "ムエタイ", "summary": "王者。手足すべてが武器で、一撃一撃が重い。",
           "tips": ["Aセット2回目のタップの重いローで削り、ハイキックで仕留めよう。",
                    "Bセットの長押し右フリック、首相撲からの膝はガードできない。",
                    "スタミナの回復が速い。連携の合間は構えて休もう。"]},
}

# ---------------------------------------------------------------------------------------------------
# 10 Bajiquan: short range, explosive elbows and shoulders with impact; a low stance hard to hit high.
BAJI_LOW = {"stance": ("low_stance", "low_stance2"), "guard": "guard_b", "step": ("step_fwd_b", "step_back_b"),
            "idle_state": LOW_PROFILE}
BAJIQUAN = {
    "number": 10, "key": "hakkyokuken", "style": "bajiquan", "file": "chara_hakkyokuken.xml", "name": "Bajiquan",
    "build": build(30, 2900, 1, 1100, 5, fall=5),
    "ai": ai((-700, -100), (0, 2), (80, 72), 96),
    "sets": [
        stance(STANCE_A, en="upright: stomping punches and palms, driving in", ja="立ち構え：震脚の突きと掌で押し込む",
               drift=3, gestures={
                   1: JAB.with_(key="baji_jab", en="Short punch", ja="短い突き", reach=78, power=60),
                   2: STOMP_PUNCH, 3: DOUBLE_PALM.with_(t=(3, 2, 4, 1)),
                   4: STOMP_PUNCH.with_(key="baji_power", en="Chong chui (charged stomp punch)", ja="冲捶（溜め）",
                                        power=250, impact=1, cost=180, t=(5, 3, 5, 1), sound=SND_SHOUT,
                                        hitsound=HIT_CRUSH),
                   5: STEP_IN.with_(foot=11), 6: ELBOW.with_(key="baji_elbow_in", en="Ding zhou (stepping elbow)",
                                                             ja="頂肘（踏み込み）", foot=11, power=150, reach=70),
                   7: SHOULDER.with_(impact=2),
                   8: STEP_BACK.with_(foot=-8), 9: BACK_DASH.with_(foot=-12),
                   10: UPPERCUT.with_(key="baji_upper", en="Rising palm", ja="突き上げる掌打", power=140),
                   11: ELBOW.with_(key="baji_big_elbow", en="Heavy ding zhou", ja="渾身の頂肘", power=240,
                                   cost=170, impact=1, t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   12: SWEEP.with_(key="baji_sweep", en="Low sweep", ja="足払い", reach=95),
                   13: DOUBLE_PALM.with_(key="baji_palm_low", en="Low double palm", ja="低い双掌", kind=UNBLOCKABLE,
                                         power=200, cost=170, state=LOW_PROFILE, t=(5, 2, 5, 1))},
               scripts=[["step_in", "stomp_punch", "double_palm"], ["baji_elbow_in", "stomp_punch"],
                        ["baji_jab", "stomp_punch"], ["step_in", "shoulder"], ["baji_jab", "baji_upper"]]),
        stance(BAJI_LOW, en="low stance: crouched, hard to hit high, bursting upward",
               ja="低い構え：身を沈めて上段を外し、下から爆発する", drift=2, gestures={
                   1: ELBOW.with_(key="baji_low_elbow", en="Low elbow", ja="低い肘打ち", t=(1, 2, 3, 1), cost=60,
                                  state=LOW_PROFILE),
                   2: DOUBLE_PALM.with_(key="baji_low_palm", t=(2, 2, 4, 1), state=LOW_PROFILE),
                   3: None,
                   4: SHOULDER.with_(key="baji_low_shoulder", en="Tie shan kao (from the low stance)",
                                     ja="鉄山靠（低い構えから）", impact=2, power=260, cost=200),
                   5: STEP_IN.with_(foot=11), 6: SHOULDER.with_(key="baji_rush", en="Rushing shoulder",
                                                                ja="踏み込み靠", power=170, cost=140, foot=12,
                                                                t=(3, 2, 4, 1)),
                   7: STOMP_PUNCH.with_(key="baji_rush_punch", en="Rushing stomp punch", ja="踏み込み冲捶", foot=13,
                                        power=180, impact=1, cost=150, sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   8: STEP_BACK.with_(foot=-8), 9: DUCK,
                   10: UPPERCUT.with_(key="baji_low_upper", en="Rising elbow", ja="かち上げの肘", power=170, cost=110,
                                      state=LOW_PROFILE),
                   11: ELBOW.with_(key="baji_low_big", en="Exploding elbow", ja="渾身の肘打ち", power=250, cost=190,
                                   impact=1, t=(5, 3, 5, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   12: SWEEP.with_(key="baji_low_sweep", en="Low sweep", ja="足払い", reach=95),
                   13: SWEEP.with_(key="baji_low_stomp", en="Stamping sweep", ja="踏みつけ払い", power=170, cost=140,
                                   t=(4, 2, 5, 1), hitsound=HIT_HEAVY)},
               scripts=[["baji_low_elbow", "baji_low_palm"], ["step_in", "baji_low_elbow", "baji_low_palm"],
                        ["baji_rush", "baji_low_elbow"], ["duck", "baji_low_upper"], ["baji_low_sweep"]]),
    ],
    "en": {"style": "Bajiquan", "summary": "Short range and explosive: elbows and shoulder strikes with impact; "
                                           "a low stance that high blows pass over.",
           "tips": ["Get close first: every Bajiquan blow is short. The right flick steps in far.",
                    "Set B's low stance makes most punches and high kicks miss, but body blows and sweeps hit it hard.",
                    "The shoulder strike (charged right flick in set A) cannot be guarded."]},
    "ja": {"style": "八極拳", "summary": "短い間合いで爆発的。衝撃のある肘打ちと体当たり。上段をかわす低い構え。",
           "tips": ["まずは近づこう。八極拳の技はどれも短い。右フリックで大きく踏み込める。",
                    "Bセットの低い構えはパンチや上段蹴りをかわすが、ボディと足払いには弱い。",
                    "Aセットの長押し右フリック、鉄山靠はガードできない。"]},
}

# ---------------------------------------------------------------------------------------------------
# 11 Capoeira: evasive, low profile, spinning and sweeping kicks, unusual rhythm.
# The ginga sways on an uneven beat: long, short, long, short.
GINGA = {"stance": ("ginga_1", "ginga_2"), "guard": "guard_a", "step": ("ginga_3", "step_back_a"),
         "idle_rhythm": [("ginga_1", 4), ("ginga_2", 1), ("ginga_3", 4), ("ginga_2", 2)]}
# The low ginga's pictures are poses of our own (assets/fighters/poses/capoeira.extra.json).
GINGA_LOW = {"stance": ("ginga_baixa", "ginga_baixa2"), "guard": "guard_b", "step": ("ginga_2", "step_back_b"),
             "idle_rhythm": [("ginga_baixa", 5), ("ginga_baixa2", 2), ("ginga_baixa", 2), ("ginga_baixa2", 5)],
             "idle_state": LOW_PROFILE}
CAPOEIRA = {
    "number": 11, "key": "capoeira", "style": "capoeira", "file": "chara_capoeira.xml", "name": "Capoeira",
    "build": build(16, 2100, 1, 1100, 7, flinch=1, fall=4, block=6),
    "ai": ai((-700, -150), (0, 0), (118, 108), 125),
    "sets": [
        stance(GINGA, en="ginga: swaying rhythm, spinning kicks", ja="ジンガ：揺れるリズムから回転蹴り", drift=-5,
               gestures={
                   1: JAB.with_(key="cap_jab", en="Galopante (slap)", ja="ガロパンチ（平手打ち）", power=45),
                   2: ARMADA.with_(t=(2, 2, 3, 1)), 3: None,
                   4: MEIA_LUA.with_(key="cap_compasso", impact=1, power=230, cost=180),
                   5: GINGA_STEP, 6: FRONT_KICK.with_(key="cap_bencao", en="Bencao (push kick)", ja="ベンサォン",
                                                      foot=6, back=44),
                   7: SPIN_BACK_KICK.with_(key="cap_martelo", en="Martelo rodado", ja="マルテーロ・ホダード", impact=2,
                                           foot=6),
                   8: STEP_BACK.with_(foot=-10), 9: AU,
                   10: CRESCENT.with_(key="cap_queixada", en="Queixada", ja="ケイシャーダ"),
                   11: SPIN_HOOK_KICK.with_(key="cap_armada_pulada", en="Armada pulada (jumping spin kick)",
                                            ja="アルマーダ・プラーダ", state=AIRBORNE, impact=1),
                   12: ESQUIVA, 13: RASTEIRA},
               scripts=[["ginga_step", "cap_jab", "armada"], ["esquiva", "cap_queixada"], ["au", "cap_bencao"],
                        ["ginga_step", "rasteira"], ["esquiva", "cap_compasso"], ["cap_jab", "armada"]]),
        stance(GINGA_LOW, en="low ginga: crouched, high blows pass over, sweeps and low spins",
               ja="低いジンガ：身を沈め上段をかわし、払いと低い回転蹴り", drift=-4, gestures={
                   1: RASTEIRA.with_(key="cap_low_rasteira", t=(2, 2, 3, 1), cost=70, power=100),
                   2: MEIA_LUA.with_(key="cap_low_meia", t=(2, 3, 4, 1), cost=120, power=160), 3: None,
                   4: MEIA_LUA.with_(key="cap_low_compasso", en="Meia lua de compasso (full)",
                                     ja="メイア・ルーア・ジ・コンパッソ（全力）", impact=2, power=260, cost=200,
                                     t=(4, 3, 5, 1)),
                   5: GINGA_STEP, 6: SWEEP.with_(key="cap_low_banda", en="Banda (trip)", ja="バンダ（足掛け）", foot=8),
                   7: FRONT_KICK.with_(key="cap_low_voo", en="Voo de morcego (flying kick)", ja="ヴォー・ジ・モルセーゴ",
                                       impact=1, reach=125, power=190, cost=170, foot=10, state=AIRBORNE,
                                       t=(3, 3, 4, 1), sound=SND_SHOUT, hitsound=HIT_CRUSH),
                   8: STEP_BACK.with_(foot=-10), 9: AU.with_(key="cap_low_au", state=UNTOUCHABLE, cost=120,
                                                             en="Au sem mao (no-hands cartwheel)",
                                                             ja="アウー・セン・マォン"),
                   10: ARMADA.with_(key="cap_low_armada", t=(3, 2, 4, 1)),
                   11: AXE_KICK.with_(key="cap_low_queixada", en="Martelo de chao", ja="マルテーロ・ジ・シャォン",
                                      impact=1, state=LOW_PROFILE),
                   12: ESQUIVA, 13: SWEEP.with_(key="cap_low_tesoura", en="Tesoura (scissor takedown)",
                                                 ja="テゾウラ（はさみ倒し）", power=170, cost=150, foot=8,
                                                 t=(4, 2, 5, 1), hitsound=HIT_HEAVY)},
               scripts=[["cap_low_rasteira", "cap_low_meia"], ["esquiva", "cap_low_meia"],
                        ["ginga_step", "cap_low_banda", "cap_low_armada"], ["cap_low_au", "cap_low_voo"],
                        ["esquiva", "cap_low_rasteira", "cap_low_compasso"]]),
    ],
    "en": {"style": "capoeira", "summary": "Evasive and tricky: dodges low, spins and sweeps on an odd rhythm.",
           "tips": ["Down flick is the esquiva: high blows pass over you; answer with a spinning kick.",
                    "Set B's low ginga ducks under punches and high kicks all the time, but body blows hurt.",
                    "Charged left flick is the au: cartwheel away over sweeps and body kicks."]},
    "ja": {"style": "カポエイラ", "summary": "かわして翻弄する。低くかわし、独特のリズムで回転蹴りと払い。",
           "tips": ["下フリックはエスキーヴァ。上段の攻撃が頭上を通り過ぎる。回転蹴りで返そう。",
                    "Bセットの低いジンガは常にパンチと上段蹴りをかわすが、ボディ攻撃には弱い。",
                    "長押し左フリックはアウー。側転で足払いや中段蹴りを飛び越えて離れる。"]},
}

# ---------------------------------------------------------------------------------------------------
# 12 Taekwondo: the longest reach, fast high kicks, spinning kicks with impact; weak up close.
TKD_REACH = 8
TAEKWONDO = {
    "number": 12, "key": "taeqwondo", "style": "taekwondo", "file": "chara_tequondo.xml", "name": "Taekwondo",
    "build": build(16, 2200, 1, 1000, 6, block=6),
    "ai": ai((0, 0), (1, 1), (135, 125), 150),
    "sets": [
        stance(STANCE_A, en="kicking range: fast, long kicks and spins", ja="蹴りの間合い：速く長い蹴りと回転技",
               drift=-5, gestures={
                   1: ROUND_MID.with_(key="tkd_dollyo", en="Dollyo chagi (round kick)", ja="トルリョチャギ（回し蹴り）",
                                      reach=115 + TKD_REACH, t=(2, 2, 2, 1), power=110, cost=70),
                   2: DOUBLE_KICK.with_(reach=125 + TKD_REACH), 3: ROUND_HIGH.with_(key="tkd_high",
                                                                                en="High dollyo chagi",
                                                                                ja="上段回し蹴り",
                                                                                reach=120 + TKD_REACH,
                                                                                t=(3, 2, 3, 1)),
                   4: SPIN_BACK_KICK.with_(key="tkd_dwit", en="Dwit chagi (spinning back kick)",
                                           ja="ティッチャギ（後ろ蹴り）", reach=125 + TKD_REACH, impact=1),
                   5: STEP_IN.with_(foot=11),
                   6: SIDE_KICK.with_(key="tkd_yeop", en="Sliding yeop chagi (side kick)", ja="ヨプチャギ（横蹴り）",
                                      reach=130 + TKD_REACH, foot=9),
                   # A hit leaves the kicker only a little ahead and the opponent close: with the
                   # library's stun and push the kick, repeated, landed before the opponent could act.
                   7: JUMP_KICK.with_(reach=140 + TKD_REACH, impact=1, stun=16, back=20),
                   8: STEP_BACK.with_(foot=-11), 9: BACK_DASH.with_(foot=-16),
                   10: AXE_KICK.with_(key="tkd_naeryo", en="Naeryo chagi (axe kick)", ja="ネリョチャギ（かかと落とし）",
                                      reach=105 + TKD_REACH, t=(4, 2, 4, 1)),
                   11: TORNADO.with_(reach=135 + TKD_REACH, impact=2),
                   12: LOW_KICK.with_(key="tkd_low", en="Low round kick", ja="下段回し蹴り", reach=110 + TKD_REACH),
                   13: SPIN_HOOK_KICK.with_(key="tkd_huryeo", en="Huryeo chagi (spinning hook kick)",
                                            ja="フリョチャギ（後ろ回し掛け蹴り）", reach=120 + TKD_REACH, impact=2)},
               scripts=[["tkd_dollyo", "double_kick"], ["step_in", "tkd_dwit"], ["tkd_dollyo", "tkd_dwit"],
                        ["step_in", "tkd_naeryo"], ["tkd_low", "tkd_naeryo"]]),
        stance(STANCE_B, en="close guard: hand techniques and the front leg (weak)",
               ja="近間の構え：手技と前足の蹴り（苦手な間合い）", drift=-6, gestures={
                   1: JAB.with_(key="tkd_jab", en="Jireugi (punch)", ja="チルギ（突き）", power=40, counter=1.6),
                   2: STRAIGHT.with_(key="tkd_straight", en="Bandae jireugi", ja="パンデチルギ", power=70,
                                     counter=1.6),
                   3: None,
                   4: FRONT_KICK.with_(key="tkd_push", en="Mireo chagi (push kick)", ja="ミロチャギ（押し蹴り）",
                                       back=60, power=100, cost=90, reach=110 + TKD_REACH),
                   5: STEP_IN.with_(foot=8), 6: None,
                   7: JUMP_KICK.with_(key="tkd_b_jump", en="Jumping front kick", ja="跳び前蹴り",
                                      reach=125 + TKD_REACH, power=180),
                   8: STEP_BACK.with_(foot=-12), 9: BACK_DASH.with_(foot=-17),
                   10: CRESCENT.with_(key="tkd_bandal", en="Bandal chagi (quick front-leg kick)",
                                      ja="パンダルチャギ", reach=112 + TKD_REACH, t=(2, 2, 3, 1), power=100),
                   11: SPIN_HOOK_KICK.with_(key="tkd_b_huryeo", en="Spinning hook kick", ja="後ろ回し掛け蹴り",
                                            reach=120 + TKD_REACH, impact=1),
                   12: DUCK, 13: SWEEP.with_(key="tkd_sweep", en="Sweep", ja="足払い", power=100)},
               scripts=[["step_back", "tkd_bandal"], ["tkd_jab", "tkd_straight"], ["back_dash", "tkd_push"]]),
    ],
    "en": {"style": "taekwondo", "summary": "The longest legs in the game: fast high kicks and spinning kicks, "
                                            "but weak when the opponent gets close.",
           "tips": ["Set A: every tap is a kick; keep the opponent at the tip of your foot.",
                    "If the opponent gets in, step back with a left flick (charged: a long dash) before kicking.",
                    "Set B's punches are weak and easy to counter: use it only to push the opponent away."]},
    "ja": {"style": "テコンドー", "summary": "ゲーム最長の足。速い上段蹴りと回転蹴り。ただし接近戦は苦手。",
           "tips": ["Aセット：タップはすべて蹴り。足先が届くぎりぎりの距離を保とう。",
                    "近づかれたら左フリックで下がって（長押しで大きく下がる）から蹴ろう。",
                    "Bセットの突きは弱く、カウンターを受けやすい。相手を押し戻すときだけ使おう。"]},
}

CHARACTERS = [KARATE01, KARATE02, BOXING01, BOXING02, BOXING03, KICKBOXING01, KICKBOXING02, MUAYTHAI01, MUAYTHAI02,
              BAJIQUAN, CAPOEIRA, TAEKWONDO]

# The computer's side of the single-player run's opponents as tuned with zarvok-balance
# (tools/balance/README.md): the distances it presses from, its think styles and its script lines,
# per control set. They replace the first values above; only the computer's play reads them, so the
# player's version of every fighter stays as it is.
CPU_TUNING = {
    "karate01": {"suitable": (-80, -40), "think": (1, 1), "scripts": [
            [["kizami", "jodan"], ["gedan", "jodan"], ["step_back", "yoko"], ["kizami"], ["yoko", "ashibarai"]],
            [["b_mae_dash", "kagi"], ["hiza", "b_gyaku"], ["mikazuki"], ["mikazuki", "kagi", "b_gyaku"],
             ["kakato", "b_barai"], ["age"], ["kakato", "b_gyaku"], ["sway", "mikazuki", "mikazuki", "b_gyaku"]],
    ]},
    "karate02": {"suitable": (-80, -80), "think": (1, 2), "scripts": [
            [["k2_jodan", "step_in"], ["step_in", "k2_mae"], ["k2_barai", "k2_jodan"], ["k2_tsuki", "k2_mae"],
             ["step_in", "k2_mae"], ["k2_tsuki", "k2_mae"]],
            [["k2b_empi", "k2b_barai"], ["step_in", "k2b_empi", "k2b_hiza"], ["sway", "k2b_ura", "k2b_empi"],
             ["k2b_gedan", "k2b_age"], ["advance"], ["k2b_age"], ["k2b_gyaku", "k2b_empi"],
             ["sway", "k2b_hiza", "k2b_gedan"], ["step_in", "k2b_empi", "k2b_hiza"]],
    ]},
    "boxer01": {"suitable": (-40, -80), "think": (1, 0), "scripts": [
            [["step_in", "jab", "straight"], ["upper_power"], ["back_dash", "lunge"], ["straight"],
             ["step_back", "straight", "straight", "jab"]],
            [["b_body", "b_step_body"], ["step_back", "b_liver", "b_liver", "b_overhand"], ["b_hook", "b_body"],
             ["step_in", "b_step_body"], ["step_in", "b_body", "step_in"], ["b_body", "b_upper"],
             ["step_in", "b_upper"], ["step_in", "b_body"], ["b_step_body", "b_step_body", "b_short_upper"]],
    ]},
    "boxer02": {"suitable": (-80, -40), "think": (1, 1), "scripts": [
            [["lunge", "lunge"], ["straight"], ["sway", "lunge", "lunge"], ["lunge", "jab", "straight"],
             ["lunge", "jab", "straight"]],
            [["step_in", "b_upper", "b_power_hook"], ["b_hook", "b_power_hook"], ["b_body"],
             ["duck", "b_step_body"], ["b_hook"], ["b_body"], ["b_liver"], ["step_in", "b_upper", "b_power_hook"],
             ["b_liver"]],
    ]},
    "boxer03": {"suitable": (-300, -150), "think": (1, 2), "scripts": [
            [["x_lunge", "x_straight"], ["x_lunge", "x_hook"], ["step_in", "x_lunge"], ["x_dash", "x_jab"],
             ["x_dash", "x_lunge"], ["step_in", "x_jab"], ["step_in", "x_jab"]],
            [["x_b_short_upper"], ["x_b_step_body", "advance"], ["x_b_dash", "x_b_body", "x_b_liver"],
             ["x_b_power_hook"], ["x_b_upper"], ["x_b_step_body", "x_low_bodyb", "x_b_step_body"], ["x_b_body"],
             ["x_b_dash", "x_b_upper"], ["x_b_liver"]],
    ]},
    "kickboxing01": {"suitable": (-40, -200), "think": (1, 1), "scripts": [
            [["step_in", "jab"], ["high"], ["step_in", "low"], ["low", "sweep", "sweep"], ["step_in", "straight"],
             ["step_in", "jab"]],
            [["b_knee", "step_back"], ["advance", "b_knee"], ["b_run_mid", "b_upper"], ["step_in", "b_hook"],
             ["advance", "b_low"], ["b_low"], ["b_knee", "b_sweep"], ["advance", "b_run_mid", "b_low"]],
    ]},
    "kickboxing02": {"suitable": (-100, -80), "think": (1, 1), "scripts": [
            [["sweep", "spin_hook"], ["advance", "jab", "sweep", "lunge"], ["step_in", "push"], ["mid"],
             ["lunge", "high"], ["mid"], ["mid"]],
            [["b_hook", "b_upper", "b_low"], ["b_low", "b_sweep"], ["b_run_mid", "b_run_mid"],
             ["b_knee", "b_knee", "b_liver"], ["b_hook"], ["b_body", "b_hook"], ["b_low", "b_sweep"],
             ["b_liver", "b_upper", "b_low"]],
    ]},
    "muaythai01": {"suitable": (-80, 0), "think": (1, 1), "scripts": [
            [["mid"], ["teep_in", "mid"], ["jab", "flying_knee"], ["advance", "flying_knee", "teep_in"], ["jab"],
             ["step_back", "flying_knee"], ["jab"], ["step_back", "flying_knee"]],
            [["step_in", "b_clinch"], ["b_low", "b_elbow_down", "b_clinch"], ["b_elbow2"],
             ["b_step_knee", "b_elbow_down", "b_clinch"], ["b_clinch"],
             ["b_step_knee", "b_elbow_down", "b_clinch"], ["b_step_knee", "b_elbow_down", "b_clinch"],
             ["b_step_knee", "b_elbow_down", "advance"]],
    ]},
    "muaythai02": {"suitable": (0, -150), "think": (1, 2), "scripts": [
            [["low", "low", "high"], ["jab", "low", "flying_knee"], ["cut_kick", "mid"],
             ["step_in", "teep", "jab"], ["mid", "head_kick", "spin_elbow_kick"], ["step_in", "spin_elbow_kick"],
             ["low", "low", "high"], ["advance", "teep"], ["advance", "head_kick"]],
            [["b_body_elbow", "b_elbow", "b_elbow2"], ["sway", "b_elbow", "b_elbow2"], ["b_clinch"],
             ["b_elbow", "b_knee"], ["sway", "b_step_knee", "b_step_knee"], ["b_elbow2"], ["b_elbow_down"],
             ["sway", "b_knee", "b_elbow_down"]],
    ]},
    "hakkyokuken": {"suitable": (0, -100), "think": (1, 1), "scripts": [
            [["step_in", "baji_power"], ["baji_elbow_in", "baji_palm_low"], ["step_in", "stomp_punch"],
             ["baji_elbow_in", "stomp_punch"], ["step_in"], ["shoulder", "double_palm"], ["baji_palm_low"],
             ["shoulder", "double_palm"]],
            [["baji_rush_punch"], ["baji_low_palm"], ["baji_low_palm"], ["baji_low_palm"],
             ["baji_rush_punch", "baji_low_big"]],
    ]},
    "capoeira": {"suitable": (-40, -80), "think": (1, 1), "scripts": [
            [["ginga_step", "cap_jab", "armada"], ["armada", "rasteira"], ["cap_armada_pulada"],
             ["advance", "rasteira"], ["au", "cap_bencao"], ["ginga_step", "cap_jab", "armada"],
             ["ginga_step", "cap_armada_pulada", "rasteira"], ["cap_compasso"], ["cap_compasso"]],
            [["cap_low_compasso"], ["advance", "cap_low_compasso"], ["step_back", "cap_low_tesoura"],
             ["cap_low_armada"], ["cap_low_meia"], ["ginga_step", "cap_low_tesoura"],
             ["cap_low_rasteira", "cap_low_voo"]],
    ]},
    "taeqwondo": {"suitable": (-80, -700), "think": (1, 2), "scripts": [
            [["advance", "tkd_yeop"], ["advance", "tkd_dwit", "tkd_low"], ["step_in", "tkd_yeop"], ["tkd_high"],
             ["advance", "tkd_yeop"]],
            [["step_back", "tkd_bandal"], ["tkd_jab", "tkd_straight"], ["back_dash", "tkd_push"],
             ["tkd_jab", "tkd_sweep"], ["tkd_straight"], ["back_dash", "tkd_push"], ["tkd_jab", "tkd_straight"],
             ["tkd_push"]],
    ]},
}
for _character in CHARACTERS:
    _tuning = CPU_TUNING.get(_character["key"])
    if _tuning:
        _character["ai"] = dict(_character["ai"], suitable=_tuning["suitable"], think=_tuning["think"])
        for _set, _lines in zip(_character["sets"], _tuning["scripts"]):
            _set["scripts"] = _lines
