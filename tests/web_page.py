# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of the browser build in a browser engine: its folder served locally, and what the tests
do to it, in Chromium over its DevTools protocol, in Firefox over WebDriver BiDi and in WebKitGTK
(Safari's engine) over WebDriver. What the window shows is read alike in all three, through the
page's own JavaScript."""
import json
import pathlib
import socket
import subprocess
import sys
import tempfile
import time
import urllib.request

import websocket

LATEST_DRAWING = 30  # s; the page draws in about 1 s here, so this only catches a page that never does
GREEN = (128, 255, 128)
MINIBROWSER = "/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser"  # libwebkit2gtk-4.1-0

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

# The main window's canvas pixels in a part of the page given in CSS pixels, as one string.
DRAWN = """(([x, y, width, height]) => {
  const canvas = document.getElementById('screen').firstElementChild.shadowRoot
    .querySelector('.qt-window canvas');
  const r = canvas.getBoundingClientRect(), s = canvas.width / r.width;
  return canvas.getContext('2d').getImageData(Math.round((x - r.x) * s), Math.round((y - r.y) * s),
    Math.round(width * s), Math.round(height * s)).data.join();
})"""


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Tab:
    """One tab of a private browser on the page's folder, served locally: what every engine does
    alike. An engine's driver starts the browser (start), and gives js, navigate, reload, key,
    click, type (letters as a keyboard sends them) and resize; phone lays the page out as a
    phone's browser does, and tap touches it, where the engine can."""
    lacks = {}  # what the tests cannot do in the engine, and why

    def __init__(self, folder, server=(sys.executable, "-m", "http.server", "-b", "127.0.0.1"),
                 phone=False):
        """server: the command that serves the folder, on the port given after it; phone: for a
        browser that must know from its start that it is a phone's."""
        self.as_phone = phone
        self.http = free_port()
        self.server = subprocess.Popen([*server, str(self.http)], cwd=folder,
                                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.profile = tempfile.TemporaryDirectory(ignore_cleanup_errors=True)
        self.processes = [self.server]
        self.errors = []
        try:
            self.start(free_port())
        except BaseException:
            self.close()
            raise

    def launch(self, *command):
        self.processes.append(subprocess.Popen(command, stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL))

    def close(self):
        for process in reversed(self.processes):
            process.terminate()
            process.wait()
        self.profile.cleanup()

    def offline(self):
        """The network gone, as every engine meets it: the server stops."""
        self.server.terminate()
        self.server.wait()

    @staticmethod
    def wait(probe, seconds, state=lambda: ""):
        """Polls probe until it gives a true value; on timeout, says what state() finds. A
        driver may fail a script while the page changes under it (WebKitGTK's "Could not parse
        script result", Chromium's navigated context): that is asked again, and said at the end."""
        deadline, failed = time.monotonic() + seconds, ""
        while True:
            try:
                value = probe()
                if value:
                    return value
            except (OSError, StopIteration):
                pass
            except RuntimeError as error:
                failed = f"({error})"
            if time.monotonic() > deadline:
                raise AssertionError(f"not within {seconds} s {state()} {failed}".rstrip())
            time.sleep(0.05)

    def until(self, expression, seconds=10):
        return self.wait(lambda: self.js(expression), seconds)

    def open(self, reload=False):
        """The page, asked for anew; how long until the window was drawn."""
        started = time.monotonic()
        if reload:
            self.reload()
        else:
            self.navigate(f"http://127.0.0.1:{self.http}/index.html")
        self.wait(lambda: self.pixels(GREEN)["count"], LATEST_DRAWING)
        drawn = time.monotonic() - started
        self.wait(lambda: self.control("开  始"), 10)
        return drawn

    def pixels(self, colour):
        return self.js(f"{PIXELS}{tuple(colour)}")

    def drawn(self, x, y, width, height):
        """The main window's canvas pixels in that part of the page, in CSS pixels."""
        return self.js(f"{DRAWN}({[x, y, width, height]})")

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

    def press(self, name):
        """Presses the copy's control of that name, as a screen reader presses it."""
        self.js(f"[...document.querySelectorAll('#mirror [data-press]')]"
                f".find(e => e.ariaLabel === '{name}').click()")


def middle(element):
    return round(element[3] + element[5] / 2), round(element[4] + element[6] / 2)


class Page(Tab):
    """Chromium, headless, over its DevTools protocol, which alone also gives the accessibility
    tree and an input method's compositions."""
    engine = "Chromium"

    def start(self, devtools):
        self.launch("chromium", "--headless", "--no-sandbox", "--disable-gpu", "--no-first-run",
                    "--disable-background-networking", "--disable-component-update",
                    "--disable-sync", "--force-renderer-accessibility",
                    f"--user-data-dir={self.profile.name}", f"--remote-debugging-port={devtools}",
                    "--window-size=1280,800", "about:blank")
        tab = self.wait(lambda: next(t for t in json.load(urllib.request.urlopen(
            f"http://127.0.0.1:{devtools}/json/list")) if t["type"] == "page"), 30)
        # Without an Origin: Chromium refuses a DevTools connection from any origin it was not
        # told to allow.
        self.socket = websocket.create_connection(tab["webSocketDebuggerUrl"], timeout=60,
                                                  suppress_origin=True)
        self.calls = 0
        self.call("Runtime.enable")
        self.call("Page.enable")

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

    def navigate(self, url):
        self.call("Page.navigate", url=url)

    def offline(self):
        # Only the page's service worker, never the browser's own cache, answers then.
        self.call("Network.enable")
        self.call("Network.setCacheDisabled", cacheDisabled=True)
        super().offline()

    def reload(self):
        self.call("Page.reload", ignoreCache=True)

    def resize(self, width, height):
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=1, mobile=False)

    def phone(self, width, height):
        upright = height > width
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=3, mobile=True,
                  screenOrientation={"type": "portraitPrimary" if upright else "landscapePrimary",
                                     "angle": 0 if upright else 90})
        self.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)

    def click(self, element):
        x, y = middle(element)
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)

    def tap(self, element):
        x, y = middle(element)
        self.call("Input.dispatchTouchEvent", type="touchStart", touchPoints=[{"x": x, "y": y}])
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def fingers(self, x, y, moves):
        """Two fingers down side by side at (x, y), moved by each (spread, dx, dy) in turn."""
        for i, (spread, dx, dy) in enumerate([(20, 0, 0), *moves]):
            self.call("Input.dispatchTouchEvent", type="touchMove" if i else "touchStart",
                      touchPoints=[{"x": x + dx + side * spread, "y": y + dy, "id": finger}
                                   for finger, side in enumerate((-1, 1))])
            time.sleep(0.02)
        self.call("Input.dispatchTouchEvent", type="touchEnd", touchPoints=[])

    def pinch(self, element):
        """Two fingers spread apart over the middle of an element."""
        self.fingers(*middle(element), [(spread, 0, 0) for spread in range(30, 200, 10)])

    def key(self, name):
        codes = {"Enter": (13, "\r"), "Escape": (27, "")}
        code, text = codes[name] if name in codes else (ord(name.upper()), name)
        self.call("Input.dispatchKeyEvent", type="keyDown", key=name, code=name,
                  windowsVirtualKeyCode=code, text=text)
        self.call("Input.dispatchKeyEvent", type="keyUp", key=name, code=name,
                  windowsVirtualKeyCode=code)

    def type(self, text):
        """Text as a phone's keyboard commits it: an input event, without a key."""
        self.call("Input.insertText", text=text)

    def compose(self, text):
        """Text as an input method composes and commits it."""
        self.call("Input.imeSetComposition", text=text, selectionStart=1, selectionEnd=1)
        self.call("Input.insertText", text=text)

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


# WebDriver's keys for the names the tests use; any other name is the letter itself.
KEYS = {"Enter": "\ue007", "Escape": "\ue00c"}


def key_actions(name):
    value = KEYS.get(name, name)
    return {"type": "key", "id": "keyboard",
            "actions": [{"type": "keyDown", "value": value}, {"type": "keyUp", "value": value}]}


def pointer_actions(element, kind):
    x, y = middle(element)
    return {"type": "pointer", "id": kind, "parameters": {"pointerType": kind},
            "actions": [{"type": "pointerMove", "x": x, "y": y},
                        {"type": "pointerDown", "button": 0}, {"type": "pointerUp", "button": 0}]}


class Firefox(Tab):
    """Firefox ESR, headless, over WebDriver BiDi. As a phone (phone=True), it heeds the page's
    viewport element and takes touches, as Firefox for Android does."""
    engine = "Firefox"
    lacks = {"the screen readers' tree": "only Chromium's DevTools protocol gives it",
             "an input method's compositions": "only Chromium's DevTools protocol makes them",
             "a pinch": "only Chromium's DevTools protocol makes one"}

    def start(self, port):
        # Offline, only the page's service worker, never the browser's own cache, answers.
        prefs = {"browser.cache.disk.enable": False, "browser.cache.memory.enable": False}
        if self.as_phone:  # Firefox for Android's scrollbars take no room from the page
            prefs.update({"dom.meta-viewport.enabled": True, "dom.w3c_touch_events.enabled": 1,
                          "ui.useOverlayScrollbars": 1})
        pathlib.Path(self.profile.name, "user.js").write_text("".join(
            f"user_pref({json.dumps(name)}, {json.dumps(value)});\n"
            for name, value in prefs.items()))
        self.launch("firefox-esr", "--headless", "--no-remote", "--profile", self.profile.name,
                    f"--remote-debugging-port={port}", "--window-size=1280,800")
        self.socket = self.wait(lambda: websocket.create_connection(
            f"ws://127.0.0.1:{port}/session", timeout=60, suppress_origin=True), 30)
        self.calls = 0
        self.call("session.new", capabilities={})
        self.call("session.subscribe", events=["log.entryAdded"])
        self.context = self.call("browsingContext.getTree")["contexts"][0]["context"]

    def call(self, method, answered=True, **params):
        """answered=False: sent, and its answer left unread among the later ones."""
        self.calls += 1
        self.socket.send(json.dumps({"id": self.calls, "method": method, "params": params}))
        while answered:
            message = json.loads(self.socket.recv())
            if message.get("method") == "log.entryAdded" and \
                    message["params"]["type"] == "javascript":
                self.errors.append(message["params"]["text"])
            if message.get("id") == self.calls:
                if message["type"] == "error":
                    raise RuntimeError(f"{method}: {message['message']}")
                return message["result"]

    def js(self, expression):
        # As JSON: BiDi's own form of a value is typed, node by node.
        result = self.call("script.evaluate", target={"context": self.context}, awaitPromise=True,
                           expression=f"Promise.resolve(({expression}))"
                                      ".then(value => JSON.stringify(value) ?? 'null')")
        if result["type"] == "exception":
            raise RuntimeError(result["exceptionDetails"]["text"])
        return json.loads(result["result"]["value"])

    def navigate(self, url):
        self.call("browsingContext.navigate", context=self.context, url=url, wait="interactive")

    def reload(self):
        self.call("browsingContext.reload", context=self.context, wait="interactive")

    def resize(self, width, height, ratio=1):
        # Firefox answers once the page's inner size is the one asked for, which a phone's page
        # scaled by its viewport element never has.
        self.call("browsingContext.setViewport", answered=ratio == 1, context=self.context,
                  viewport={"width": width, "height": height}, devicePixelRatio=ratio)

    def phone(self, width, height):
        self.resize(width, height, 3)

    def act(self, actions):
        self.call("input.performActions", context=self.context, actions=[actions])

    def key(self, name):
        self.act(key_actions(name))

    type = key

    def click(self, element):
        self.act(pointer_actions(element, "mouse"))

    def tap(self, element):
        self.act(pointer_actions(element, "touch"))


class WebKit(Tab):
    """WebKitGTK's MiniBrowser, on the X display the tests run on, over WebDriver."""
    engine = "WebKitGTK"
    lacks = {**Firefox.lacks, "as a phone": "WebKitGTK heeds no viewport element",
             "the page's errors": "WebDriver reads no console"}

    session = ""  # the driver's path to the browser, once it has started one

    def start(self, port):
        self.launch("WebKitWebDriver", f"--port={port}")
        self.driver = f"http://127.0.0.1:{port}"
        self.wait(lambda: urllib.request.urlopen(f"{self.driver}/status"), 30)
        self.session = "/session/" + self.request("POST", "/session", {"capabilities": {
            "alwaysMatch": {"webkitgtk:browserOptions": {"binary": MINIBROWSER,
                                                         "args": ["--automation"]}}}})["sessionId"]

    def close(self):
        try:
            if self.session:
                self.request("DELETE", "")
        finally:
            super().close()

    def request(self, method, path, body=None):
        request = urllib.request.Request(self.driver + self.session + path, method=method,
                                         data=None if body is None else json.dumps(body).encode(),
                                         headers={"Content-Type": "application/json"})
        try:
            return json.load(urllib.request.urlopen(request))["value"]
        except urllib.error.HTTPError as error:
            raise RuntimeError(f"{method} {path}: {json.load(error)['value']}") from None

    def js(self, expression):
        return self.request("POST", "/execute/sync",
                            {"script": f"return ({expression})", "args": []})

    def navigate(self, url):
        self.request("POST", "/url", {"url": url})

    def reload(self):
        self.request("POST", "/refresh", {})

    def resize(self, width, height):
        self.request("POST", "/window/rect", {"width": width, "height": height})

    def key(self, name):
        self.request("POST", "/actions", {"actions": [key_actions(name)]})

    type = key

    def click(self, element):
        self.request("POST", "/actions", {"actions": [pointer_actions(element, "mouse")]})
