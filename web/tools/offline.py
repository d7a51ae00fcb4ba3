#!/usr/bin/python3
"""The site's service worker: the page's worker script with the name of this build and the
files the page needs to play offline written into it.

    offline.py SITE_FOLDER WORKER_SOURCE KEPT_FILE...

The build's name is a digest of every file in the site but the worker itself, so a build that
changes any byte of the site is a new name (and so a new worker, which the browser installs).
The kept files are named relative to the site; each must exist. Writes
SITE_FOLDER/service-worker.js.
"""
import hashlib
import json
import pathlib
import sys

WORKER = "service-worker.js"
MARKERS = ("const kBuild = 'BUILD';", "const kFiles = [];")


def build_name(site):
    digest = hashlib.sha256()
    for path in sorted(p for p in site.rglob("*") if p.is_file()):
        name = path.relative_to(site).as_posix()
        if name == WORKER:
            continue
        digest.update(name.encode() + b"\0")
        digest.update(hashlib.sha256(path.read_bytes()).digest())
    return digest.hexdigest()[:20]


def main():
    if len(sys.argv) < 4:
        print("usage: offline.py SITE_FOLDER WORKER_SOURCE KEPT_FILE...", file=sys.stderr)
        return 2
    site = pathlib.Path(sys.argv[1])
    source = pathlib.Path(sys.argv[2]).read_text(encoding="utf-8")
    kept = sys.argv[3:]
    for name in kept:
        if not (site / name).is_file():
            print(f"offline.py: {name} is not in {site}", file=sys.stderr)
            return 1
    for marker in MARKERS:
        if source.count(marker) != 1:
            print(f"offline.py: the worker has no single line {marker!r}", file=sys.stderr)
            return 1
    # The page is asked for by its folder's address as well as by its name.
    files = ["./"] + kept
    source = source.replace(MARKERS[0], f"const kBuild = '{build_name(site)}';")
    source = source.replace(MARKERS[1], f"const kFiles = {json.dumps(files)};")
    target = site / WORKER
    partial = target.with_name(WORKER + ".part")
    partial.write_text(source, encoding="utf-8")
    partial.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
