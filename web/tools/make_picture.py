#!/usr/bin/python3
"""A picture of the Earth for the page, in WebP, which every current browser shows.

    make_picture.py IN.png OUT.webp               the PNG's very pixels, lossless
    make_picture.py IN.png OUT.webp WIDTH         scaled to WIDTH pixels wide, lossy

The lossless pictures are the window's own, for a page drawn at the window's size, where
each of their pixels is a pixel of the screen; the WebP is read back and must hold exactly
the PNG's pixels, otherwise nothing is written. At any other size the browser resamples the
picture anyway, so the page takes a lossy one scaled to about the size it draws (a tenth of
the lossless one's bytes, the clouds and coasts as sharp): scaled from IN.png (the largest
picture) with a Lanczos filter, keeping its proportions.
"""
import pathlib
import sys

from PIL import Image, ImageChops

# WebP's quality for the scaled pictures: no banding in the dark sea nor blur at the coasts
# at a screen's size.
QUALITY = 85


def main():
    if len(sys.argv) not in (3, 4):
        print("usage: make_picture.py IN.png OUT.webp [WIDTH]", file=sys.stderr)
        return 2
    source, target = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    picture = Image.open(source).convert("RGB")
    target.parent.mkdir(parents=True, exist_ok=True)
    partial = target.with_name(target.name + ".part")
    if len(sys.argv) == 4:
        width = int(sys.argv[3])
        if not 0 < width <= picture.width:
            print(f"{target}: {width} pixels is not within the picture's {picture.width}",
                  file=sys.stderr)
            return 1
        height = round(width * picture.height / picture.width)
        picture.resize((width, height), Image.LANCZOS).save(partial, "WEBP", quality=QUALITY,
                                                            method=6)
        partial.replace(target)
        return 0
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
