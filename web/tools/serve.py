#!/usr/bin/python3
"""Serves a built site on 127.0.0.1 as a real static file host would: text compressed
(Brotli or gzip, as the browser accepts), pictures and fonts as they are, every answer with
an entity tag and a cache policy that revalidates, so a browser keeps the files but never
shows an old build after a new one, and 304 Not Modified when its copy is current.

    serve.py DIRECTORY [--port N]

Without --port it takes 8000, or, when something else holds 8000, a free port the system
picks; a port that was asked for and is taken is refused in one line. The address is printed
when the server is listening. Ctrl-C stops it.
"""

import argparse
import email.utils
import errno
import functools
import gzip
import hashlib
import http.server
import os
import sys

try:
    import brotli
except ImportError:  # gzip alone then, as many hosts do
    brotli = None

DEFAULT_PORT = 8000
# Already compressed: sent as they are.
AS_THEY_ARE = (".png", ".webp", ".jpg", ".gif", ".woff2", ".ico")
TYPES = {
    ".wasm": "application/wasm",
    ".js": "text/javascript; charset=utf-8",
    ".mjs": "text/javascript; charset=utf-8",
    ".css": "text/css; charset=utf-8",
    ".html": "text/html; charset=utf-8",
    ".txt": "text/plain; charset=utf-8",
    ".json": "application/json",
    ".webmanifest": "application/manifest+json",
    ".svg": "image/svg+xml",
    ".png": "image/png",
    ".webp": "image/webp",
    ".woff2": "font/woff2",
    ".ico": "image/x-icon",
}
# Every answer may be stored, and is checked against the server before each use: the files
# have no version in their names, so a longer lifetime would show a stale build.
CACHE_POLICY = "no-cache"


@functools.lru_cache(maxsize=256)
def representation(path, mtime_ns, size, encoding):
    """A file's bytes in an encoding ("br", "gzip" or "identity") and their entity tag; a
    file changed on disk has another mtime or size and so is read afresh."""
    with open(path, "rb") as f:
        data = f.read()
    if encoding == "br":
        data = brotli.compress(data, quality=11)
    elif encoding == "gzip":
        data = gzip.compress(data, compresslevel=9, mtime=0)
    tag = '"' + hashlib.sha256(data).hexdigest()[:32] + '"'
    return data, tag


def accepted(header):
    """The content codings an Accept-Encoding header allows (a zero q-value refuses one)."""
    codings = set()
    for part in (header or "").split(","):
        name, _, params = part.strip().partition(";")
        q = 1.0
        for param in params.split(";"):
            key, _, value = param.strip().partition("=")
            if key == "q":
                try:
                    q = float(value)
                except ValueError:
                    q = 0.0
        if name and q > 0:
            codings.add(name.strip().lower())
    return codings


class Handler(http.server.SimpleHTTPRequestHandler):
    server_version = "quindaro-serve"
    protocol_version = "HTTP/1.1"  # connections kept open, as browsers expect of a host

    def version_string(self):
        return self.server_version

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            if not self.path.split("?", 1)[0].endswith("/"):
                return super().send_head()  # the redirect to the folder's address
            path = os.path.join(path, "index.html")
        if not os.path.isfile(path):
            self.send_error(404, "File not found")
            return None
        stat = os.stat(path)
        extension = os.path.splitext(path)[1].lower()
        encoding = "identity"
        if extension not in AS_THEY_ARE:
            offered = accepted(self.headers.get("Accept-Encoding"))
            if brotli is not None and "br" in offered:
                encoding = "br"
            elif "gzip" in offered:
                encoding = "gzip"
        data, tag = representation(path, stat.st_mtime_ns, stat.st_size, encoding)
        matches = [t.strip() for t in self.headers.get("If-None-Match", "").split(",")]
        self.send_response(304 if tag in matches or "*" in matches else 200)
        self.send_header("Content-Type", TYPES.get(extension, "application/octet-stream"))
        self.send_header("Cache-Control", CACHE_POLICY)
        self.send_header("ETag", tag)
        self.send_header("Last-Modified", email.utils.formatdate(stat.st_mtime, usegmt=True))
        if extension not in AS_THEY_ARE:
            self.send_header("Vary", "Accept-Encoding")
        if encoding != "identity":
            self.send_header("Content-Encoding", encoding)
        if tag in matches or "*" in matches:
            self.end_headers()
            return None
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        return _Body(data)

    def log_message(self, format, *args):
        sys.stderr.write("%s %s\n" % (self.log_date_time_string(), format % args))


class _Body:
    """What send_head returns and copyfile reads: the chosen representation's bytes."""

    def __init__(self, data):
        self.data = data

    def read(self, *_):
        data, self.data = self.data, b""
        return data

    def close(self):
        pass


def listen(directory, port, asked):
    handler = functools.partial(Handler, directory=directory)
    try:
        return http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            raise
        if asked:
            print(f"serve: port {port} is in use on 127.0.0.1; choose another with --port N",
                  file=sys.stderr)
            sys.exit(1)
        return http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)


def port_number(text):
    if not text.isdigit() or not 1 <= int(text) <= 65535:
        raise argparse.ArgumentTypeError(f"a port is a number from 1 to 65535, not {text!r}")
    return int(text)


def main():
    parser = argparse.ArgumentParser(prog="serve.py", description=__doc__.splitlines()[0])
    parser.add_argument("directory")
    parser.add_argument("--port", type=port_number)
    args = parser.parse_args()
    if not os.path.isfile(os.path.join(args.directory, "index.html")):
        print(f"serve: {args.directory} holds no index.html: build the site first",
              file=sys.stderr)
        return 1
    try:
        server = listen(args.directory, args.port or DEFAULT_PORT, args.port is not None)
    except OSError as error:
        print(f"serve: cannot listen on 127.0.0.1: {error.strerror}", file=sys.stderr)
        return 1
    port = server.server_address[1]
    taken = "" if args.port or port == DEFAULT_PORT else f" ({DEFAULT_PORT} is in use)"
    print(f"Serving {args.directory} on http://127.0.0.1:{port}/{taken} (Ctrl-C stops)",
          flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
