#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""When the letters of a row reach the screen in the browser, against the display interval: the
page's own frame times (requestAnimationFrame), from the click that pressed 开  始 to the first
frame in which each letter cell shows ink. Rows of 8 letters at each display time.
Usage: bench/web_onsets.py PAGE_FOLDER [ROWS]"""
import pathlib
import statistics
import sys
import time

sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent.parent / "tests"))
from web_test import Page, play  # noqa: E402

# Each frame: whether the row's next cell (56 px square, 70 px apart) shows the letters' magenta.
WATCH = """(() => {
  window.__onsets = [];
  window.__pressed = null;
  for (const kind of ['keydown', 'pointerup'])
    document.addEventListener(kind, () => { window.__pressed = performance.now(); },
                              {capture: true});
  let canvas = null;
  const find = root => root.querySelectorAll('*').forEach(e => {
    if (e.tagName === 'CANVAS' && !canvas) canvas = e;
    if (e.shadowRoot) find(e.shadowRoot);
  });
  const frame = now => {
    if (!canvas) find(document);
    if (canvas && window.__pressed !== null && window.__onsets.length < 8) {
      const cell = canvas.getContext('2d')
        .getImageData(%d + 70 * window.__onsets.length, %d, 56, 56).data;
      let ink = false;
      for (let i = 0; i < cell.length && !ink; i += 4) {
        ink = cell[i] === 192 && cell[i + 1] === 0 && cell[i + 2] === 192;
      }
      // The cell is blanked first: it may still show the last answer when the key comes.
      if (!ink) window.__blank = true;
      else if (window.__blank) { window.__onsets.push(now - window.__pressed); window.__blank = false; }
    }
    requestAnimationFrame(frame);
  };
  requestAnimationFrame(frame);
})()"""


def wrong(letters):
    """An answer of eight letters that stops the chain, so that 开  始 begins each row."""
    return ("A" if letters.startswith("Z") else "Z") * 8


def main():
    page = Page(pathlib.Path(sys.argv[1]))
    rows = int(sys.argv[2]) if len(sys.argv) > 2 else 3
    try:
        page.open()
        page.click(page.control("8"))
        # The first cell's place in the window, as the page's copy of a trial's first cell has it.
        page.click(page.control("开  始"))
        frame = page.mirror()[0]
        cell = page.wait(lambda: [e for e in page.mirror() if e[0] == "P" and len(e[1]) == 1],
                         10)[0]
        play(page, wrong)
        page.js(WATCH % (cell[3] - frame[3], cell[4] - frame[4]))
        for interval, option in ((500, "0.5秒"), (1000, "1秒"), (1500, "1.5秒")):
            page.click([e for e in page.mirror() if e[1] == option][0])
            for _ in range(rows):
                page.js("window.__onsets = []; window.__pressed = null; window.__blank = false;")
                page.click(page.control("开  始"))
                play(page, wrong)
                onsets = page.js("window.__onsets")
                late = [round(t - (k + 1) * interval, 1) for k, t in enumerate(onsets)]
                print(f"{interval} ms: onsets {[round(t) for t in onsets]} ms; "
                      f"late by {late} ms (median {statistics.median(late)})")
                time.sleep(0.3)
    finally:
        page.close()


if __name__ == "__main__":
    main()
