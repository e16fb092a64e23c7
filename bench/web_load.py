#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How soon pages show on a phone's network and processor, side by side in one run: for each
page folder, on a fast and a slow 4G phone (9 Mbit/s and 60 ms, or 1.6 Mbit/s and 150 ms, each
with Chromium's processor 4 times slower), served gzipped from a local server as most servers
send it, the time from the navigation to the first thing on screen and to the window drawn, on
a first visit (empty caches) and on a repeat visit. The server itself sends at the network's
pace: Chromium's emulation of a network leaves out the downloads of the page's workers.
Usage: bench/web_load.py PAGE_FOLDER... [--runs N]"""
import email.utils
import gzip
import http.server
import io
import os
import pathlib
import statistics
import sys
import threading
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
from web_test import GREEN, LATEST_DRAWING, Page  # noqa: E402

PROFILES = {"fast 4G": (9_000_000, 60), "slow 4G": (1_600_000, 150)}
CPU_SLOWER = 4


class Gzipped(http.server.SimpleHTTPRequestHandler):
    """A file, gzipped where the browser takes gzip, with its time for a browser to revalidate;
    with a network's pace, each answer after its latency and all of them sharing its bytes per
    second."""
    pace = None  # (bytes per second, seconds)
    sending = threading.Lock()
    free = 0.0  # when the network has sent what it was given

    def send_head(self):
        if self.pace:
            time.sleep(self.pace[1])
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, "index.html")
        if "gzip" not in self.headers.get("Accept-Encoding", "") or not os.path.isfile(path):
            return super().send_head()
        changed = int(os.stat(path).st_mtime)
        since = self.headers.get("If-Modified-Since")
        if since and email.utils.parsedate_to_datetime(since).timestamp() >= changed:
            self.send_response(304)
            self.end_headers()
            return None
        with open(path, "rb") as file:
            body = gzip.compress(file.read(), 6)
        self.send_response(200)
        self.send_header("Content-Type", self.guess_type(path))
        self.send_header("Content-Encoding", "gzip")
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Last-Modified", self.date_time_string(changed))
        self.end_headers()
        return io.BytesIO(body)

    def copyfile(self, source, outputfile):
        while self.pace and (part := source.read(16384)):
            with Gzipped.sending:
                Gzipped.free = max(Gzipped.free, time.monotonic()) + len(part) / self.pace[0]
                due = Gzipped.free
            time.sleep(max(0.0, due - time.monotonic()))
            outputfile.write(part)
        super().copyfile(source, outputfile)

    def log_message(self, *arguments):
        pass


def visit(page):
    """Seconds from the navigation to the first paint with content (None where the window was
    that), and to the window drawn."""
    started = time.monotonic()
    page.call("Page.navigate", url=f"http://127.0.0.1:{page.http}/")
    page.wait(lambda: page.pixels(GREEN)["count"], LATEST_DRAWING * 4)
    drawn = time.monotonic() - started
    painted = page.js("performance.getEntriesByName('first-contentful-paint')[0]?.startTime")
    return painted and painted / 1000, drawn


def measure(folder, bits, latency):
    page = Page(folder, [sys.executable, __file__, "--serve", str(bits), str(latency)])
    try:
        page.call("Emulation.setCPUThrottlingRate", rate=CPU_SLOWER)
        first = visit(page)
        # The page's service worker, where it has one, has its files once it is ready.
        page.js("navigator.serviceWorker?.getRegistration().then("
                "kept => kept && navigator.serviceWorker.ready.then(() => true))")
        page.call("Page.navigate", url="about:blank")
        return first, visit(page)
    finally:
        page.close()


def main():
    if sys.argv[1] == "--serve":
        port = int(sys.argv[-1])
        if len(sys.argv) > 3:  # --serve BITS LATENCY PORT
            Gzipped.pace = (int(sys.argv[2]) / 8, int(sys.argv[3]) / 1000)
        http.server.ThreadingHTTPServer(("127.0.0.1", port), Gzipped).serve_forever()
    arguments = sys.argv[1:]
    runs = int(arguments.pop(arguments.index("--runs") + 1)) if "--runs" in arguments else 3
    if "--runs" in arguments:
        arguments.remove("--runs")
    for name, (bits, latency) in PROFILES.items():
        for folder in arguments:
            results = [measure(pathlib.Path(folder), bits, latency) for _ in range(runs)]
            for visit_name, index in (("first", 0), ("repeat", 1)):
                painted = [r[index][0] for r in results if r[index][0]]
                painted = f"{statistics.median(painted):.2f} s" if painted else "none"
                drawn = [round(r[index][1], 1) for r in results]
                print(f"{name}, {visit_name} visit, {folder}: first paint {painted}, "
                      f"window drawn {statistics.median(drawn):.1f} s (runs: {drawn})")


if __name__ == "__main__":
    main()
