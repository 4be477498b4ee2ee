#!/usr/bin/env python3
"""A small HTTP(S) server on 127.0.0.1 for the tests.

Every request is written to the log file before it is answered, one line a
request: tab-separated fields in which tab, line ends, "%" and every byte
outside printable ASCII are percent-encoded: number, status, method, path,
body, Content-Type, User-Agent, Authorization, Pragma. Connections are kept
alive (HTTP/1.1) until the client closes them or asks to. Paths:
  /status/NNN          answers NNN
  /redirect            answers 302 to /ok
  /auth                Basic login user:secret, else 401 (realm "Results")
  /proxyauth           407 until Proxy-Authorization user:secret is given
  /slow                answers after 5 s
  /huge                answers 200 with 8 MiB
  /charset/NAME        a text in charset NAME, named in Content-Type
  /nocharset           a UTF-8 text without a charset
  /cut                 logged with status 0, then the connection is closed
                       without an answer
With --cut-rate, that share of the other requests is cut the same way; with
--hang-at N, the Nth request is logged with status 0 and never answered.
  anything else        200 "OK" (or 500 by the --fail-rate draw)
"""
import argparse
import base64
import os
import random
import socket
import ssl
import sys
import threading
import time
from http import HTTPStatus
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

TEXT = "Résumé: ü, ß & €"

# Log fields are Latin-1 text (one character a byte); the few that would break
# a line or a field, and "%" itself, are written as %XX.
ESCAPE = {c: "%%%02X" % c for c in range(256) if c < 0x21 or c >= 0x7F or c == 0x25}

MAX_LINE = 65536
MAX_HEADERS = 100


class Headers:
    """Request headers by name, case ignored; a repeated name keeps its first value."""

    def __init__(self):
        self._values = {}

    def add(self, name, value):
        self._values.setdefault(name.lower(), value)

    def get(self, name, default=None):
        return self._values.get(name.lower(), default)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def parse_request(self):
        # The request line and headers read line by line: the standard
        # library's e-mail header parser cost half the time of a request.
        # A malformed request is answered 400, 431 or 505 and its connection
        # closed.
        self.command = None
        self.request_version = self.default_request_version
        self.close_connection = True
        self.requestline = str(self.raw_requestline, "iso-8859-1").rstrip("\r\n")
        words = self.requestline.split()
        if len(words) != 3:
            self.send_error(HTTPStatus.BAD_REQUEST, "Bad request syntax")
            return False
        command, path, version = words
        if version not in ("HTTP/1.0", "HTTP/1.1"):
            bad = not version.startswith("HTTP/")
            self.send_error(HTTPStatus.BAD_REQUEST if bad else HTTPStatus.HTTP_VERSION_NOT_SUPPORTED,
                            "Bad request version")
            return False
        self.command, self.path, self.request_version = command, path, version
        headers = Headers()
        count = 0
        while True:
            line = self.rfile.readline(MAX_LINE + 1)
            if len(line) > MAX_LINE:
                self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE, "Line too long")
                return False
            if line in (b"\r\n", b"\n", b""):
                break
            count += 1
            if count > MAX_HEADERS:
                self.send_error(HTTPStatus.REQUEST_HEADER_FIELDS_TOO_LARGE, "Too many headers")
                return False
            name, colon, value = str(line, "iso-8859-1").partition(":")
            # A folded line, or blanks before the colon, are refused as HTTP/1.1 asks.
            if not colon or not name or name != name.strip():
                self.send_error(HTTPStatus.BAD_REQUEST, "Bad header line")
                return False
            headers.add(name, value.strip(" \t\r\n"))
        self.headers = headers
        connection = headers.get("Connection", "").lower()
        self.close_connection = connection == "close" or (version == "HTTP/1.0" and connection != "keep-alive")
        if headers.get("Expect", "").lower() == "100-continue" and version == "HTTP/1.1":
            return self.handle_expect_100()
        return True

    def setup(self):
        super().setup()
        # Answers go out at once, not held back for an acknowledgement.
        self.connection.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)

    def _answer(self, status, body=b"OK", headers=()):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        if not any(k.lower() == "content-type" for k, _ in headers):
            self.send_header("Content-Type", "text/plain")
        self.send_header("Content-Length", str(len(body)))
        # Status line, headers and body in one write.
        self._headers_buffer.append(b"\r\n")
        self._headers_buffer.append(body)
        self.wfile.write(b"".join(self._headers_buffer))
        self._headers_buffer = []

    def _handle(self):
        srv = self.server
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        with srv.lock:
            srv.count += 1
            n = srv.count
            if srv.die_after and n == srv.die_after:
                os._exit(3)  # the server dies with this request in flight
            fail = srv.rng.random() < srv.fail_rate
            cut = srv.cut_rate > 0 and srv.rng.random() < srv.cut_rate
            hang = srv.hang_at and n == srv.hang_at
        path = self.path
        status = 200
        if path.startswith("/status/"):
            status = int(path[8:11])
        elif path == "/redirect":
            status = 302
        elif path == "/auth":
            want = "Basic " + base64.b64encode(b"user:secret").decode()
            status = 200 if self.headers.get("Authorization") == want else 401
        elif path == "/proxyauth":
            want = "Basic " + base64.b64encode(b"user:secret").decode()
            status = 200 if self.headers.get("Proxy-Authorization") == want else 407
        elif fail:
            status = 500
        if path == "/cut" or cut or hang:
            status = 0
        fields = [str(n), str(status), self.command, path, body.decode("latin-1"),
                  self.headers.get("Content-Type", ""), self.headers.get("User-Agent", ""),
                  self.headers.get("Authorization", ""), self.headers.get("Pragma", "")]
        with srv.lock:
            srv.log.write("\t".join(f.translate(ESCAPE) for f in fields) + "\n")
            srv.log.flush()
        if status == 0:
            if hang:
                while True:
                    time.sleep(60)
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
            return
        if path == "/slow":
            time.sleep(5)
            return self._answer(200)
        if path == "/huge":
            chunk = b"x" * 65536
            self.send_response(200)
            self.send_header("Content-Type", "text/plain")
            self.send_header("Content-Length", str(len(chunk) * 128))
            self.end_headers()
            try:
                for _ in range(128):
                    self.wfile.write(chunk)
            except OSError:
                pass
            return
        if path.startswith("/charset/"):
            cs = path[9:]
            return self._answer(200, TEXT.encode(cs, "replace"), [("Content-Type", "text/plain; charset=" + cs)])
        if path == "/nocharset":
            return self._answer(200, TEXT.encode("utf-8"))
        if status == 401:
            return self._answer(401, b"login", [("WWW-Authenticate", 'Basic realm="Results"')])
        if status == 407:
            return self._answer(407, b"login", [("Proxy-Authenticate", 'Basic realm="Proxy"')])
        if status == 302:
            return self._answer(302, b"moved", [("Location", "/ok")])
        return self._answer(status, b"OK" if status == 200 else b"failed")

    do_GET = _handle
    do_POST = _handle


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--port", type=int, default=0)
    p.add_argument("--portfile", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--fail-rate", type=float, default=0.0)
    p.add_argument("--seed", type=int, default=1)
    p.add_argument("--die-after", type=int, default=0)
    p.add_argument("--cut-rate", type=float, default=0.0)
    p.add_argument("--hang-at", type=int, default=0)
    a = p.parse_args()
    ThreadingHTTPServer.allow_reuse_address = True
    ThreadingHTTPServer.daemon_threads = True
    srv = ThreadingHTTPServer(("127.0.0.1", a.port), Handler)
    if a.cert:
        ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        ctx.load_cert_chain(a.cert, a.key)
        srv.socket = ctx.wrap_socket(srv.socket, server_side=True)
    srv.lock = threading.Lock()
    srv.count = 0
    srv.rng = random.Random(a.seed)
    srv.fail_rate = a.fail_rate
    srv.die_after = a.die_after
    srv.cut_rate = a.cut_rate
    srv.hang_at = a.hang_at
    srv.log = open(a.log, "a", encoding="ascii")
    tmp = a.portfile + ".part"
    with open(tmp, "w") as f:
        f.write(str(srv.server_address[1]))
    os.rename(tmp, a.portfile)
    srv.serve_forever()


if __name__ == "__main__":
    sys.exit(main())
