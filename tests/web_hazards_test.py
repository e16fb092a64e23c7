#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page under what can go wrong around it, in Debian's Chromium, headless: each way a
download can fail, an offline copy offered a mixed or redirected set, two builds at two paths of
one site, a browser that ignores the viewport's scale or its keyboard setting, and the page's own
globals. The page is served by this file's own server (--serve), which a test tells what to do
wrong with which file.
Usage: tests/web_hazards_test.py PAGE_FOLDER"""
import http.server
import json
import os
import pathlib
import re
import socket
import struct
import sys
import tempfile
import time

from web_page import GREEN, LATEST_DRAWING, Page
from web_test import check

NETWORK = "加载 Kavrel 失败：网络连接中断或没有响应。"
SERVER = "加载 Kavrel 失败：服务器没有送来所需的文件。"
FILE = "加载 Kavrel 失败：送来的文件不完整或不属于这一版本。"
# Within 15 s of the fault: a stalled download is given up after 10 s without a byte.
NOTICE = 15


class Faulty(http.server.SimpleHTTPRequestHandler):
    """Serves the page's folder at / and, as another build of it, at /other/; does to a path
    what the faults file says: reset, cut (half the body, then the connection closed), stall
    (headers, then nothing), 404, html (an error page with 200), half (a file cut to half and
    served whole, as a half-finished upload is), redirect (to the folder), changed (a service
    worker of another build), no-workers (a policy that forbids the page any)."""

    def do_GET(self):
        path = self.path.split("?")[0]
        fault = json.loads(pathlib.Path(sys.argv[2]).read_text() or "{}").get(path)
        other = path.startswith("/other/")
        name = path.removeprefix("/other") if other else path
        name = name + "index.html" if name.endswith("/") else name
        try:
            body = pathlib.Path("." + name).read_bytes()
        except OSError:
            return self.send_error(404)
        if name == "/sw.js" and (other or fault == "changed"):  # another build's cache
            body = re.sub(rb"-[0-9a-f]{12}\"", b'-000000000000"', body)
        if fault == "reset":
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.close_connection = True
            return
        if fault in ("404", "html"):
            return self.send_error(404) if fault == "404" else self.answer(
                b"<!doctype html><title>Error</title><p>Not here", "text/html")
        if fault == "redirect":
            self.send_response(302)
            self.send_header("Location", "./")
            self.send_header("Content-Length", "0")
            return self.end_headers()
        if fault == "half":
            body = body[:len(body) // 2]
        self.answer(body, self.guess_type(name), fault)

    def answer(self, body, kind, fault=None):
        self.send_response(200)
        self.send_header("Content-Type", kind)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Cache-Control", "no-cache")
        if fault == "no-workers":
            self.send_header("Content-Security-Policy", "worker-src 'none'")
        self.end_headers()
        if fault == "stall":
            time.sleep(60)
        self.wfile.write(body[:len(body) // 2] if fault == "cut" else body)
        if fault == "cut":
            self.close_connection = True

    def log_message(self, *_):
        pass


class Site:
    """The page, served faulty where told, in a fresh browser."""

    def __init__(self, folder):
        self.faults = tempfile.NamedTemporaryFile("w", suffix=".json")
        self.page = Page(folder, (sys.executable, os.path.abspath(__file__), "--serve",
                                  self.faults.name))
        self.url = f"http://127.0.0.1:{self.page.http}/"

    def fault(self, faults=None):
        """What to do wrong with which path of the site."""
        pathlib.Path(self.faults.name).write_text(json.dumps(
            {"/" + path: fault for path, fault in (faults or {}).items()}))

    def open(self, path="index.html"):
        self.page.call("Page.navigate", url=self.url + path)
        self.page.wait(lambda: self.page.pixels(GREEN)["count"], LATEST_DRAWING)

    def offline(self, gone=True):
        self.page.call("Network.enable")
        self.page.call("Network.setCacheDisabled", cacheDisabled=gone)
        self.page.call("Network.emulateNetworkConditions", offline=gone, latency=0,
                       downloadThroughput=-1, uploadThroughput=-1)

    def kept(self):
        """The caches the page's service workers keep, each with its number of files."""
        return self.page.js("""caches.keys().then(names => Promise.all(names.map(name =>
          caches.open(name).then(c => c.keys()).then(keys => [name, keys.length]))))""")

    def close(self):
        self.page.close()
        self.faults.close()


def notice(page):
    return page.js("(e => e && !e.hidden && e.firstChild.textContent)(document.getElementById('failed'))")


def downloads_that_fail(site):
    """Each way a download can fail ends in its message, never the crash's, with a button that
    brings the window once the fault is gone, without leaving the page."""
    page = site.page
    loaded = ("kavrel.js", "qtloader.js", "kavrel.wasm", "kavrel.data")
    for file, fault, said in (("kavrel.data", "reset", NETWORK), ("qtloader.js", "cut", NETWORK),
                              ("kavrel.wasm", "stall", NETWORK), ("kavrel.js", "404", SERVER),
                              ("kavrel.wasm", "html", SERVER), ("kavrel.data", "half", FILE),
                              (None, "lost", NETWORK)):
        # No service worker, which would answer the next load from what it kept.
        faults = {"sw.js": "404", **({file: fault} if file else {})}
        if fault == "lost":  # the page comes, then the network goes
            faults.update({name: "stall" for name in loaded})
        site.fault(faults)
        page.call("Page.navigate", url=site.url + "index.html")
        if fault == "lost":
            page.until("document.getElementById('loading') !== null")
            site.offline()
        message = page.wait(lambda: notice(page), NOTICE,
                            lambda: f"after {fault} {file}: {page.js('document.body.innerText')}")
        check(message.startswith(said), f"{fault} {file}: {message!r}, not {said!r}")
        check(page.js("document.getElementById('ended').hidden"), f"{fault} {file}: not a crash")
        if fault == "stall":  # the other files came, and the bar showed them
            shown = page.js("document.querySelector('#loading progress').value")
            check(0 < shown < 1, f"the progress of what came before the stall: {shown}")
        site.fault({"sw.js": "404"})
        site.offline(False)
        button = page.js("""(r => [r.x + r.width / 2, r.y + r.height / 2])(
          document.querySelector('#failed button').getBoundingClientRect())""")
        for kind in ("mousePressed", "mouseReleased"):
            page.call("Input.dispatchMouseEvent", type=kind, x=button[0], y=button[1],
                      button="left", clickCount=1)
        page.wait(lambda: page.pixels(GREEN)["count"], LATEST_DRAWING,
                  lambda: f"after {fault} {file} and a try again: {notice(page)!r}")
        print(f"  {fault} {file or 'every file'}: {message}")


def an_offline_copy(site):
    """What the service worker keeps is one build's whole set, or nothing."""
    page = site.page
    ready = "navigator.serviceWorker.ready.then(r => !!r.active && !r.installing)"
    # A host that answers /index.html with a redirect: the page opened at its folder, kept, and
    # then opened offline at either address.
    site.fault({"index.html": "redirect"})
    site.open("")
    page.until(ready, 30)
    site.offline()
    for path in ("index.html", ""):
        site.open(path)
    site.offline(False)

    # The site changes under the page: a new build whose program is cut to half. The new worker
    # fails to install and keeps nothing of it, and the old one serves the page whole, online
    # and offline.
    site.fault({"sw.js": "changed", "kavrel.wasm": "half", "index.html": "redirect"})
    before = site.kept()
    registration = "navigator.serviceWorker.getRegistration()"
    page.js(f"{registration}.then(r => r.update()).then(() => true)")
    page.wait(lambda: page.js(f"{registration}.then(r => !r.installing)"), 30)
    check(not page.js(f"{registration}.then(r => !!r.waiting)"), "the half build's worker fails")
    check(site.kept() == before, f"nothing of the half build kept: {site.kept()} after {before}")
    site.open()
    site.offline()
    site.open()
    site.offline(False)

    # Another build at another path of the site keeps a cache of its own, beside this one.
    site.fault()
    site.open("other/")
    page.until(ready, 30)
    kept = site.kept()
    check(len(kept) == 2 and all(count > 5 for _, count in kept),
          f"two builds' caches, each whole: {kept}")
    site.offline()
    site.open()
    print(f"  kept: {kept}")


# Before the page's own script: a keyboard that covers the page without resizing it, as iOS
# Safari's does, which ignores interactive-widget: the visual viewport shrinks, the layout
# viewport stays.
OVERLAID_KEYBOARD = """window.keyboard = 0;
  const height = Object.getOwnPropertyDescriptor(VisualViewport.prototype, "height");
  Object.defineProperty(VisualViewport.prototype, "height", {configurable: true,
    get() { return height.get.call(this) - keyboard / this.scale; }});"""

# Before the page's own script: what the page's start had done by the end of the task that made
# Qt's screen. A timer set as the program's script came has run by then, and the window is not
# made yet: the start is a task per step, so that the page draws and answers between them.
STEPS = """window.started = new Promise(done => {
  let timed = false;
  new MutationObserver((records, observer) => records.flatMap(r => [...r.addedNodes]).forEach(
    node => {
      if (node.localName === "script" && node.parentNode === document.head) {
        setTimeout(() => { timed = true; });
      } else if (node.parentNode?.id === "screen") {
        done({timed, window: !!node.shadowRoot.querySelector(".qt-window")});
        observer.disconnect();
      }
    })).observe(document, {childList: true, subtree: true});
});"""

# The window's box in the visible part of the page, in device-independent pixels, and that part.
SEEN = """(() => {
  const r = document.getElementById('screen').firstElementChild.shadowRoot
    .querySelector('.qt-window').getBoundingClientRect(), v = visualViewport, s = v.scale;
  return [(r.left - v.offsetLeft) * s, (r.top - v.offsetTop) * s, (r.right - v.offsetLeft) * s,
          (r.bottom - v.offsetTop) * s, v.width * s, v.height * s];
})()"""


def filled(page, across, down):
    """The whole window in view, as large as the visible part takes it."""
    left, top, right, bottom, width, height = page.js(SEEN)
    return (-1 <= left and -1 <= top and right <= width + 1 and bottom <= height + 1 and
            min(width - (right - left), height - (bottom - top)) < 2 and
            abs(width - across) < 2 and abs(height - down) < 2)


def browsers_that_differ(site):
    """iPadOS's Safari in its desktop mode (a touch screen that ignores the viewport's scale):
    the window still fills the screen and takes a tap. iOS Safari's keyboard, which covers the
    page rather than resize it: the cells stay in view above it. And the page starts in a task
    per step, its own names hide none of the browser's, touch no other field, and stop fitting
    once the window is gone."""
    page = site.page
    for script in (OVERLAID_KEYBOARD, STEPS):
        page.call("Page.addScriptToEvaluateOnNewDocument", source=script)
    page.call("Emulation.setDeviceMetricsOverride", width=1180, height=820, deviceScaleFactor=2,
              mobile=False)
    page.call("Emulation.setTouchEmulationEnabled", enabled=True, maxTouchPoints=5)
    site.open()
    started = page.js("started")
    check(started == {"timed": True, "window": False}, f"a task per step of the start: {started}")
    page.wait(lambda: filled(page, 1180, 820), 10, lambda: page.js(SEEN))
    page.tap(page.control("开  始"))
    page.wait(lambda: page.rows(), 10, lambda: page.js("document.body.innerText"))

    page.call("Emulation.setDeviceMetricsOverride", width=390, height=844, deviceScaleFactor=3,
              mobile=True)
    site.open()
    page.tap(page.control("开  始"))
    page.js("keyboard = 300, visualViewport.dispatchEvent(new Event('resize'))")
    page.wait(lambda: filled(page, 390, 544), 10, lambda: page.js(SEEN))

    check(page.js("typeof screen.width") == "number", "screen is the browser's")
    check(page.js("""(field => { document.body.append(field);
      field.value = "typed"; field.dispatchEvent(new InputEvent("input", {bubbles: true}));
      return new Promise(done => setTimeout(() => done(field.value), 50)); })(
      document.createElement("input"))""") == "typed", "another field keeps what is typed")
    page.click(page.control("退  出"))
    page.until("!document.getElementById('ended').hidden")
    frames = page.js("""new Promise(done => {
      let frames = 0;
      const ask = requestAnimationFrame;
      window.requestAnimationFrame = f => (++frames, ask(f));
      dispatchEvent(new Event("resize"));
      setTimeout(() => done(frames), 500);
    })""")
    check(frames == 0, f"nothing fitted once the window is gone: {frames} frames asked for")
    viewport = page.js("document.getElementById('viewport').content")
    check(not re.search("Infinity|NaN", viewport), f"a viewport of a number: {viewport}")


def workers_that_do_not_start(site):
    """The page's downloads run in workers: where a host's policy forbids them (Chromium's then
    fail as they start) or the browser refuses one outright, the page downloads its files."""
    site.fault({"index.html": "no-workers"})
    site.open()
    site.fault()
    site.page.call("Page.addScriptToEvaluateOnNewDocument", source="""window.Worker =
      class { constructor() { throw new DOMException("refused", "SecurityError"); } };""")
    site.open()


def main():
    if sys.argv[1] == "--serve":
        http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[3])), Faulty).serve_forever()
        return
    folder = pathlib.Path(sys.argv[1])
    for group in (downloads_that_fail, an_offline_copy, browsers_that_differ,
                  workers_that_do_not_start):
        site = Site(folder)
        try:
            group(site)
        finally:
            site.close()
        print(f"web_hazards_test: {group.__name__.replace('_', ' ')}: passed")


if __name__ == "__main__":
    main()
