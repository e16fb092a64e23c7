#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""The page of the browser build as axe-core, the web's accessibility engine, judges it in
Chromium, in each state of the program, on a desktop and as a phone; and what a screen reader
finds and hears there, where the page once failed it.
Usage: tests/web_audit_test.py PAGE_FOLDER AXE_SCRIPT"""
import pathlib
import re
import sys

from web_page import Page
from web_test import PROMPT, check, counts, state

# Every live region and alert, with what it holds: [politeness, text].
LIVE = """[...document.querySelectorAll('[aria-live], [role=alert]')]
  .filter(e => !e.closest('[hidden]')).map(e => [
    e.getAttribute('aria-live') ?? 'assertive', e.innerText])"""


def audit(page, axe, where):
    """No violation of any rule, of any impact."""
    if not page.js("typeof axe !== 'undefined'"):
        page.js(axe)
    found = page.js("""axe.run(document).then(result => result.violations.map(v =>
      [v.id, v.impact, v.nodes.map(n => n.target.join(' ')).join(', ')]))""")
    check(not found, f"axe finds nothing {where}: {found}")


def element(name):
    """The copy's control of that name, in the page's script."""
    return (f"[...document.querySelectorAll('#mirror [data-press]')]"
            f".find(e => e.ariaLabel == '{name}')")


def focused(page, name):
    return page.js(f"document.activeElement === {element(name)}")


def arrow(page):
    for kind in ("keyDown", "keyUp"):
        page.call("Input.dispatchKeyEvent", type=kind, key="ArrowRight", code="ArrowRight",
                  windowsVirtualKeyCode=39)


def paste(page, text):
    """A paste of `text` from the clipboard, where the keyboard is; whether the page refused it."""
    return page.js(f"""(() => {{
      const data = new DataTransfer();
      data.setData('text/plain', '{text}');
      return !document.querySelector('#keyboard > input').dispatchEvent(
        new ClipboardEvent('paste', {{clipboardData: data, bubbles: true, cancelable: true}}));
    }})()""")


def states(page, axe, where):
    """Loading, idle, a row, the recall, a wrong answer (pasted), the help box and ended."""
    # So slow a network that the page stays in its loading state until it is audited.
    page.call("Network.enable")
    page.call("Network.emulateNetworkConditions", offline=False, latency=0,
              downloadThroughput=1000, uploadThroughput=-1)
    page.navigate(f"http://127.0.0.1:{page.http}/index.html")
    page.until("document.getElementById('loading')?.checkVisibility()")
    audit(page, axe, f"while loading {where}")
    page.call("Network.emulateNetworkConditions", offline=False, latency=0,
              downloadThroughput=-1, uploadThroughput=-1)
    page.open()
    check(not paste(page, "A"), f"the page takes a paste {where}")
    audit(page, axe, f"idle {where}")
    page.key("Enter")
    first = page.wait(lambda: (page.rows() or [""])[0][:1], 10, lambda: state(page))
    audit(page, axe, f"during a row {where}")
    page.wait(lambda: page.control(PROMPT), 20, lambda: state(page))
    audit(page, axe, f"in the recall {where}")
    # Pasted letters answer as typed ones do (three at the default setting, the first wrong).
    paste(page, ("B" if first == "A" else "A") + "AA")
    page.wait(lambda: counts(page) == ("", "1"), 10, lambda: state(page))
    audit(page, axe, f"after a wrong answer {where}")
    page.press("帮助")
    page.wait(lambda: page.control("确定"), 10)
    audit(page, axe, f"with the help box {where}")
    page.key("Escape")
    page.wait(lambda: not page.control("确定"), 10)
    page.press("退  出")
    page.until("!document.getElementById('ended').hidden")
    audit(page, axe, f"once Kavrel has ended {where}")


def on_a_desktop(page, axe):
    states(page, axe, "on a desktop")


def as_a_phone(page, axe):
    page.phone(390, 844)
    states(page, axe, "as a phone")
    # Lighthouse takes a page for one not made for phones where the scale asked is below 1.
    viewport = page.js("document.getElementById('viewport').content")
    scale = re.search(r"initial-scale=([\d.]+)", viewport)
    check(not scale or float(scale[1]) >= 1, f"a viewport made for phones: {viewport}")


def for_screen_readers(page, axe):
    page.open()
    # Explore by touch finds each control where the window shows it.
    missed = page.js(f"""[...document.querySelectorAll('#mirror [data-press]')].filter(e => {{
      const r = e.getBoundingClientRect();
      return !document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest(
        '[data-press]') && r.width > 0;
    }}).map(e => e.ariaLabel ?? e.textContent)""")
    check(not missed, f"a hit test finds every control of the copy: {missed}")

    # A press through the copy leaves the page's focus where it was; the arrows walk a group.
    page.js(f"{element('3')}.focus()")
    arrow(page)
    arrow(page)
    check(focused(page, "5") and page.js(f"{element('5')}.checked"),
          "two arrows from 3 reach 5, focused and chosen")
    page.js(f"{element('1秒')}.focus(); {element('1秒')}.click()")
    check(focused(page, "1秒"), "a press through the copy leaves the focus on it")

    # The help box takes the focus as a modal dialog, and gives it back as it closes.
    page.js(f"{element('帮助')}.focus()")
    page.key("Enter")
    page.wait(lambda: page.control("确定"), 10)
    check(page.js("document.activeElement.closest('[role=dialog][aria-modal=true]') !== null")
          and focused(page, "确定"), "the help box has the focus, on 确定")
    page.key("Enter")
    page.wait(lambda: not page.control("确定"), 10)
    page.wait(lambda: focused(page, "帮助"), 10,
              lambda: page.js("document.activeElement.outerHTML"))

    # Each letter is said as it shows, in a row started through the copy, with nothing said
    # before it that a screen reader, which says a live region's lines in turn, would say first.
    page.js(f"document.getElementById('spoken').replaceChildren(); {element('开  始')}.focus()")
    page.press("开  始")
    letter = page.wait(lambda: (page.rows() or [""])[0][:1], 10, lambda: state(page))
    page.wait(lambda: any(live == "assertive" and letter in text.split("\n")
                          for live, text in page.js(LIVE)), 10, lambda: page.js(LIVE))
    said = page.js("[...document.querySelectorAll('#spoken p')].map(p => p.textContent)")
    check(said[0] == letter, f"the row's first letter said first: {said}")

    # While the answer is awaited, nothing is written to the copy or the field: a screen reader
    # hears of every write, though it changes nothing.
    page.wait(lambda: any(PROMPT in text for _, text in page.js(LIVE)), 10, lambda: page.js(LIVE))
    writes = page.js("""new Promise(done => {
      const records = [], watch = new MutationObserver(found => records.push(...found));
      for (const e of document.querySelectorAll('#mirror, #keyboard > input')) {
        watch.observe(e, {subtree: true, childList: true, attributes: true, characterData: true});
      }
      setTimeout(() => done(records.map(r => r.attributeName ?? r.type)), 1500);
    })""")
    check(not writes, f"nothing written while the answer is awaited: {writes}")

    # The end of Kavrel is announced.
    page.press("退  出")
    page.wait(lambda: any(live == "assertive" and text.startswith("Kavrel 已退出。")
                          for live, text in page.js(LIVE)), 10, lambda: page.js(LIVE))


def main():
    folder, axe = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2]).read_text()
    for played in (on_a_desktop, as_a_phone, for_screen_readers):
        page = Page(folder, phone=played is as_a_phone)
        try:
            played(page, axe)
            check(not page.errors, f"no error on the page: {page.errors}")
        finally:
            page.close()
        print(f"web_audit_test: {played.__name__.replace('_', ' ')}: passed")


if __name__ == "__main__":
    main()
