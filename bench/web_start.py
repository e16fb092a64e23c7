#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""How long the page's start holds the browser's main thread, side by side in one run: for each
page folder, a DevTools trace of a first visit in headless Chromium as Lighthouse's phone (412 x
823 CSS pixels at a ratio of 1.75, touch), the processor 4 times slower, served gzipped from a
local server without a network's delay. It prints, for the tasks of the main thread from the
navigation until the window is drawn and has settled, those over 50 ms and the time they block
(each one's time over 50 ms, as Lighthouse's Total Blocking Time counts it), and each span
between two performance.mark() calls where a build places them (the page places none).
Usage: bench/web_start.py PAGE_FOLDER... [--runs N]"""
import base64
import json
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
from web_test import Page  # noqa: E402

CATEGORIES = ["devtools.timeline", "disabled-by-default-devtools.timeline", "blink.user_timing"]
TASKS = ("RunTask", "ThreadControllerImpl::RunTask")
SETTLED = 2  # s after the window's controls are copied into the page: its first paints are done


def trace(folder):
    page = Page(folder, [sys.executable, str(pathlib.Path(__file__).with_name("web_load.py")),
                         "--serve"])
    try:
        page.call("Network.enable")
        page.call("Network.setCacheDisabled", cacheDisabled=True)
        page.call("Emulation.setCPUThrottlingRate", rate=4)
        page.call("Emulation.setDeviceMetricsOverride", width=412, height=823,
                  deviceScaleFactor=1.75, mobile=True)
        page.call("Emulation.setTouchEmulationEnabled", enabled=True)
        page.call("Tracing.start", traceConfig={"includedCategories": CATEGORIES},
                  transferMode="ReturnAsStream")
        page.navigate(f"http://127.0.0.1:{page.http}/")
        page.wait(lambda: page.control("开  始"), 60)
        time.sleep(SETTLED)
        page.calls += 1
        page.socket.send(json.dumps({"id": page.calls, "method": "Tracing.end"}))
        message = {}
        while message.get("method") != "Tracing.tracingComplete":
            message = json.loads(page.socket.recv())
        chunks, done = [], False
        while not done:
            read = page.call("IO.read", handle=message["params"]["stream"], size=1 << 22)
            data = read["data"]
            chunks.append(base64.b64decode(data).decode() if read.get("base64Encoded") else data)
            done = read.get("eof")
        return json.loads("".join(chunks))["traceEvents"]
    finally:
        page.close()


def measure(folder):
    """The main thread's tasks over 50 ms, in ms, and the spans between the marks, by name."""
    events = trace(folder)
    threads = [(e["pid"], e["tid"]) for e in events
               if e.get("name") == "thread_name" and e["args"]["name"] == "CrRendererMain"]
    main = max(threads, key=lambda t: sum(1 for e in events if (e.get("pid"), e.get("tid")) == t))
    tasks = []  # top level only: a task may nest another
    ran = [e for e in events if (e.get("pid"), e.get("tid")) == main and e.get("ph") == "X" and
           e["name"] in TASKS]
    for e in sorted(ran, key=lambda e: (e["ts"], -e["dur"])):
        if not tasks or e["ts"] >= tasks[-1]["ts"] + tasks[-1]["dur"]:
            tasks.append(e)
    marks = sorted((e["ts"], e["name"]) for e in events
                   if e.get("cat") == "blink.user_timing" and e.get("ph") == "I")
    spans = {f"{a} to {b}": (end - start) / 1000
             for (start, a), (end, b) in zip(marks, marks[1:])}
    return [t["dur"] / 1000 for t in tasks if t["dur"] > 50_000], spans


def main():
    arguments = sys.argv[1:]
    runs = int(arguments.pop(arguments.index("--runs") + 1)) if "--runs" in arguments else 3
    if "--runs" in arguments:
        arguments.remove("--runs")
    results = {folder: [] for folder in arguments}
    for _ in range(runs):  # the pages in turn, so that the machine's load falls on each alike
        for folder in arguments:
            results[folder].append(measure(pathlib.Path(folder)))
    for folder, measured in results.items():
        blocking = [round(sum(d - 50 for d in long)) for long, _ in measured]
        print(f"{folder}: blocking {statistics.median(blocking)} ms (runs: {blocking}), tasks over "
              f"50 ms: {'; '.join(', '.join(str(round(d)) for d in long) for long, _ in measured)}")
        for name in measured[0][1]:
            times = [spans[name] for _, spans in measured if name in spans]
            print(f"  {name}: {statistics.median(times):.0f} ms (runs: "
                  f"{[round(t) for t in times]})")


if __name__ == "__main__":
    main()
