# Writes the tutorial pages: the how-to-play pages "index.html" (Japanese) and "e_index.html"
# (English), and one page per character in both languages with its style, its moves by gesture for
# both control sets and tips. Plain HTML and CSS that a small web view (no flex, no scripts) shows
# well in a 400-533 x 480 panel.
import html

from movelib import AIRBORNE, LEANING, LOW, LOW_PROFILE, OVERHEAD, UNBLOCKABLE, UNTOUCHABLE
from characters import GESTURES

PAGE_NAMES = {1: "karate01.html", 2: "karate02.html", 3: "boxing01.html", 4: "boxing02.html", 5: "boxing03.html",
              6: "kickboxing01.html", 7: "kickboxing02.html", 8: "muaythai01.html", 9: "muaythai02.html",
              10: "hakkyokuken.html", 11: "capoeira.html", 12: "taekwondo01.html"}

STYLE = """<style type="text/css">
body { background-color: #1f1f1f; color: #e8e2d0; font-family: sans-serif; font-size: 14px; margin: 8px; }
h1 { color: #ffb900; font-size: 22px; margin: 4px 0 6px 0; }
h2 { color: #ffb900; font-size: 17px; margin: 12px 0 4px 0; border-bottom: 1px solid #ffb900; }
p { margin: 4px 0 6px 0; }
table { border-collapse: collapse; width: 100%; margin: 4px 0 8px 0; }
th { background-color: #3a3226; color: #ffb900; text-align: left; padding: 3px; border: 1px solid #5a4a2a; }
td { padding: 3px; border: 1px solid #444444; vertical-align: top; }
tr.odd td { background-color: #292929; }
.note { color: #b8b0a0; font-size: 12px; }
img.portrait { float: right; width: 100px; height: 120px; margin: 0 0 6px 8px; border: 1px solid #ffb900; }
a { color: #ffd060; }
ul { margin: 4px 0 6px 0; padding-left: 20px; }
</style>"""

TEXT = {
    "en": {"lang": "en", "moves": "Moves", "set": "Set", "gesture": "Gesture", "move": "Move", "notes": "Notes",
           "tips": "Tips", "back": "How to play", "none": "(no move: the chain ends)", "style": "Style",
           "stats": "Build", "hp": "Hit points", "stamina": "Stamina", "weight": "Weight",
           "impact": "impact finisher", "low": "low: cannot be guarded", "unblockable": "cannot be guarded",
           "overhead": "hits crouching opponents", "dodge_high": "dodges high blows", "air": "flies over low blows",
           "lean": "leans away from high blows", "untouchable": "cannot be hit", "cost": "stamina",
           "framedata": "Frame data of every move"},
    "ja": {"lang": "ja", "moves": "技表", "set": "セット", "gesture": "操作", "move": "技", "notes": "特徴",
           "tips": "攻略のヒント", "back": "遊び方", "none": "（技なし：連携はここまで）", "style": "流派",
           "stats": "体格", "hp": "体力", "stamina": "スタミナ", "weight": "体重",
           "impact": "衝撃の決め技", "low": "下段：ガード不可", "unblockable": "ガード不可",
           "overhead": "しゃがんだ相手にも当たる", "dodge_high": "上段をかわす", "air": "下段を飛び越える",
           "lean": "上段を反らしてかわす", "untouchable": "無敵", "cost": "スタミナ",
           "framedata": "全技のフレームデータ（英語）"},
}


def esc(text):
    return html.escape(str(text), quote=True)


def page(lang, title, body):
    return ("<!DOCTYPE html>\n<html lang=\"" + lang + "\">\n<head>\n<meta charset=\"utf-8\">\n<title>" + esc(title) +
            "</title>\n" + STYLE + "\n</head>\n<body>\n" + body + "</body>\n</html>\n")


def notes(mv, t):
    out = []
    if mv.impact:
        out.append(t["impact"])
    if mv.kind == LOW:
        out.append(t["low"])
    elif mv.kind == UNBLOCKABLE:
        out.append(t["unblockable"])
    elif mv.kind == OVERHEAD:
        out.append(t["overhead"])
    if mv.state == LOW_PROFILE:
        out.append(t["dodge_high"])
    elif mv.state == AIRBORNE:
        out.append(t["air"])
    elif mv.state == LEANING:
        out.append(t["lean"])
    elif mv.state == UNTOUCHABLE:
        out.append(t["untouchable"])
    if mv.cost >= 150:
        out.append(f"{t['cost']} {mv.cost}")
    return ", ".join(out) if lang_is_en(t) else "、".join(out)


def framedata_page(cd):
    """The character's frame-data page, which the build writes with zarvok-chara --frame-data."""
    name = cd["file"][len("chara_"):-len(".xml")]
    return f"../framedata/{name}.html"


def lang_is_en(t):
    return t["lang"] == "en"


def character_page(ch, lang):
    cd = ch.data
    t = TEXT[lang]
    txt = cd[lang]
    prefix = "e_" if lang == "en" else ""
    b = cd["build"]
    body = [f'<img class="portrait" src="../start/select_{cd["key"]}.png" alt="{esc(cd["name"])}">',
            f"<h1>{esc(cd['name'])}</h1>",
            f"<p><b>{t['style']}:</b> {esc(txt['style'])}</p>" if lang == "en" else
            f"<p><b>{t['style']}：</b>{esc(txt['style'])}</p>",
            f"<p>{esc(txt['summary'])}</p>",
            f"<p class=\"note\">{t['hp']} {b['hp_max']} / {t['stamina']} {b['stmn_max']} / "
            f"{t['weight']} {b['weight']}</p>"]
    for i, st in enumerate(cd["sets"]):
        body.append(f"<h2>{t['set']} {'AB'[i]}</h2>")
        body.append(f"<p>{esc(st[lang])}</p>")
        body.append(f"<table>\n<tr><th>{t['gesture']}</th><th>{t['move']}</th><th>{t['notes']}</th></tr>")
        for row, code in enumerate(range(1, 14)):
            act = ch.ctrl(i, code)
            gesture = GESTURES[code][0].capitalize() if lang == "en" else GESTURES[code][2]
            if act < 0:
                name, note = t["none"], ""
            else:
                mv = ch.motions[act][0]
                name, note = (mv.en if lang == "en" else mv.ja), notes(mv, t)
            cls = ' class="odd"' if row % 2 else ""
            body.append(f"<tr{cls}><td>{esc(gesture)}</td><td>{esc(name)}</td>"
                        f"<td class=\"note\">{esc(note)}</td></tr>")
        body.append("</table>")
    body.append(f'<p><a href="{framedata_page(cd)}">{t["framedata"]}</a></p>')
    body.append(KEYS[lang].rstrip("\n"))
    body.append(LAB_KEYS[lang].rstrip("\n"))
    body.append(f"<h2>{t['tips']}</h2>\n<ul>")
    for tip in txt["tips"]:
        body.append(f"<li>{esc(tip)}</li>")
    body.append("</ul>")
    body.append(f'<p><a href="{prefix}index.html">{t["back"]}</a></p>')
    return page(lang, cd["name"], "\n".join(body) + "\n")


# The default keys of the desktop program (KeyBindings in the game), on every page.
KEYS = {
    "en": """<h2>On a computer</h2>
<table>
<tr><th>Key</th><th>Does</th></tr>
<tr><td>J</td><td>Tap (held a moment: charged tap)</td></tr>
<tr class="odd"><td>D or Right arrow</td><td>Right flick (held a moment: charged)</td></tr>
<tr><td>A or Left arrow</td><td>Left flick (held a moment: charged)</td></tr>
<tr class="odd"><td>W or Up arrow</td><td>Up flick (held a moment: charged)</td></tr>
<tr><td>S or Down arrow</td><td>Down flick (held a moment: charged)</td></tr>
<tr class="odd"><td>K</td><td>Guard, while held</td></tr>
<tr><td>L</td><td>Switch</td></tr>
<tr class="odd"><td>P</td><td>Pause (again: back to the fight)</td></tr>
<tr><td>Esc</td><td>Quit dialog</td></tr>
</table>
<p class="note">The keys can be changed in controls.conf beside the settings file.</p>
""",
    "ja": """<h2>パソコンでの操作</h2>
<table>
<tr><th>キー</th><th>動作</th></tr>
<tr><td>J</td><td>タップ（少し押し続けると長押しタップ）</td></tr>
<tr class="odd"><td>D または右矢印</td><td>右フリック（押し続けると長押し）</td></tr>
<tr><td>A または左矢印</td><td>左フリック（押し続けると長押し）</td></tr>
<tr class="odd"><td>W または上矢印</td><td>上フリック（押し続けると長押し）</td></tr>
<tr><td>S または下矢印</td><td>下フリック（押し続けると長押し）</td></tr>
<tr class="odd"><td>K</td><td>押している間ガード</td></tr>
<tr><td>L</td><td>Switch</td></tr>
<tr class="odd"><td>P</td><td>Pause（もう一度押すと試合に戻る）</td></tr>
<tr><td>Esc</td><td>終了の確認</td></tr>
</table>
<p class="note">キーは設定ファイルと同じフォルダーのcontrols.confで変更できます。</p>
""",
}


# The index lists the gamepad beside the keys (the character pages keep the shorter table above, so
# that the page painted in the pause menu keeps its layout).
INDEX_KEYS = {
    "en": """<h2>On a computer</h2>
<table>
<tr><th>Key</th><th>Gamepad</th><th>Does</th></tr>
<tr><td>J</td><td>A</td><td>Tap (held a moment: charged tap)</td></tr>
<tr class="odd"><td>-</td><td>B</td><td>Charged tap</td></tr>
<tr><td>D or Right arrow</td><td>D-pad or stick right</td><td>Right flick (held a moment, or with LB/RB held: charged)</td></tr>
<tr class="odd"><td>A or Left arrow</td><td>D-pad or stick left</td><td>Left flick (held a moment, or with LB/RB held: charged)</td></tr>
<tr><td>W or Up arrow</td><td>D-pad or stick up</td><td>Up flick (held a moment, or with LB/RB held: charged)</td></tr>
<tr class="odd"><td>S or Down arrow</td><td>D-pad or stick down</td><td>Down flick (held a moment, or with LB/RB held: charged)</td></tr>
<tr><td>K</td><td>Right trigger</td><td>Guard, while held</td></tr>
<tr class="odd"><td>L</td><td>Y</td><td>Switch</td></tr>
<tr><td>P</td><td>Start</td><td>Pause (again: back to the fight)</td></tr>
<tr class="odd"><td>Esc</td><td>Back</td><td>Quit dialog; in menus, back</td></tr>
<tr><td>Arrows, Return</td><td>D-pad, A, B</td><td>In menus: move the frame, press, back</td></tr>
</table>
<p class="note">The keys and buttons can be changed in controls.conf beside the settings file; the Options
board (title, pause menu) lists them as they are bound.</p>
""",
    "ja": """<h2>パソコンでの操作</h2>
<table>
<tr><th>キー</th><th>ゲームパッド</th><th>動作</th></tr>
<tr><td>J</td><td>A</td><td>タップ（少し押し続けると長押しタップ）</td></tr>
<tr class="odd"><td>-</td><td>B</td><td>長押しタップ</td></tr>
<tr><td>D または右矢印</td><td>十字キーかスティックの右</td><td>右フリック（押し続けるか、LB/RBを押しながらで長押し）</td></tr>
<tr class="odd"><td>A または左矢印</td><td>十字キーかスティックの左</td><td>左フリック（押し続けるか、LB/RBを押しながらで長押し）</td></tr>
<tr><td>W または上矢印</td><td>十字キーかスティックの上</td><td>上フリック（押し続けるか、LB/RBを押しながらで長押し）</td></tr>
<tr class="odd"><td>S または下矢印</td><td>十字キーかスティックの下</td><td>下フリック（押し続けるか、LB/RBを押しながらで長押し）</td></tr>
<tr><td>K</td><td>右トリガー</td><td>押している間ガード</td></tr>
<tr class="odd"><td>L</td><td>Y</td><td>Switch</td></tr>
<tr><td>P</td><td>Start</td><td>Pause（もう一度押すと試合に戻る）</td></tr>
<tr class="odd"><td>Esc</td><td>Back</td><td>終了の確認。メニューでは戻る</td></tr>
<tr><td>矢印、Return</td><td>十字キー、A、B</td><td>メニューで：枠を動かす、押す、戻る</td></tr>
</table>
<p class="note">キーとボタンは設定ファイルと同じフォルダーのcontrols.confで変更できます。オプション画面（タイトル、ポーズメニュー）に今の割り当てが表示されます。</p>
""",
}


# The training lab's keys in practice mode (TrainingLab in the game).
LAB_KEYS = {
    "en": """<h2>Training lab (practice)</h2>
<p>In practice, the Lab button at the bottom or these keys switch the aids on and off (all off at first).</p>
<table>
<tr><th>Key</th><th>Does</th></tr>
<tr><td>B</td><td>Hit boxes: body boxes, and the reach box of a blow when it is resolved</td></tr>
<tr class="odd"><td>F</td><td>Frame meter: every step of both fighters, and the last exchange in numbers</td></tr>
<tr><td>I</td><td>Input display: your last gestures, with distance and hold time against 40 and 90 ms</td></tr>
<tr class="odd"><td>T / N</td><td>Freeze the fight / one step on</td></tr>
<tr><td>Y</td><td>Speed: 1/1, 1/2, 1/4</td></tr>
<tr class="odd"><td>O / U</td><td>Opponent: stands still, the computer, always guards, repeats a move / the next move</td></tr>
<tr><td>R</td><td>Refill hit points and stamina at once</td></tr>
<tr class="odd"><td>X</td><td>Both fighters back to their starting places</td></tr>
<tr><td>H</td><td>The lab's menu</td></tr>
</table>
""",
    "ja": """<h2>トレーニングラボ（練習モード）</h2>
<p>練習モードでは、下の Lab ボタンか次のキーで補助表示を切り替えます（最初はすべてオフ）。</p>
<table>
<tr><th>キー</th><th>動作</th></tr>
<tr><td>B</td><td>当たり判定：体の枠と、攻撃が判定された瞬間の攻撃範囲</td></tr>
<tr class="odd"><td>F</td><td>フレームメーター：両者の毎ステップと、直前の攻防の数値</td></tr>
<tr><td>I</td><td>入力表示：直前の操作と、距離（40）と押した時間（90 ms）の測定値</td></tr>
<tr class="odd"><td>T / N</td><td>一時停止 / 1ステップ進める</td></tr>
<tr><td>Y</td><td>速度：1/1、1/2、1/4</td></tr>
<tr class="odd"><td>O / U</td><td>相手：立ったまま、コンピューター、常にガード、技の繰り返し / 次の技</td></tr>
<tr><td>R</td><td>体力とスタミナをすぐに回復</td></tr>
<tr class="odd"><td>X</td><td>両者を開始位置に戻す</td></tr>
<tr><td>H</td><td>ラボのメニュー</td></tr>
</table>
""",
}


INDEX = {
    "en": """<h1>How to play Zarvok</h1>
<p>You fight on the left against the computer on the right. Steer your fighter with gestures anywhere on the
screen; three buttons stand at the bottom.</p>
<h2>Gestures</h2>
<table>
<tr><th>Gesture</th><th>What it does</th></tr>
<tr><td>Tap</td><td>Quick attack. Tap again quickly (within a second) for the second and third blow of the chain.</td></tr>
<tr class="odd"><td>Charged tap</td><td>Rest the finger a moment, then lift: a heavy, slow, costly blow.</td></tr>
<tr><td>Right flick</td><td>Step in, or attack on the way in (a second right flick).</td></tr>
<tr class="odd"><td>Left flick</td><td>Step back. Charged: a long escape.</td></tr>
<tr><td>Up flick</td><td>High attack. Charged: a high finisher.</td></tr>
<tr class="odd"><td>Down flick</td><td>Low attack or a dodge. Charged: a sweep or heavy low blow.</td></tr>
</table>
<p class="note">A charged gesture means holding the finger still for a moment before lifting or flicking.</p>
<h2>Buttons</h2>
<table>
<tr><th>Button</th><th>What it does</th></tr>
<tr><td>Guard</td><td>Hold to guard: guarded blows do a quarter of their damage. Sweeps and some special blows
cannot be guarded. (Boxing03 never guards.)</td></tr>
<tr class="odd"><td>Switch</td><td>Changes between your two control sets A and B: two different ways to fight.</td></tr>
<tr><td>Pause</td><td>Stops the fight and shows the moves of your character.</td></tr>
</table>
<p>The <b>Sauthpaw</b> switch on the title screen swaps the Guard and Pause buttons.</p>
<h2>Gauges</h2>
<p><b>Hit points</b> (upper bar): every blow takes some away. Standing still in your stance slowly heals, but
only up to a limit that heavy blows lower for good. A fighter whose hit points fall below zero is knocked out.</p>
<p><b>Stamina</b> (lower bar): every move costs stamina, and it comes back only while you stand in your stance
or guard. With too little stamina a move fails ("OverHeat!!") and you take more damage.</p>
<h2>Counters and head shots</h2>
<p>Hit the opponent while it winds up its own attack: a <b>Counter!!</b> does extra damage. Blows to the head
count as <b>HeadShot!!</b> and add to your score. Impact blows flash the screen and make a special K.O.</p>
<h2>Modes</h2>
<ul>
<li><b>Single Mode</b>: twelve stages in a row against every fighter, the score adds up; you can stop and
continue later.</li>
<li><b>Free Fight</b>: one fight against the opponent you choose.</li>
<li><b>Practice</b>: no time limit and no K.O.; try your moves.</li>
</ul>
<h2>Scoring</h2>
<p>A fight lasts two minutes. A K.O. scores 30 (80 within the first 30 seconds, 50 in the last ten seconds), a win on
decision 10. Impact and counter K.O. multiply the score by 1.2 each; bonuses come for a first clean hit, for a
K.O. while the opponent is almost untouched or nearly worn out, for taking no hit, and one point per head shot.
Each retry of a stage costs 5 points. Registered players can send the final score to the online ranking.</p>
<h2>Characters</h2>
<ul>
""",
    "ja": """<h1>Zarvokの遊び方</h1>
<p>あなたは左側、コンピューターは右側で戦います。画面のどこでもジェスチャーで操作し、画面下の三つのボタンを使います。</p>
<h2>ジェスチャー</h2>
<table>
<tr><th>操作</th><th>動作</th></tr>
<tr><td>タップ</td><td>素早い攻撃。1秒以内に続けてタップすると連携の2発目・3発目が出ます。</td></tr>
<tr class="odd"><td>長押しして離す</td><td>指を少し止めてから離すと、重くて遅く、スタミナを多く使う大技が出ます。</td></tr>
<tr><td>右フリック</td><td>踏み込む。続けてもう一度右フリックすると踏み込みながら攻撃します。</td></tr>
<tr class="odd"><td>左フリック</td><td>下がる。長押しすると大きく逃げます。</td></tr>
<tr><td>上フリック</td><td>上段の攻撃。長押しで上段の決め技。</td></tr>
<tr class="odd"><td>下フリック</td><td>下段の攻撃や回避。長押しで足払いや重い下段技。</td></tr>
</table>
<p class="note">「長押し」は、指を少しの間止めてから離すかフリックすることです。</p>
<h2>ボタン</h2>
<table>
<tr><th>ボタン</th><th>動作</th></tr>
<tr><td>Guard</td><td>押している間ガードします。ガードした攻撃のダメージは4分の1。足払いや一部の技はガードできません。（Boxing03はガードしません。）</td></tr>
<tr class="odd"><td>Switch</td><td>操作セットAとBを切り替えます。二つの異なる戦い方です。</td></tr>
<tr><td>Pause</td><td>試合を止めて、使っているキャラクターの技表を表示します。</td></tr>
</table>
<p>タイトル画面の<b>Sauthpaw</b>スイッチで、GuardボタンとPauseボタンの位置が入れ替わります。</p>
<h2>ゲージ</h2>
<p><b>体力</b>（上のゲージ）：攻撃を受けると減ります。構えて立っている間は少しずつ回復しますが、重い攻撃で下がった上限までしか戻りません。体力が0を下回るとK.O.です。</p>
<p><b>スタミナ</b>（下のゲージ）：どの技もスタミナを使い、構えやガードの間だけ回復します。足りないと技が出ず（「OverHeat!!」）、受けるダメージも増えます。</p>
<h2>カウンターとヘッドショット</h2>
<p>相手が攻撃の溜めに入ったところを打つと<b>Counter!!</b>となり、大きなダメージを与えます。頭への攻撃は<b>HeadShot!!</b>としてスコアに加算されます。衝撃技が決まると画面が白く光り、特別なK.O.になります。</p>
<h2>モード</h2>
<ul>
<li><b>Single Mode</b>：全キャラクターと12ステージ連続で戦い、スコアを積み上げます。途中でやめて後から続けられます。</li>
<li><b>Free Fight</b>：好きな相手と1試合。</li>
<li><b>Practice</b>：時間制限もK.O.もありません。技を試しましょう。</li>
</ul>
<h2>スコア</h2>
<p>1試合は2分です。K.O.勝ちは30点（開始30秒以内なら80点、残り10秒以内なら50点）、判定勝ちは10点。衝撃技やカウンターでのK.O.はそれぞれ1.2倍。最初のクリーンヒット、相手をほぼ無傷のまま、またはほぼ削り切ってのK.O.、被弾なしの勝利にはボーナスがあり、ヘッドショット1回につき1点が加わります。ステージをリトライするたびに5点減ります。登録したプレイヤーは最終スコアをオンラインランキングに送れます。</p>
<h2>キャラクター</h2>
<ul>
""",
}


def index_page(chars, lang):
    prefix = "e_" if lang == "en" else ""
    body = [INDEX[lang]]
    for ch in chars:
        cd = ch.data
        body.append(f'<li><a href="{prefix}{PAGE_NAMES[cd["number"]]}">{esc(cd["name"])}</a>: '
                    f"{esc(cd[lang]['summary'])}</li>\n" if lang == "en" else
                    f'<li><a href="{prefix}{PAGE_NAMES[cd["number"]]}">{esc(cd["name"])}</a>：'
                    f"{esc(cd[lang]['summary'])}</li>\n")
    body.append("</ul>\n")
    body.append(INDEX_KEYS[lang])
    title = "How to play" if lang == "en" else "遊び方"
    return page(lang, title, "".join(body))


def write_pages(chars, chosen, folder, write_text):
    """The two index pages (they list every character) and the pages of the chosen characters."""
    for lang, prefix in (("en", "e_"), ("ja", "")):
        write_text(f"{folder}/{prefix}index.html", index_page(chars, lang))
        for ch in chosen:
            write_text(f"{folder}/{prefix}{PAGE_NAMES[ch.data['number']]}", character_page(ch, lang))
