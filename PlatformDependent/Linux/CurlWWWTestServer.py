#!/usr/bin/env python3
"""HTTP server for the web-request tests.

Listens on 127.0.0.1 on a free port and prints that port as its first line of output. It exits when its standard
input closes (the test that started it ended, however it ended) or after --lifetime seconds, whichever comes first.
With --cert and --key it speaks HTTPS.

Routes (query arguments in brackets):
  /echo...            the request as text: "method M", "target T", one "header Name: value" line per field,
                      then "body N" and the N bytes of the body
  /bytes  [n, length=none]
                      n bytes of a fixed pattern; without a Content-Length (closing the connection) for length=none
  /status/<code>      that status, with a short body
  /truncated [announce, send]
                      announces Content-Length `announce`, sends `send` bytes and closes
  /auth [user, pass, then]
                      401 with a Basic challenge, carrying the echo of the request, unless the request holds exactly
                      those credentials; then the echo, or a redirect to `then`
  /redirect [to]      302 to `to`
  /slow [chunks, size, delay]
                      `chunks` pieces of `size` bytes with `delay` seconds between them
  /file [name, announce, type]
                      a file from the --root folder, of content type `type` (application/octet-stream by default);
                      with `announce`, that length is announced, the file sent and the connection closed
"""

import argparse
import base64
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse


def pattern(n):
    return bytes((i * 7 + 3) & 0xFF for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        self.route(b"")

    def do_POST(self):
        length = int(self.headers.get("Content-Length", "0"))
        self.route(self.rfile.read(length))

    def reply(self, code, body, content_type="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def echo(self, body):
        lines = ["method " + self.command, "target " + self.path]
        lines += ["header %s: %s" % (name, value) for name, value in self.headers.items()]
        lines.append("body %d" % len(body))
        return ("\n".join(lines) + "\n").encode("latin-1") + body

    def route(self, body):
        url = urllib.parse.urlsplit(self.path)
        query = dict(urllib.parse.parse_qsl(url.query))
        path = url.path
        if path.startswith("/echo"):
            self.reply(200, self.echo(body), "text/plain")
        elif path == "/bytes":
            data = pattern(int(query.get("n", "0")))
            if query.get("length") == "none":
                self.send_response(200)
                self.send_header("Connection", "close")
                self.end_headers()
                self.wfile.write(data)
                self.close_connection = True
            else:
                self.reply(200, data)
        elif path.startswith("/status/"):
            code = int(path[len("/status/"):])
            self.reply(code, b"status %d" % code, "text/plain")
        elif path == "/truncated":
            self.send_response(200)
            self.send_header("Content-Length", query.get("announce", "1000"))
            self.end_headers()
            self.wfile.write(pattern(int(query.get("send", "100"))))
            self.wfile.flush()
            self.close_connection = True
        elif path == "/auth":
            expected = "Basic " + base64.b64encode(
                ("%s:%s" % (query.get("user", ""), query.get("pass", ""))).encode()).decode()
            if self.headers.get("Authorization") != expected:
                self.reply(401, self.echo(body), "text/plain",
                           [("WWW-Authenticate", 'Basic realm="fenra"')])
            elif "then" in query:
                self.reply(302, b"", extra=[("Location", query["then"])])
            else:
                self.reply(200, self.echo(body), "text/plain")
        elif path == "/redirect":
            self.reply(302, b"", extra=[("Location", query.get("to", "/"))])
        elif path == "/slow":
            chunks = int(query.get("chunks", "5"))
            size = int(query.get("size", "1000"))
            delay = float(query.get("delay", "0.2"))
            self.send_response(200)
            self.send_header("Content-Length", str(chunks * size))
            self.end_headers()
            try:
                for i in range(chunks):
                    self.wfile.write(pattern(size))
                    self.wfile.flush()
                    time.sleep(delay)
            except OSError:
                pass
            self.close_connection = True
        elif path == "/file":
            name = os.path.basename(query.get("name", ""))
            try:
                with open(os.path.join(self.root, name), "rb") as f:
                    data = f.read()
            except OSError:
                self.reply(404, b"no such file", "text/plain")
                return
            if "announce" in query:
                self.send_response(200)
                self.send_header("Content-Length", query["announce"])
                self.end_headers()
                self.wfile.write(data)
                self.wfile.flush()
                self.close_connection = True
            else:
                self.reply(200, data, query.get("type", "application/octet-stream"))
        else:
            self.reply(404, b"no such route", "text/plain")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that hang up early are part of the tests.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", default=".")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--lifetime", type=float, default=120.0)
    args = parser.parse_args()

    Handler.root = args.root
    server = Server(("127.0.0.1", 0), Handler)
    if args.cert:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(args.cert, args.key)
        server.socket = context.wrap_socket(server.socket, server_side=True)

    def stop_when_parent_goes():
        sys.stdin.read()
        server.shutdown()

    threading.Thread(target=stop_when_parent_goes, daemon=True).start()
    threading.Timer(args.lifetime, server.shutdown).start()

    print(server.server_address[1], flush=True)
    server.serve_forever(poll_interval=0.1)
    os._exit(0)


if __name__ == "__main__":
    main()
