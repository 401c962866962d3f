#!/usr/bin/env python3
"""A loopback HTTP server for the cloud download tests.

Usage: cloud_server.py ROOT LOG [USER:PASSWORD]

Serves the files under ROOT on 127.0.0.1 at an ephemeral port, which it
prints as its first line. Paths with a meaning of their own:
  /private/P      P as below, only with Basic credentials USER:PASSWORD (else 401)
  /broken         500
  /slow/NAME      ROOT/NAME, one byte every 50 ms
  /redirect/N/P   302 to /redirect/N-1/P, and /redirect/0/P to /P
  /away/HOST/P    302 to http://HOST:PORT/P (the same server under another name)
  /port/N/P       302 to http://127.0.0.1:N/P (another server on the same host)
  /endless/S/P    status S (302 and 301 to /P) with a chunked body of zeros that
                  goes on until the client stops reading it, or 256 MB
  /trickle/S/T/P  the same, 2 bytes a second, for at most T seconds
Any other missing file is 404. Every answered request is appended to LOG as
"STATUS PATH AUTHORIZATION" ("-" without the header); a chunked body, once
over, as "body PATH cut|whole BYTES" (cut: the client hung up).
"""
import base64
import http.server
import os
import sys
import time

ROOT, LOG = sys.argv[1], sys.argv[2]
CREDENTIALS = sys.argv[3] if len(sys.argv) > 3 else "user:secret"


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def record(self, status):
        with open(LOG, "a") as log:
            log.write("%d %s %s\n" % (status, self.path, self.headers.get("Authorization", "-")))

    def answer(self, status, body=b"", headers=()):
        # Logged first, so that the log is complete when the client has the answer.
        self.record(status)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def chunked(self, status, path, piece, pause, seconds, most):
        """A chunked body of piece after piece until the client hangs up,
        most bytes are sent or seconds pass."""
        headers = [("Location", "/" + path)] if status in (301, 302) else []
        self.record(status)
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        sent, ending, outcome = 0, time.monotonic() + seconds, "whole"
        try:
            while sent < most and time.monotonic() < ending:
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
                sent += len(piece)
                time.sleep(pause)
            self.wfile.write(b"0\r\n\r\n")
            self.wfile.flush()
        except OSError:
            outcome = "cut"
        with open(LOG, "a") as log:
            log.write("body %s %s %d\n" % (self.path, outcome, sent))
        self.close_connection = True

    def file(self, name):
        path = os.path.join(ROOT, name)
        if not name or ".." in name or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def do_GET(self):
        parts = self.path.lstrip("/").split("/")
        if parts[0] == "private":
            expected = "Basic " + base64.b64encode(CREDENTIALS.encode()).decode()
            if self.headers.get("Authorization") != expected:
                return self.answer(401, b"sign in", [("WWW-Authenticate", 'Basic realm="archive"')])
            parts = parts[1:]
        if parts[0] == "broken":
            return self.answer(500, b"broken")
        if parts[0] == "redirect" and len(parts) > 2:
            left = int(parts[1])
            rest = "/".join(parts[2:])
            target = "/%s" % rest if left <= 0 else "/redirect/%d/%s" % (left - 1, rest)
            return self.answer(302, b"", [("Location", target)])
        if parts[0] == "endless" and len(parts) > 2:
            return self.chunked(int(parts[1]), "/".join(parts[2:]), bytes(65536), 0, 600, 256 << 20)
        if parts[0] == "trickle" and len(parts) > 3:
            return self.chunked(int(parts[1]), "/".join(parts[3:]), b"..", 1.0, float(parts[2]), 1 << 20)
        if parts[0] == "port" and len(parts) > 2:
            target = "http://127.0.0.1:%d/%s" % (int(parts[1]), "/".join(parts[2:]))
            return self.answer(302, b"", [("Location", target)])
        if parts[0] == "away" and len(parts) > 2:
            port = self.server.server_address[1]
            target = "http://%s:%d/%s" % (parts[1], port, "/".join(parts[2:]))
            return self.answer(302, b"", [("Location", target)])
        slow = parts[0] == "slow"
        body = self.file("/".join(parts[1:] if slow else parts))
        if body is None:
            return self.answer(404, b"missing")
        if not slow:
            return self.answer(200, body)
        self.send_response(200)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        try:
            for i in range(len(body) - 1):
                self.wfile.write(body[i:i + 1])
                self.wfile.flush()
                time.sleep(0.05)
            self.record(200)
            self.wfile.write(body[-1:])
        except OSError:
            pass


server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
server.daemon_threads = True
print(server.server_address[1], flush=True)
server.serve_forever()
