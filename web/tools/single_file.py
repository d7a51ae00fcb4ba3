#!/usr/bin/python3
"""The whole site as one HTML file that plays when opened from disk: the page with its style,
its scripts (the page's modules bundled by esbuild), the module and its WebAssembly, the fonts,
the icon and the Earth all inlined. It is the file to mail or keep.

    single_file.py SITE_FOLDER ESBUILD OUTPUT.html

Nothing in it is fetched, so a browser that refuses a page opened from a file its other files
(Chromium and WebKit do) plays it all the same. It carries the Earth at the window's own two
scales, 1x and 2x, of which the browser draws the one the screen needs; the site also has
1.5x and 3x. What only a served site can do is left out: the manifest and the worker that
keeps the site offline (a file is already offline), and the page's note for being opened from
a file where it cannot play.
"""
import base64
import mimetypes
import pathlib
import re
import subprocess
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
    if len(sys.argv) != 4:
        print("usage: single_file.py SITE_FOLDER ESBUILD OUTPUT.html", file=sys.stderr)
        return 2
    site, esbuild, output = pathlib.Path(sys.argv[1]), sys.argv[2], pathlib.Path(sys.argv[3])
    page = Page((site / "index.html").read_text(encoding="utf-8"))

    style = (site / "style.css").read_text(encoding="utf-8")
    style = re.sub(r"url\('(fonts/[a-z-]+\.woff2)'\)",
                   lambda m: f"url('{data_url(site / m.group(1), 'font/woff2')}')", style)
    if "url('fonts/" in style:
        raise SystemExit("single_file.py: a font of the style is not inlined")
    page.replace(r'<link rel="stylesheet" href="style.css">', f"<style>\n{style}</style>")

    for pattern in (r'<link rel="preload" href="fonts/[^"]+" as="font"[^>]*>\n',
                    r'<link rel="modulepreload" href="[^"]+">\n',
                    r'<link rel="icon"[^>]*>\n'):
        if not re.search(pattern, page.text):
            raise SystemExit(f"single_file.py: the page has no {pattern!r}")
        page.text = re.sub(pattern, "", page.text)
    page.replace(r'<link rel="apple-touch-icon"[^>]*>\n', "")
    page.replace(r'<link rel="manifest"[^>]*>\n',
                 f'<link rel="icon" type="image/png" sizes="32x32" '
                 f'href="{data_url(site / "icons/icon-32.png")}">\n')
    page.replace(r'<script id="from-disk">.*?</script>\n', "")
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
    page.replace(r'<script src="quindaro.js" defer></script>',
                 script(module) + "\n" + script(hand_over))

    # The page's modules, from main.js down, as one.
    bundle = subprocess.run([esbuild, str(site / "main.js"), "--bundle", "--format=esm",
                             "--log-level=warning"],
                            check=True, capture_output=True, text=True).stdout
    page.replace(r'<script type="module" src="main.js"></script>', script(bundle, "module"))

    pictures = {"711w": "earth.webp", "1422w": "earth@2x.webp"}
    srcset = ", ".join(f"{data_url(site / 'pictures' / name)} {width}"
                       for width, name in pictures.items())
    page.replace(r'src="pictures/earth\.webp"', f'src="{data_url(site / "pictures/earth.webp")}"')
    page.replace(r'srcset="[^"]*"', f'srcset="{srcset}"')
    if re.search(r'(src|href)="(?!data:)[^"#]+"', page.text):
        raise SystemExit("single_file.py: the page still fetches "
                         + re.search(r'(src|href)="(?!data:)[^"#]+"', page.text).group(0))

    partial = output.with_name(output.name + ".part")
    partial.write_text(page.text, encoding="utf-8")
    partial.replace(output)
    return 0


if __name__ == "__main__":
    sys.exit(main())
