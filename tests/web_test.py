#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of the browser build, played in Chromium, Firefox and WebKitGTK (Safari's engine):
the download's size; on a desktop, as a phone (fitted, touched, typed on by its keyboard) and
offline. The window is read through the page's copy of its controls (#mirror), which screen
readers read. What an engine cannot be tested on, the test says.
Usage: tests/web_test.py PAGE_FOLDER (on an X display, for WebKitGTK)"""
import gzip
import pathlib
import re
import sys
import time

from web_page import GREEN, LATEST_DRAWING, Firefox, Page, WebKit

BUDGET = 3_000_000  # bytes, gzipped as a server sends them
PROMPT = "凭记忆，依次输入刚才显示的字母"

# The window on the page as a phone's screen shows it, in device-independent pixels: its place
# in the visible part of the page, its size, the visible part's size, and the ratio of its
# canvas's pixels to them.
FIT = """(() => {
  const window = document.getElementById('screen').firstElementChild.shadowRoot
    .querySelector('.qt-window');
  const r = window.getBoundingClientRect(), v = visualViewport, s = v.scale;
  return {x: (r.x - v.offsetLeft) * s, y: (r.y - v.offsetTop) * s, width: r.width * s,
          height: r.height * s, across: v.width * s, down: v.height * s,
          sideways: document.documentElement.scrollWidth > innerWidth,
          sharpness: window.querySelector('canvas').width / (r.width * s)};
})()"""


def check(condition, what):
    if not condition:
        raise AssertionError(what)


def download_size(folder):
    files = [f for f in sorted(folder.iterdir()) if f.is_file()]
    sizes = {f.name: len(gzip.compress(f.read_bytes(), 9, mtime=0)) for f in files}
    for name, size in sizes.items():
        print(f"  {size:>10,d} B gzipped  {name}")
    return sum(sizes.values())


def centred(page):
    width, height = page.js("[innerWidth, innerHeight]")
    frame = page.mirror()[0]
    return abs(frame[3] * 2 + frame[5] - width) <= 1 and abs(frame[4] * 2 + frame[6] - height) <= 1


def counts(page):
    """The texts of the boxes of 正确次数 and 错误次数, named by them (beside the boxes that say
    them)."""
    boxes = {e[1].split()[0]: e[2] for e in page.mirror() if e[0] == "INPUT" and e[1] != e[2]}
    return boxes.get("正确次数"), boxes.get("错误次数")


def state(page):
    """What a reader of a failure needs: the counts, the rows, whether the program has ended and
    the page's errors."""
    ended = page.js("(e => e.hidden ? '' : e.innerText)(document.getElementById('ended'))")
    return (f"(counts {counts(page)}, rows {page.rows()}, ended {ended!r}, "
            f"errors {page.errors})")


def play(page, answer_of, typed=lambda page, letter: page.key(letter), heard=None):
    """Waits for the running trial's recall, and types the answer to the letters it showed; what
    the live region said meanwhile goes into the dictionary heard."""
    letters = ""
    deadline = time.monotonic() + 20  # eight letters at 1.5 s and the pause
    # The row as last seen before the recall blanks it: the last letter stays for half a second.
    while True:
        prompted = page.control(PROMPT)
        if heard is not None:
            heard.update(page.accessible()[1])
        if prompted or time.monotonic() > deadline:
            break
        letters = (page.rows() or [letters])[0]
        time.sleep(0.05)
    check(prompted, f"the recall's prompt, after the letters {letters!r}")
    for letter in answer_of(letters).lower():
        typed(page, letter)
    return letters


def on_a_desktop(page):
    check(page.js("document.querySelector('title').textContent") == " Kavrel",
          "the page's title is the window's")
    green = page.pixels(GREEN)["box"]
    check((green[2] - green[0] + 1, green[3] - green[1] + 1) == (692, 361),
          f"the client area is 692 × 361: {green}")
    # Drawn in the faces the page carries: without them every character is the same box, and the
    # counters' captions, alike but for two characters, look alike.
    right, wrong = (page.drawn(green[0] + 600, green[1] + y, 73, 25) for y in (200, 280))
    check(right != wrong, "正确次数 and 错误次数 are drawn in the page's faces")
    # In the middle of the page, and again when the browser's window changes its size.
    for size in (None, (1000, 900)):
        if size:
            page.resize(*size)
        page.wait(lambda: centred(page), 10)

    # Every control named in Chinese, the program's own name aside; no English button.
    reader = "the screen readers' tree" not in page.lacks
    reached, _ = page.accessible() if reader else ([], {})
    for role, names in (("button", {"开 始", "退 出", "帮助"}),
                        ("radio", {"3", "4", "5", "6", "7", "8", "0.5秒", "1秒", "1.5秒"}),
                        ("textbox", {"正确次数", "错误次数"})):
        check(not reader or names <= {name for r, name in reached if r == role},
              f"{role}s named {names}")
    english = [name for _, name in reached if re.search("[A-Za-z]{2,}", name.replace("Kavrel", ""))]
    check(not english, f"nothing a screen reader reaches is in English: {english}")

    # The help box, pressed as a screen reader presses; the keyboard back on 开  始 once it is
    # closed with Enter.
    page.press("帮助")
    page.wait(lambda: page.control("确定"), 10)
    texts = " ".join(e[1] for e in page.mirror())
    check("本程序通过输入记忆的字母帮助你提高记忆力。" in texts and
          "2、退出程序，然后重新打开。" in texts, "the help box's text")
    page.key("Enter")
    page.wait(lambda: not page.control("确定"), 10)

    # Enter presses 开  始; a right answer chains into the next trial, each letter said as it
    # shows, and the prompt, and the last letter typed with the count after it (the window's line
    # would hold the next row's letters back).
    page.key("Enter")
    heard = {} if reader else None
    right = play(page, lambda letters: letters, heard=heard)
    check(len(right) == 3, f"three letters at the default setting: {right!r}")
    page.wait(lambda: counts(page) == ("1", ""), 10, lambda: state(page))
    if reader:
        heard.update(page.accessible()[1])
        said = list(heard.values())
        prompt = next((i for i, line in enumerate(said) if line.startswith(PROMPT)), 0)
        check(said[prompt - 3:prompt] == list(right) and
              said[-1] == f"{right[-1]} 正确次数 1",
              f"each letter said as it shows, the prompt, the last letter typed with the count: "
              f"{said}")

    # A wrong answer, each letter an input method's composition and commit where the engine can
    # make one, stops the chain.
    composing = "an input method's compositions" not in page.lacks
    wrong = play(page, lambda letters: ("B" if letters[0] == "A" else "A") + letters[1:],
                 lambda page, letter: (page.compose if composing else page.key)(letter))
    check(len(wrong) == 3, f"three letters again: {wrong!r}")
    page.wait(lambda: counts(page) == ("1", "1"), 10, lambda: state(page))
    check(page.control("正确的字母序列应为：") and page.rows()[1:] == [wrong],
          f"the correct row {wrong!r} under the answer: {page.rows()}")
    page.wait(lambda: page.pixels((255, 0, 0))["count"], 10)  # the correct row in red
    page.wait(lambda: not reader or any("输入错误" in line
                                        for line in page.accessible()[1].values()), 10)
    page.key("Enter")
    page.wait(lambda: page.control(PROMPT), 10)

    # 退  出 ends the program; the page says so and opens it afresh.
    page.click(page.control("退  出"))
    page.until("!document.getElementById('ended').hidden")
    check(page.js("document.getElementById('ended').innerText").startswith("Kavrel 已退出。"),
          "the page says that Kavrel has ended")
    page.js("document.querySelector('#ended a').click()")
    page.wait(lambda: counts(page) == ("", ""), LATEST_DRAWING)  # opened again, from the defaults

    # An option chosen through the copy, as a screen reader chooses it, takes the window's focus
    # as a click does, and is said with its state.
    page.press("1秒")
    page.wait(lambda: not reader or "1秒 单选钮 已选中" in page.accessible()[1].values(), 10,
              lambda: page.accessible()[1])


def fits(page):
    """The whole window at the largest scale the screen takes, in its middle, sharp."""
    fit = page.js(FIT)
    return (not fit["sideways"] and abs(fit["sharpness"] - 3) < 0.02
            and min(fit["across"] - fit["width"], fit["down"] - fit["height"]) < 2
            and abs(2 * fit["x"] + fit["width"] - fit["across"]) < 2
            and abs(2 * fit["y"] + fit["height"] - fit["down"]) < 2 and fit) or None


def as_a_phone(page):
    page.phone(390, 844)
    page.open()
    page.wait(lambda: fits(page), 10, lambda: page.js(FIT))
    # A pinch on the window enlarges it (zoom is the user's), and a turn fits it again; the
    # window's taps still work after it.
    if "a pinch" not in page.lacks:
        fitted = page.js("visualViewport.scale")
        page.pinch(page.control("帮助"))
        page.wait(lambda: page.js("visualViewport.scale") > 2 * fitted, 10,
                  lambda: page.js("visualViewport.scale"))
    page.phone(844, 390)  # turned, without a reload
    page.wait(lambda: fits(page), 10, lambda: page.js(FIT))
    # The copy follows the window to its new place a moment later: a tap goes by the copy.
    page.until("""(r => r.bottom <= innerHeight)(document.querySelector(
      '#mirror [aria-label="开  始"]').getBoundingClientRect())""")

    # A tap presses 开  始; the keyboard is a phone's only while the trial takes letters, which
    # come as text.
    keyboard = """(field => field === document.activeElement &&
      !field.readOnly && field.inputMode !== 'none')(document.querySelector('#keyboard > input'))"""
    check(not page.js(keyboard), "no keyboard before a trial")
    page.tap(page.control("开  始"))
    page.until(keyboard)
    letters = play(page, lambda letters: letters, lambda page, letter: page.type(letter))
    page.wait(lambda: counts(page)[0] == "1", 10, lambda: state(page))
    check(len(letters) == 3, f"three letters: {letters!r}")


def offline(page):
    page.until("navigator.serviceWorker.ready.then(() => true)", 30)
    page.offline()
    page.open(reload=True)
    page.key("Enter")
    page.wait(lambda: page.rows(), 10, lambda: state(page))


def main():
    folder = pathlib.Path(sys.argv[1])
    total = download_size(folder)
    print(f"the download: {total:,d} B gzipped, at most {BUDGET:,d}")
    check(total <= BUDGET, "the download is within its budget")

    for engine in (Page, Firefox, WebKit):
        started = time.monotonic()
        for what, why in engine.lacks.items():
            print(f"web_test: {engine.engine}: {what}: not tested, {why}")
        for played in (on_a_desktop, as_a_phone, offline):
            group = played.__name__.replace("_", " ")
            if group in engine.lacks:
                continue
            page = engine(folder, phone=played is as_a_phone)
            try:
                if played is not as_a_phone:
                    print(f"the window drawn {page.open():.2f} s after the page was asked for")
                played(page)
                check(not page.errors, f"no error on the page: {page.errors}")
            finally:
                page.close()
            print(f"web_test: {engine.engine}: {group}: passed")
        print(f"web_test: {engine.engine}: {time.monotonic() - started:.0f} s in all")


if __name__ == "__main__":
    main()
