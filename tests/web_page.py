# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of the browser build in a browser: its folder served locally, and what the tests do
to it."""
import json
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

LATEST_DRAWING = 30  # s; the page draws in about 1 s here, so this only catches a page that never does
GREEN = (128, 255, 128)

# The copy's elements: [tag, name, value, x, y, width, height], in the page's CSS pixels.
MIRROR = """[...document.querySelectorAll('#mirror [data-press]')].map(e => {
  const r = e.getBoundingClientRect();
  const name = e.getAttribute('aria-label') ??
    (e.tagName === 'FIELDSET' ? e.firstChild.textContent : e.textContent);
  return [e.tagName, name, e.value ?? null, ...[r.x, r.y, r.width, r.height].map(Math.round)];
})"""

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

    def __init__(self, folder, server=(sys.executable, "-m", "http.server", "-b", "127.0.0.1")):
        """server: the command that serves the folder, on the port given after it."""
        self.http = free_port()
        devtools = free_port()
        self.server = subprocess.Popen([*server, str(self.http)], cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        self.browser = subprocess.Popen(
            ["chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
             "--disable-background-networking", "--disable-component-update", "--disable-sync",
             "--force-renderer-accessibility", f"--user-data-dir={self.profile.name}",
             f"--remote-debugging-port={devtools}", "--window-size=1280,800", "about:blank"],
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
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=True)
        if "exceptionDetails" in result:
            raise RuntimeError(result["exceptionDetails"])
        return result["result"].get("value")

    def until(self, expression, seconds=10):
        return self.wait(lambda: self.js(expression), seconds)

    def open(self, reload=False):
        """The page, asked for anew; how long until the window was drawn."""
        started = time.monotonic()
        if reload:
            self.call("Page.reload", ignoreCache=True)
        else:
            self.call("Page.navigate", url=f"http://127.0.0.1:{self.http}/index.html")
        self.wait(lambda: self.pixels(GREEN)["count"], LATEST_DRAWING)
        drawn = time.monotonic() - started
        self.wait(lambda: self.control("开  始"), 10)
        return drawn

    def pixels(self, colour):
        return self.js(f"{PIXELS}{tuple(colour)}")

    def mirror(self):
        return self.js(MIRROR)

    def control(self, name, nth=0):
        matches = [e for e in self.mirror() if e[1] == name]
        return matches[nth] if len(matches) > nth else None

    def rows(self):
        """The letters of the rows of cells, top to bottom, each left to right."""
        rows = {}
        for e in sorted(self.mirror(), key=lambda e: (e[4], e[3])):
            if e[0] == "P" and len(e[1]) == 1 and e[1].isupper():
                rows[e[4]] = rows.get(e[4], "") + e[1]
        return list(rows.values())

    def click(self, element):
        x, y = element[3] + element[5] / 2, element[4] + element[6] / 2
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def press(self, name):
        """Presses the copy's control of that name, as a screen reader presses it."""
        self.js(f"[...document.querySelectorAll('#mirror [data-press]')]"
                f".find(e => e.ariaLabel === '{name}').click()")

    def tap(self, element):
        x, y = element[3] + element[5] / 2, element[4] + element[6] / 2
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def key(self, name):
        codes = {"Enter": (13, "\r"), "Escape": (27, "")}
        code, text = codes[name] if name in codes else (ord(name.upper()), name)
        self.call("Input.dispatchKeyEvent", type="keyDown", key=name, code=name,
                  windowsVirtualKeyCode=code, text=text)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=name,
                  windowsVirtualKeyCode=code)

    def accessible(self):
        """What a screen reader gets: (role, name) of every node it reaches, and what the live
        region says, each utterance by its node."""
        nodes = self.call("Accessibility.getFullAXTree")["nodes"]
        # A name's blanks run together, as a screen reader reads them ("开  始" is "开 始").
        reached = [(n["role"]["value"], " ".join(n.get("name", {}).get("value", "").split()))
                   for n in nodes if not n.get("ignored")]
        live = next((n for n in nodes if any(p["name"] == "live" and p["value"]["value"] != "off"
                                             for p in n.get("properties", []))), None)
        byId = {n["nodeId"]: n for n in nodes}
        text = lambda n: (n.get("name", {}).get("value", "") if n["role"]["value"] == "StaticText"
                          else "".join(text(byId[c]) for c in n.get("childIds", [])))
        said = {c: text(byId[c]) for c in (live or {}).get("childIds", [])}
        return reached, said
