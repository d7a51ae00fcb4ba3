#!/usr/bin/python3
"""The whole site as one HTML file that plays when opened from disk: the page with its style,
its scripts (the page's modules as the site bundles them), the module and its WebAssembly, the fonts,
the icon and the Earth all inlined. It is the file to mail or keep.

    single_file.py SITE_FOLDER OUTPUT.html

Nothing in it is fetched, so a browser that refuses a page opened from a file its other files
(Chromium and WebKit do) plays it all the same. It carries the Earth at the window's own two
scales, 1x and 2x, for the page drawn at the window's size, and the scaled ones for any
other size, of which the browser draws the one the screen needs. What only a served site can do is left out: the manifest and the worker that
keeps the site offline (a file is already offline), the early request for the WebAssembly,
and the page's note for being opened from a file where it cannot play.
"""
import base64
import mimetypes
import pathlib
import re
import sys


class Page:
    """The page's text, changed only where each expected piece is found exactly once."""

    def __init__(self, text):
        self.text = text

    def replace(self, pattern, replacement):
        matches = re.findall(pattern, self.text, flags=re.S)
        if len(matches) != 1:
            raise SystemExit(f"single_file.py: the page has {len(matches)} of {pattern!r}, not 1")
        self.text = re.sub(pattern, lambda _: replacement, self.text, flags=re.S)


def data_url(path, kind=None):
    kind = kind or mimetypes.guess_type(path.name)[0]
    return f"data:{kind};base64,{base64.b64encode(path.read_bytes()).decode('ascii')}"


def script(text, kind=None):
    # Nothing inside may close the element early.
    if re.search(r"</script", text, flags=re.I):
        raise SystemExit("single_file.py: a script holds '</script'")
    opening = f'<script type="{kind}">' if kind else "<script>"
    return f"{opening}\n{text}\n</script>"


def main():
    if len(sys.argv) != 3:
        print("usage: single_file.py SITE_FOLDER OUTPUT.html", file=sys.stderr)
        return 2
    site, output = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
    page = Page((site / "index.html").read_text(encoding="utf-8"))

    style = (site / "style.css").read_text(encoding="utf-8")
    style = re.sub(r"url\('(fonts/[a-z-]+\.woff2)'\)",
                   lambda m: f"url('{data_url(site / m.group(1), 'font/woff2')}')", style)
    if "url('fonts/" in style:
        raise SystemExit("single_file.py: a font of the style is not inlined")
    page.replace(r'<link rel="stylesheet" href="style.css">', f"<style>\n{style}</style>")

    for pattern in (r'<link rel="preload" href="fonts/[^"]+" as="font"[^>]*>\n',
                    r'<link rel="icon"[^>]*>\n'):
        if not re.search(pattern, page.text):
            raise SystemExit(f"single_file.py: the page has no {pattern!r}")
        page.text = re.sub(pattern, "", page.text)
    page.replace(r'<link rel="apple-touch-icon"[^>]*>\n', "")
    page.replace(r'<link rel="manifest"[^>]*>\n',
                 f'<link rel="icon" type="image/png" sizes="32x32" '
                 f'href="{data_url(site / "icons/icon-32.png")}">\n')
    page.replace(r'<script id="from-disk">.*?</script>\n', "")
    page.replace(r'<script id="early-wasm">.*?</script>\n', "")
    page.replace(r'<script type="module" src="offline.js"></script>\n', "")

    # The module, then its WebAssembly handed to it, so that it fetches nothing.
    wasm = base64.b64encode((site / "quindaro.wasm").read_bytes()).decode("ascii")
    module = (site / "quindaro.js").read_text(encoding="utf-8")
    hand_over = (
        "(() => {\n"
        "  const make = window.createQuindaro;\n"
        f"  const wasm = Uint8Array.from(atob('{wasm}'), (c) => c.charCodeAt(0));\n"
        "  window.createQuindaro = (options = {}) => make({ ...options, wasmBinary: wasm });\n"
        "})();")
    page.replace(r'<script src="quindaro.js" defer fetchpriority="high"></script>',
                 script(module) + "\n" + script(hand_over))

    page.replace(r'<script type="module" src="page.js"></script>',
                 script((site / "page.js").read_text(encoding="utf-8"), "module"))

    # The Earth: the window's own pictures at 1x and 2x where the page is drawn at the
    # window's size, and every scaled one the site has for any other size.
    page.replace(r'srcset="pictures/earth\.webp[^"]*"',
                 f'srcset="{data_url(site / "pictures/earth.webp")} 1x, '
                 f'{data_url(site / "pictures/earth@2x.webp")} 2x"')
    scaled = re.search(r'<img id="earth"[^>]*srcset="([^"]*)"', page.text, flags=re.S).group(1)
    candidates = [c.split() for c in scaled.split(",")]
    page.replace(r'srcset="pictures/earth-[^"]*"',
                 'srcset="' + ", ".join(f"{data_url(site / name)} {width}"
                                        for name, width in candidates) + '"')
    fallback = re.search(r'src="(pictures/earth-[0-9]+\.webp)"', page.text).group(1)
    page.replace(r'src="pictures/earth-[0-9]+\.webp"', f'src="{data_url(site / fallback)}"')
    if re.search(r'(src|href)="(?!data:)[^"#]+"', page.text):
        raise SystemExit("single_file.py: the page still fetches "
                         + re.search(r'(src|href)="(?!data:)[^"#]+"', page.text).group(0))

    partial = output.with_name(output.name + ".part")
    partial.write_text(page.text, encoding="utf-8")
    partial.replace(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
