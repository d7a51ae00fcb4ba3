#!/usr/bin/python3
"""The program's icon for the page's manifest and a phone's home screen: the desktop's icon in
256 colours with their transparency, a fifth of the bytes of the full-colour PNG and the same
to the eye at a home screen's size (the browser fetches it as the page loads, to see that the
page can be installed, so its bytes compete with the page's own).

    make_icon.py IN.png OUT.png
"""
import pathlib
import sys

from PIL import Image


def main():
    if len(sys.argv) != 3:
        print("usage: make_icon.py IN.png OUT.png", file=sys.stderr)
        return 2
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    icon = Image.open(source).convert("RGBA")
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".part")
    icon.quantize(256, method=Image.Quantize.FASTOCTREE,
                  dither=Image.Dither.FLOYDSTEINBERG).save(partial, "PNG", optimize=True)
    partial.replace(target)
    return 0


if __name__ == "__main__":
    sys.exit(main())
