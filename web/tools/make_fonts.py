#!/usr/bin/python3
"""The page's fonts: the window's four font families, subset to the characters the machine can
show and compressed to WOFF2, each beside its licence.

    make_fonts.py characters.txt OUTPUT_DIR

Each family is the installed Debian font the window draws with (src/app/font_book.cpp maps the
layout's faces onto them), cut down by fonttools' pyftsubset to the given characters. A subset
is a modified font, and the IPA Font License lets a modified font keep neither the original's
name nor its file name: every subset is therefore renamed (its name table and its file), and
README.txt says where each came from and how to put the original back.
"""
import pathlib
import shutil
import subprocess
import sys
import tempfile

from fontTools.ttLib import TTFont


# name in the page, Debian package, file, font number in a collection, the page's family name
FONTS = [
    ("gothic", "fonts-ipafont-gothic", "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf", 0,
     "Quindaro Gothic"),
    ("gothic-bold", "fonts-noto-cjk", "/usr/share/fonts/opentype/noto/NotoSansCJK-Bold.ttc", 0,
     "Quindaro Gothic Bold"),
    ("pop", "fonts-rocknroll", "/usr/share/fonts/truetype/rocknroll/RocknRollOne-Regular.ttf", 0,
     "Quindaro Pop"),
    ("heavy", "fonts-mplus", "/usr/share/fonts/opentype/mplus/Mplus1-Black.otf", 0,
     "Quindaro Heavy"),
]


def original_name(path, number):
    font = TTFont(path, fontNumber=number, lazy=True)
    return font["name"].getDebugName(4) or font["name"].getDebugName(1)


def package_version(package):
    out = subprocess.run(["dpkg-query", "-W", "-f=${Version}", package], capture_output=True,
                         text=True, check=False)
    return out.stdout.strip() or "unknown"


def rename(font, family):
    """Gives the subset a name of its own in every record that names the font."""
    names = font["name"]
    style = names.getDebugName(2) or "Regular"
    keep = {0, 2}  # the copyright notice and the style
    for record in list(names.names):
        if record.nameID not in keep:
            names.removeNames(nameID=record.nameID)
    for platform in ((3, 1, 0x409), (1, 0, 0)):
        names.setName(family, 1, *platform)
        names.setName(style, 2, *platform)
        names.setName(f"{family} {style}", 4, *platform)
        names.setName(f"{family};subset", 3, *platform)
        names.setName(family.replace(" ", "") + "-" + style.replace(" ", ""), 6, *platform)
    if "CFF " in font:
        cff = font["CFF "].cff
        cff.fontNames = [family.replace(" ", "") + "-" + style.replace(" ", "")]
        top = cff.topDictIndex[0]
        for field in ("FullName", "FamilyName"):
            if hasattr(top, field):
                setattr(top, field, family)


def main():
    if len(sys.argv) != 3:
        print("usage: make_fonts.py characters.txt OUTPUT_DIR", file=sys.stderr)
        return 2
    characters = pathlib.Path(sys.argv[1])
    out = pathlib.Path(sys.argv[2])
    out.mkdir(parents=True, exist_ok=True)
    rows = []
    with tempfile.TemporaryDirectory() as work:
        for name, package, path, number, family in FONTS:
            subset = pathlib.Path(work) / f"{name}.otf"
            # pyftsubset's own choice of layout features (kerning, ligatures, marks and the
            # like): the page sets one horizontal line unkerned, as the window does, and the
            # rest (vertical forms, alternates) took a third of the bytes. The hinting stays:
            # the browsers use it, and the glyphs then sit on the window's pixels.
            subprocess.run(["pyftsubset", path, f"--font-number={number}",
                            f"--text-file={characters}", f"--output-file={subset}",
                            "--notdef-outline"], check=True)
            font = TTFont(subset)
            rename(font, family)
            font.flavor = "woff2"
            target = out / f"{name}.woff2"
            font.save(target)
            shutil.copyfile(f"/usr/share/doc/{package}/copyright", out / f"{name}.LICENSE.txt")
            rows.append((name, family, original_name(path, number), package,
                         package_version(package), path, number, target.stat().st_size))
    text = characters.read_text(encoding="utf-8").strip()
    lines = [
        "The page's fonts",
        "",
        "Each file is a subset of a font from a Debian package, cut down by fonttools' pyftsubset",
        f"to the {len(text)} characters the machine can show, renamed, and compressed to WOFF2.",
        "Its licence is beside it (the package's copyright file, which holds the licence text).",
        "",
    ]
    for name, family, original, package, version, path, number, size in rows:
        lines += [
            f"{name}.woff2 ({size} bytes): \"{family}\", a subset of {original}",
            f"  from {path}" + (f" (font {number} of the collection)" if path.endswith(".ttc")
                                else ""),
            f"  in the Debian package {package} {version}.",
        ]
    lines += [
        "",
        "To use the original font instead of a subset, install its package (or take the font",
        "file from it), convert it to WOFF2 (for example with fonttools:",
        "  python3 -c 'from fontTools.ttLib import TTFont; f = TTFont(\"FONT\"); "
        "f.flavor = \"woff2\"; f.save(\"NAME.woff2\")'",
        ") and put it in place of NAME.woff2: the page names each font only by its file.",
        "",
        "The characters:",
        text,
        "",
    ]
    (out / "README.txt").write_text("\n".join(lines), encoding="utf-8")
    return 0


if __name__ == "__main__":
    sys.exit(main())
