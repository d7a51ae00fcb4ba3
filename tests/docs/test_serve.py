"""The site's server (web/tools/serve.py, behind `scripts/web.sh --serve`) answers as a static
file host does, and never dies with a traceback over its port.

Argument: the source directory."""

import gzip
import http.client
import os
import re
import socket
import subprocess
import sys
import tempfile
import time
import unittest

import brotli

SERVE = None


def start(site, *args):
    process = subprocess.Popen([sys.executable, SERVE, site, *args], stdout=subprocess.PIPE,
                               stderr=subprocess.PIPE, text=True)
    line = process.stdout.readline()
    found = re.search(r"http://127\.0\.0\.1:(\d+)/", line)
    if not found:
        process.kill()
        _, err = process.communicate()
        raise AssertionError(f"no address printed: {line!r} {err!r}")
    return process, int(found.group(1)), line


def stop(process):
    process.terminate()
    process.communicate(timeout=10)


def held_port(port=0):
    """A socket listening on 127.0.0.1:port, or None when something else holds it."""
    s = socket.socket()
    # As the server binds: a port that only closed connections linger on is free.
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    try:
        s.bind(("127.0.0.1", port))
    except OSError:
        s.close()
        return None
    s.listen()
    return s


class Serve(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.TemporaryDirectory()
        cls.site = cls.dir.name
        cls.page = b"<!doctype html><title>t</title>" + b"<p>machine</p>" * 200
        cls.picture = os.urandom(3000)
        for name, data in (("index.html", cls.page), ("quindaro.wasm", b"\0asm" + b"\1" * 4000),
                           ("pictures/earth.webp", cls.picture)):
            os.makedirs(os.path.dirname(os.path.join(cls.site, name)), exist_ok=True)
            with open(os.path.join(cls.site, name), "wb") as f:
                f.write(data)
        cls.server, cls.port, _ = start(cls.site, "--port", str(held_port_free()))

    @classmethod
    def tearDownClass(cls):
        stop(cls.server)
        cls.dir.cleanup()

    def get(self, path, **headers):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        connection.request("GET", path, headers=headers)
        response = connection.getresponse()
        body = response.read()
        connection.close()
        return response, body

    def test_text_is_compressed_as_the_browser_accepts_and_pictures_are_not(self):
        cases = [  # path, Accept-Encoding, expected coding, how to undo it, the file's bytes
            ("/", "gzip, deflate, br", "br", brotli.decompress, self.page),
            ("/index.html", "gzip", "gzip", gzip.decompress, self.page),
            ("/index.html", "br;q=0, gzip", "gzip", gzip.decompress, self.page),
            ("/index.html", "", None, bytes, self.page),
            ("/pictures/earth.webp", "gzip, br", None, bytes, self.picture),
        ]
        for path, accept, coding, undo, data in cases:
            with self.subTest(path=path, accept=accept):
                response, body = self.get(path, **{"Accept-Encoding": accept})
                self.assertEqual(response.status, 200)
                self.assertEqual(response.getheader("Content-Encoding"), coding)
                self.assertEqual(undo(body), data)
                self.assertEqual(int(response.getheader("Content-Length")), len(body))
        response, _ = self.get("/quindaro.wasm")
        self.assertEqual(response.getheader("Content-Type"), "application/wasm")
        self.assertEqual(response.getheader("Vary"), "Accept-Encoding")

    def test_a_current_copy_is_not_sent_again_and_a_changed_file_is(self):
        path = os.path.join(self.site, "main.js")
        with open(path, "wb") as f:
            f.write(b"play();" * 100)
        response, _ = self.get("/main.js", **{"Accept-Encoding": "gzip"})
        tag = response.getheader("ETag")
        self.assertEqual(response.getheader("Cache-Control"), "no-cache")
        again, body = self.get("/main.js", **{"Accept-Encoding": "gzip", "If-None-Match": tag})
        self.assertEqual((again.status, body), (304, b""))
        # Another representation of the same file has a tag of its own.
        plain, _ = self.get("/main.js", **{"If-None-Match": tag})
        self.assertEqual(plain.status, 200)
        with open(path, "ab") as f:
            f.write(b"<p>a new build</p>")
        os.utime(path, ns=(time.time_ns(), time.time_ns() + 10**9))
        changed, body = self.get("/main.js", **{"Accept-Encoding": "gzip", "If-None-Match": tag})
        self.assertEqual(changed.status, 200)
        self.assertTrue(gzip.decompress(body).endswith(b"<p>a new build</p>"))

    def test_nothing_outside_the_site_is_served(self):
        for path in ("/../test_serve.py", "/%2e%2e/etc/passwd", "/missing.js"):
            with self.subTest(path=path):
                response, _ = self.get(path)
                self.assertEqual(response.status, 404)


def held_port_free():
    s = held_port()
    port = s.getsockname()[1]
    s.close()
    return port


class Ports(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        with open(os.path.join(self.dir.name, "index.html"), "w") as f:
            f.write("<!doctype html>")

    def tearDown(self):
        self.dir.cleanup()

    def test_a_free_port_when_8000_is_in_use(self):
        holder = held_port(8000)  # None: something else holds it already
        try:
            process, port, line = start(self.dir.name)
            stop(process)
        finally:
            if holder:
                holder.close()
        self.assertNotEqual(port, 8000)
        self.assertIn("8000 is in use", line)

    def test_a_port_asked_for_and_taken_is_refused_in_one_line(self):
        holder = held_port()
        try:
            result = subprocess.run([sys.executable, SERVE, self.dir.name, "--port",
                                     str(holder.getsockname()[1])], capture_output=True,
                                    text=True, timeout=30)
        finally:
            holder.close()
        self.assertEqual(result.returncode, 1)
        self.assertEqual(len(result.stderr.splitlines()), 1, result.stderr)
        self.assertIn("is in use", result.stderr)

    def test_bad_ports_and_a_missing_site_are_refused(self):
        for args, status in ((["--port", "0"], 2), (["--port", "http"], 2),
                             ([], 1)):
            site = self.dir.name if args else os.path.join(self.dir.name, "none")
            with self.subTest(args=args):
                result = subprocess.run([sys.executable, SERVE, site, *args],
                                        capture_output=True, text=True, timeout=30)
                self.assertEqual(result.returncode, status)
                self.assertNotIn("Traceback", result.stderr)


if __name__ == "__main__":
    SERVE = os.path.join(sys.argv.pop(1), "web", "tools", "serve.py")
    unittest.main()
