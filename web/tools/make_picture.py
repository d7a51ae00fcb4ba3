#!/usr/bin/python3
"""A picture of the window for the page: the same pixels as the PNG, in lossless WebP, which
every current browser shows and which takes about a quarter less to send.

    make_picture.py IN.png OUT.webp

The WebP is read back and must hold exactly the PNG's pixels; otherwise nothing is written.
"""
import pathlib
import sys

from PIL import Image, ImageChops


def main():
    if len(sys.argv) != 3:
        print("usage: make_picture.py IN.png OUT.webp", file=sys.stderr)
        return 2
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    picture = Image.open(source).convert("RGB")
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".part")
    picture.save(partial, "WEBP", lossless=True, quality=100, method=6, exact=True)
    back = Image.open(partial).convert("RGB")
    if back.size != picture.size or ImageChops.difference(back, picture).getbbox() is not None:
        partial.unlink()
        print(f"{target}: the WebP does not hold the PNG's pixels", file=sys.stderr)
        return 1
    partial.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
