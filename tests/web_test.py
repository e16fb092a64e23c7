#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of the browser build, played in Debian's Chromium, headless, through its DevTools
protocol: the download's size, the title, the window at its size in the middle of the page, the
help box, a right and a wrong trial from real keys, and 退  出 with the page it leaves.
The window is read through Qt's screen-reader mirror of its controls, which the page offers
behind a hidden button: each control's text, value and place.
Usage: tests/web_test.py PAGE_FOLDER"""
import gzip
import json
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

BUDGET = 8_000_000  # bytes, gzipped as a server sends them
LATEST_DRAWING = 30  # s; the page draws in about 1 s here, so this only catches a page that never does
GREEN = (128, 255, 128)

# The mirror's elements, walked through every shadow root: [tag, text, value, x, y, width, height].
MIRROR = """(() => {
  const found = [];
  const walk = root => root.querySelectorAll('*').forEach(e => {
    if (e.parentElement && e.parentElement.closest('.qt-window-a11y-container')) {
      const r = e.getBoundingClientRect();
      found.push([e.tagName, e.textContent, e.value ?? null,
                  ...[r.x, r.y, r.width, r.height].map(Math.round)]);
    }
    if (e.shadowRoot) walk(e.shadowRoot);
  });
  walk(document);
  return found;
})()"""

# Which pixels of the windows' canvases have a colour: the bounding box and the count.
PIXELS = """((r, g, b) => {
  let box = null, count = 0;
  const walk = root => root.querySelectorAll('*').forEach(e => {
    if (e.tagName === 'CANVAS' && e.width > 0) {
      const rect = e.getBoundingClientRect();
      const data = e.getContext('2d').getImageData(0, 0, e.width, e.height).data;
      for (let i = 0; i < data.length; i += 4) {
        if (data[i] !== r || data[i + 1] !== g || data[i + 2] !== b) continue;
        const x = rect.x + (i / 4) % e.width, y = rect.y + Math.floor(i / 4 / e.width);
        box = box ? [Math.min(box[0], x), Math.min(box[1], y), Math.max(box[2], x),
                     Math.max(box[3], y)] : [x, y, x, y];
        ++count;
      }
    }
    if (e.shadowRoot) walk(e.shadowRoot);
  });
  walk(document);
  return {box, count};
})"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Page:
    """One tab of a private headless Chromium on the page's folder, served locally."""

    def __init__(self, folder):
        self.http = free_port()
        devtools = free_port()
        self.server = subprocess.Popen(
            [sys.executable, "-m", "http.server", "-b", "127.0.0.1", str(self.http)], cwd=folder,
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        self.browser = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             f"--user-data-dir={self.profile.name}", f"--remote-debugging-port={devtools}",
             "--window-size=1280,800", "about:blank"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        try:
            tab = self.wait(lambda: next(t for t in json.load(urllib.request.urlopen(
                f"http://127.0.0.1:{devtools}/json/list")) if t["type"] == "page"), 30)
            # Without an Origin: Chromium refuses a DevTools connection from any origin it was
            # not told to allow.
            self.socket = websocket.create_connection(tab["webSocketDebuggerUrl"], timeout=60,
                                                      suppress_origin=True)
            self.calls = 0
            self.errors = []
            self.call("Runtime.enable")
            self.call("Page.enable")
        except BaseException:
            self.close()
            raise

    def close(self):
        for process in (self.browser, self.server):
            process.terminate()
            process.wait()
        self.profile.cleanup()

    @staticmethod
    def wait(probe, seconds, state=lambda: ""):
        """Polls probe until it gives a true value; on timeout, says what state() finds."""
        deadline = time.monotonic() + seconds
        while True:
            try:
                value = probe()
                if value:
                    return value
            except (OSError, StopIteration):
                pass
            if time.monotonic() > deadline:
                raise AssertionError(f"not within {seconds} s {state()}".rstrip())
            time.sleep(0.05)

    def call(self, method, **params):
        self.calls += 1
        self.socket.send(json.dumps({"id": self.calls, "method": method, "params": params}))
        while True:
            message = json.loads(self.socket.recv())
            if message.get("method") == "Runtime.exceptionThrown":
                self.errors.append(message["params"]["exceptionDetails"].get("text"))
            if message.get("id") == self.calls:
                if "error" in message:
                    raise RuntimeError(f"{method}: {message['error']}")
                return message["result"]

    def js(self, expression):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"])
        return result["result"].get("value")

    def until(self, expression, seconds=10):
        return self.wait(lambda: self.js(expression), seconds)

    def open(self):
        self.call("Page.navigate", url=f"http://127.0.0.1:{self.http}/index.html")
        started = time.monotonic()
        self.wait(lambda: self.pixels(GREEN)["count"], LATEST_DRAWING)
        drawn = time.monotonic() - started
        # The mirror of the controls, as a screen reader's user turns it on.
        self.until("""(() => { let button = null;
          const walk = root => root.querySelectorAll('button').forEach(e => {
            if (e.textContent === 'Enable Screen Reader') button = e; });
          const deep = root => { walk(root);
            root.querySelectorAll('*').forEach(e => e.shadowRoot && deep(e.shadowRoot)); };
          deep(document);
          if (button) button.click();
          return button !== null; })()""")
        self.wait(lambda: self.control("开  始"), 10)
        return drawn

    def pixels(self, colour):
        return self.js(f"{PIXELS}{tuple(colour)}")

    def mirror(self):
        return self.js(MIRROR)

    def control(self, text, nth=0):
        matches = [e for e in self.mirror() if e[1] == text]
        return matches[nth] if len(matches) > nth else None

    def rows(self):
        """The letters of the rows of cells, top to bottom, each left to right. The mirror keeps
        the element of a cell gone meanwhile, and appends a new cell's: in each place the last
        element is the cell there now."""
        cells = {(e[4], e[3]): e[1] for e in self.mirror()
                 if e[0] == "TEXTAREA" and len(e[1]) == 1 and e[1].isupper() and e[5] > 6}
        rows = {}
        for (y, _), letter in sorted(cells.items()):
            rows[y] = rows.get(y, "") + letter
        return list(rows.values())

    def click(self, element):
        x, y = element[3] + element[5] / 2, element[4] + element[6] / 2
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def key(self, name):
        codes = {"Enter": (13, "\r"), "Escape": (27, "")}
        code, text = codes[name] if name in codes else (ord(name.upper()), name)
        self.call("Input.dispatchKeyEvent", type="keyDown", key=name, code=name,
                  windowsVirtualKeyCode=code, text=text)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=name,
                  windowsVirtualKeyCode=code)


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
    """The texts of 正确次数's and 错误次数's boxes, the fourth and sixth text boxes: an empty box
    is named by its caption."""
    boxes = [e[1] for e in page.mirror() if e[0] == "INPUT" and e[2] == ""]
    return boxes[3], boxes[5]


def state(page):
    """What a reader of a failure needs: the counts, the rows, whether the program has ended and
    the page's errors."""
    ended = page.js("(e => e.hidden ? '' : e.innerText)(document.getElementById('ended'))")
    return (f"(counts {counts(page)}, rows {page.rows()}, ended {ended!r}, "
            f"errors {page.errors})")


def play(page, answer_of):
    """Waits for the running trial's recall, and types the answer to the letters it showed."""
    prompt = "凭记忆，依次输入刚才显示的字母"
    letters = ""
    deadline = time.monotonic() + 20  # eight letters at 1.5 s and the pause
    # The row as last seen before the recall blanks it: the last letter stays for half a second.
    while not page.control(prompt) and time.monotonic() < deadline:
        letters = (page.rows() or [letters])[0]
        time.sleep(0.05)
    check(page.control(prompt), f"the recall's prompt, after the letters {letters!r}")
    for letter in answer_of(letters).lower():
        page.key(letter)
    return letters


def main():
    folder = pathlib.Path(sys.argv[1])
    total = download_size(folder)
    print(f"the download: {total:,d} B gzipped, at most {BUDGET:,d}")
    check(total <= BUDGET, "the download is within its budget")

    page = Page(folder)
    try:
        print(f"the window drawn {page.open():.2f} s after the page was asked for")
        check(page.js("document.querySelector('title').textContent") == " Kavrel",
              "the page's title is the window's")
        green = page.pixels(GREEN)["box"]
        check((green[2] - green[0] + 1, green[3] - green[1] + 1) == (692, 361),
              f"the client area is 692 × 361: {green}")
        # In the middle of the page, and again when the browser's window changes its size.
        for size in (None, (1000, 900)):
            if size:
                page.call("Emulation.setDeviceMetricsOverride", width=size[0], height=size[1],
                          deviceScaleFactor=1, mobile=False)
            page.wait(lambda: centred(page), 10)

        # The help box, and the keyboard back on 开  始 once it is closed with Enter.
        page.click(page.control("帮助"))
        page.until("""(() => { const titles = [];
          const walk = root => root.querySelectorAll('*').forEach(e => {
            if (e.classList.contains('window-name')) titles.push(e.textContent);
            if (e.shadowRoot) walk(e.shadowRoot); });
          walk(document); return titles.length === 2 && titles[1] === ' Kavrel'; })()""")
        page.wait(lambda: page.control("确定"), 10)
        texts = " ".join(e[1] for e in page.mirror())
        check("本程序通过输入记忆的字母帮助你提高记忆力。" in texts and
              "2、退出程序，然后重新打开。" in texts, "the help box's text")
        page.key("Enter")
        page.wait(lambda: not page.control("确定"), 10)

        # Enter presses 开  始; a right answer chains into the next trial, a wrong one stops.
        page.key("Enter")
        right = play(page, lambda letters: letters)
        check(len(right) == 3, f"three letters at the default setting: {right!r}")
        page.wait(lambda: counts(page) == ("1", "错误次数"), 10, lambda: state(page))
        wrong = play(page, lambda letters: ("B" if letters[0] == "A" else "A") + letters[1:])
        check(len(wrong) == 3, f"three letters again: {wrong!r}")
        page.wait(lambda: counts(page) == ("1", "1"), 10, lambda: state(page))
        check(page.control("正确的字母序列应为：") and page.rows()[1:] == [wrong],
              f"the correct row {wrong!r} under the answer: {page.rows()}")
        page.wait(lambda: page.pixels((255, 0, 0))["count"], 10)  # the correct row in red
        page.key("Enter")
        page.wait(lambda: page.control("凭记忆，依次输入刚才显示的字母"), 10)

        # 退  出 ends the program; the page says so and opens it afresh.
        page.click(page.control("退  出"))
        page.until("!document.getElementById('ended').hidden")
        check(page.js("document.getElementById('ended').innerText").startswith("Kavrel 已退出。"),
              "the page says that Kavrel has ended")
        page.js("document.querySelector('#ended a').click()")
        page.wait(lambda: page.pixels(GREEN)["count"], LATEST_DRAWING)
        page.open()
        check(counts(page) == ("正确次数", "错误次数"), "opened again, from the defaults")
        check(not page.errors, f"no error on the page: {page.errors}")
    finally:
        page.close()
    print("web_test: passed")


if __name__ == "__main__":
    main()
