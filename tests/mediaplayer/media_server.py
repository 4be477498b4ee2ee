#!/usr/bin/env python3
"""Serves the files of one folder over HTTP, or HTTPS with --cert and --key,
on 127.0.0.1 at an ephemeral port written to --portfile. Every request path
is appended to --log (one a line) before it is answered."""
import argparse
import functools
import ssl
from http.server import SimpleHTTPRequestHandler, ThreadingHTTPServer


class Handler(SimpleHTTPRequestHandler):
    log_path = None

    def log_message(self, *args):
        pass

    def send_head(self):
        with open(self.log_path, "a") as log:
            log.write(self.path + "\n")
        return super().send_head()


def main():
    p = argparse.ArgumentParser()
    p.add_argument("--dir", required=True)
    p.add_argument("--portfile", required=True)
    p.add_argument("--log", required=True)
    p.add_argument("--cert")
    p.add_argument("--key")
    a = p.parse_args()
    Handler.log_path = a.log
    server = ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(Handler, directory=a.dir))
    if a.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(a.cert, a.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    with open(a.portfile + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    import os
    os.replace(a.portfile + ".tmp", a.portfile)
    server.serve_forever()


if __name__ == "__main__":
    main()
