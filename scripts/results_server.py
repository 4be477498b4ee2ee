#!/usr/bin/env python3
"""A small logging server for the sample title's submissions: listens on
127.0.0.1 (port 8765 unless one is given), answers every request with 200
"OK" and prints its method, path and body, so that what a title sends can be
seen. Stopped with Ctrl+C."""
import sys
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import unquote_plus


class Handler(BaseHTTPRequestHandler):
    def answer(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length).decode("utf-8", "replace") if length > 0 else ""
        print(f"{self.command} {self.path}", flush=True)
        for pair in filter(None, body.split("&")):
            name, _, value = pair.partition("=")
            print(f"    {unquote_plus(name)} = {unquote_plus(value)}", flush=True)
        reply = b"OK"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(reply)))
        self.end_headers()
        self.wfile.write(reply)

    do_GET = do_POST = answer

    def log_message(self, *args):
        pass


def main():
    port = int(sys.argv[1]) if len(sys.argv) > 1 else 8765
    server = ThreadingHTTPServer(("127.0.0.1", port), Handler)
    print(f"Logging submissions sent to http://127.0.0.1:{port}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
