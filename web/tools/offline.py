#!/usr/bin/python3
"""The site's service worker: the page's worker script with the name of this build and the
files the page needs to play offline written into it.

    offline.py SITE_FOLDER WORKER_SOURCE BUILT_FILE... -- KEPT_FILE...

The site folder is the build's alone: a file in it that the build did not make this time (one
an older build made, which a server would still send) is removed first, each named as it goes.
The build's name is then a digest of every file in the site but the worker itself, so a build
that changes any byte of the site is a new name (and so a new worker, which the browser
installs), and a stale file can make no new name. The built and kept files are named relative
to the site; each must exist, and every kept file must be a built one. Writes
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


def prune(site, built):
    """Removes every file of the site that the build did not make, and folders left empty."""
    for path in sorted(site.rglob("*"), reverse=True):
        name = path.relative_to(site).as_posix()
        if path.is_file() and name not in built and name != WORKER:
            print(f"offline.py: removing {name}, which this build did not make", file=sys.stderr)
            path.unlink()
        elif path.is_dir() and not any(path.iterdir()):
            path.rmdir()


def main():
    arguments = sys.argv[1:]
    if len(arguments) < 4 or "--" not in arguments[2:]:
        print("usage: offline.py SITE_FOLDER WORKER_SOURCE BUILT_FILE... -- KEPT_FILE...",
              file=sys.stderr)
        return 2
    site = pathlib.Path(arguments[0])
    source = pathlib.Path(arguments[1]).read_text(encoding="utf-8")
    split = arguments.index("--", 2)
    built = set(arguments[2:split])
    kept = arguments[split + 1:]
    for name in sorted(built) + kept:
        if not (site / name).is_file():
            print(f"offline.py: {name} is not in {site}", file=sys.stderr)
            return 1
    for name in kept:
        if name not in built:
            print(f"offline.py: {name} is kept but not built", file=sys.stderr)
            return 1
    for marker in MARKERS:
        if source.count(marker) != 1:
            print(f"offline.py: the worker has no single line {marker!r}", file=sys.stderr)
            return 1
    prune(site, built)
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
