"""The site kept for offline play, in Chromium: after one visit the page loads and plays with
the network off, and a new build of the site takes the place of the old one at the next visit
(the page reloads into it), never masked by the old build's cache. The worker's build name
follows the site's content: the same files give the same worker, one changed byte another.

    test_offline.py SITE_FOLDER WORKER_SOURCE OFFLINE_TOOL

The worker is built again (by OFFLINE_TOOL, from WORKER_SOURCE) for the files the built one
keeps.
"""

import os
import re
import shutil
import subprocess
import sys
import tempfile

import json

import browser
from browser import check, wait_for


def build_worker(site, source, tool, kept, built):
    subprocess.run([sys.executable, tool, site, source, *built, "--", *kept], check=True,
                   timeout=60)
    with open(os.path.join(site, "service-worker.js"), encoding="utf-8") as f:
        return re.search(r"const kBuild = '([0-9a-f]+)';", f.read()).group(1)


def build_name_follows_the_content(site, source, tool, kept, built):
    first = build_worker(site, source, tool, kept, built)
    check(build_worker(site, source, tool, kept, built) == first,
          "the same site gave another build name")
    # A file an older build left behind is removed, and makes no new name.
    stale = os.path.join(site, "pictures", "earth@3x.webp")
    with open(stale, "wb") as f:
        f.write(b"an older build's picture")
    check(build_worker(site, source, tool, kept, built) == first,
          "a file the build did not make changed the build name")
    check(not os.path.exists(stale), "a file the build did not make was left in the site")
    with open(os.path.join(site, "pictures", "earth-358.webp"), "r+b") as f:
        byte = f.read(1)
        f.seek(0)
        f.write(bytes([byte[0] ^ 1]))
    changed = build_worker(site, source, tool, kept, built)
    check(changed != first, "a picture changed by one byte kept the build name")
    print(f"the build name follows the site's content: {first}, then {changed}")


def controlled(b):
    wait_for("the worker to control the page",
             lambda: b.script("return navigator.serviceWorker.controller !== null;"), 30)


def plays(b):
    b.press("Start")
    before = b.reels()
    wait_for("the reels to spin", lambda: b.reels() != before, 20)


def plays_offline(b, folder, port):
    with browser.Site(folder, port=port) as site:
        b.open(site.url)
        controlled(b)
        # What the page kept of the Earth (the picture it drew) is in the cache before the
        # network goes.
        earth = b.script("return document.getElementById('earth').currentSrc;")
        wait_for("the Earth kept", lambda: b.async_script(
            "caches.match(arguments[0]).then((r) => arguments[arguments.length - 1](!!r));",
            earth), 30)
        url = site.url
    # The server is gone: nothing answers at the site's address.
    b.open(f"{url}?seed=24")
    check(b.script("return !document.getElementById('machine').hidden && "
                   "document.getElementById('earth').naturalWidth > 0;"),
          "offline, the machine or its Earth is not shown")
    plays(b)
    b.console_errors()  # the worker's update check found no server, as it should
    print("after one visit the page loads and plays with the server gone")


def new_build_takes_over(b, folder, port, source, tool, kept, built):
    with browser.Site(folder, port=port) as site:
        b.open(site.url)
        controlled(b)
        updated(b, site, folder, source, tool, kept, built)


def updated(b, site, folder, source, tool, kept, built):
    old = b.script("return caches.keys();")
    # A new build: the style changed, and the worker named after the new content.
    with open(os.path.join(folder, "style.css"), "a", encoding="utf-8") as f:
        f.write("\n/* a new build */\n")
    new = build_worker(folder, source, tool, kept, built)
    # The next visit finds the new worker, which takes over and reloads the untouched page.
    b.get(site.url)
    wait_for("the new build's cache alone", lambda: b.script("return caches.keys();") == [
        f"quindaro-{new}"], 30)
    wait_for("the page on the new build's style", lambda: b.async_script(
        "fetch('style.css').then((r) => r.text()).then((t) => "
        "arguments[arguments.length - 1](t.includes('a new build')));"), 30)
    wait_for("the machine shown", lambda: b.script(
        "return !document.getElementById('machine').hidden;"), 30)
    errors = b.console_errors()
    check(not errors, f"the console reported {errors}")
    print(f"a new build replaces the old: caches {old} then {[f'quindaro-{new}']}")


def kept_files(folder):
    with open(os.path.join(folder, "service-worker.js"), encoding="utf-8") as f:
        kept = json.loads(re.search(r"const kFiles = (\[.*?\]);", f.read()).group(1))
    return [name for name in kept if name != "./"]  # the tool adds the folder's address


def built_files(folder):
    """Every file of a built site but its worker, named relative to the site."""
    return sorted(os.path.relpath(os.path.join(d, n), folder).replace(os.sep, "/")
                  for d, _, names in os.walk(folder) for n in names
                  if not (d == folder and n == "service-worker.js"))


def test(folder, source, tool):
    kept = kept_files(folder)
    with tempfile.TemporaryDirectory(prefix="quindaro-offline-") as work:
        site_folder = os.path.join(work, "site")
        shutil.copytree(folder, site_folder)
        built = built_files(site_folder)
        build_name_follows_the_content(site_folder, source, tool, kept, built)
        port = browser.free_port()
        with browser.Browser("chromium") as b:
            plays_offline(b, site_folder, port)
            new_build_takes_over(b, site_folder, port, source, tool, kept, built)


if __name__ == "__main__":
    browser.run(lambda folder: test(folder, sys.argv[2], sys.argv[3]))
