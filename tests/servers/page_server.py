#!/usr/bin/env python3
"""A small web server for the page download tests. Standard library only; listens on 127.0.0.1.

Usage: page_server.py WORKDIR

Starts a plain HTTP server and an HTTPS server on free ports. The HTTPS server uses a self-signed
certificate for 127.0.0.1 that is made in WORKDIR with `openssl req`. The first line on stdout is
    READY <http port> <https port> <certificate file>
and after it one line per request received:
    REQUEST <target> auth=<Authorization header or -> proxy-auth=<Proxy-Authorization header or ->

Routes (both servers):
    /echo                 200; the body is the request line and the request headers as received, in order
    /status/<code>        that status with a small HTML body and a Content-Length
    /bytes/<n>?seed=<k>   200; n bytes, byte i being (i * 7 + k) % 256, with a Content-Length
    /close/<n>            an HTTP/1.0 answer without Content-Length: n bytes (seed 0), then the connection closes
    /chunked/<n>          200, chunked: n bytes (seed 0) in chunks of 1000
    /truncated/<n>        Content-Length n, but only half of the bytes before the connection closes
    /slow/<blocks>/<size>/<ms>
                          Content-Length blocks * size; one block of `size` bytes (seed 0) every `ms` ms
    /stall/<seconds>      Content-Length 1000, 10 bytes, then nothing for that many seconds
    /endless              200 without Content-Length: bytes (seed 0) in blocks of 64 KiB for as long as the
                          client reads (at most ENDLESS_LIMIT_SECONDS)
    /trickle/<ms>         200 without Content-Length: one byte every `ms` ms, for at most
                          ENDLESS_LIMIT_SECONDS
    /redirect?to=<url>    302 to the given address (absolute, or a path on the same server)
    /auth/<user>/<pass>   401 with a Basic challenge unless the request carries exactly those credentials;
                          then 200 "welcome"
A request whose target is an absolute address (the server used as a proxy) must carry the
Proxy-Authorization for user "proxyuser", password "proxypass"; otherwise the answer is 407.
"""

import base64
import http.server
import os
import ssl
import sys
import threading
import time
import urllib.parse

import local_tls

PROXY_USER = "proxyuser"
PROXY_PASSWORD = "proxypass"

log_lock = threading.Lock()
# Even a client that never gives up gets an end from these routes.
ENDLESS_LIMIT_SECONDS = 900


def say(line):
    with log_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def pattern(n, seed=0):
    return bytes((i * 7 + seed) % 256 for i in range(n))


def basic(user, password):
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "PageServer"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def send_body(self, status, body, content_type="text/html", extra=()):
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(body)))
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        say(f"REQUEST {self.path} auth={self.headers.get('Authorization', '-')} "
            f"proxy-auth={self.headers.get('Proxy-Authorization', '-')}")
        target = self.path
        if target.startswith("http://") or target.startswith("https://"):
            if self.headers.get("Proxy-Authorization") != basic(PROXY_USER, PROXY_PASSWORD):
                self.send_body(407, b"<html>proxy says no</html>",
                               extra=[("Proxy-Authenticate", 'Basic realm="proxy"')])
                return
            parts = urllib.parse.urlsplit(target)
            target = parts.path + ("?" + parts.query if parts.query else "")
        url = urllib.parse.urlsplit(target)
        pieces = [urllib.parse.unquote(p) for p in url.path.split("/")[1:]]
        query = urllib.parse.parse_qs(url.query)
        route = pieces[0] if pieces else ""
        try:
            handler = getattr(self, "route_" + route, None)
            if handler is None:
                self.send_body(404, b"<html>no such route</html>")
            else:
                handler(pieces[1:], query)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            # The client went away (a stopped download): nothing to answer.
            self.close_connection = True

    def route_echo(self, args, query):
        lines = [self.requestline] + [f"{name}: {value}" for name, value in self.headers.items()]
        self.send_body(200, ("\r\n".join(lines) + "\r\n").encode("latin-1"), "text/plain")

    def route_html(self, args, query):
        # The page given in the address: /html?body=<percent-encoded bytes>
        body = urllib.parse.unquote_to_bytes(urllib.parse.urlsplit(self.path).query.partition("body=")[2])
        self.send_body(200, body)

    def route_status(self, args, query):
        code = int(args[0])
        self.send_body(code, f"<html><body>status {code} page</body></html>".encode())

    def route_bytes(self, args, query):
        seed = int(query.get("seed", ["0"])[0])
        self.send_body(200, pattern(int(args[0]), seed), "application/octet-stream")

    def route_close(self, args, query):
        self.wfile.write(b"HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n")
        self.wfile.write(pattern(int(args[0])))
        self.wfile.flush()
        self.close_connection = True

    def route_chunked(self, args, query):
        body = pattern(int(args[0]))
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for start in range(0, len(body), 1000):
            chunk = body[start:start + 1000]
            self.wfile.write(f"{len(chunk):x}\r\n".encode() + chunk + b"\r\n")
            self.wfile.flush()
        self.wfile.write(b"0\r\n\r\n")

    def route_truncated(self, args, query):
        n = int(args[0])
        self.send_response(200)
        self.send_header("Content-Length", str(n))
        self.end_headers()
        self.wfile.write(pattern(n // 2))
        self.wfile.flush()
        self.close_connection = True

    def route_slow(self, args, query):
        blocks, size, delay = int(args[0]), int(args[1]), int(args[2])
        self.send_response(200)
        self.send_header("Content-Length", str(blocks * size))
        self.end_headers()
        for _ in range(blocks):
            self.wfile.write(pattern(size))
            self.wfile.flush()
            time.sleep(delay / 1000.0)

    def route_stall(self, args, query):
        self.send_response(200)
        self.send_header("Content-Length", "1000")
        self.end_headers()
        self.wfile.write(pattern(10))
        self.wfile.flush()
        time.sleep(float(args[0]))
        self.close_connection = True

    def route_endless(self, args, query):
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Connection", "close")
        self.end_headers()
        block = pattern(65536)
        end = time.monotonic() + ENDLESS_LIMIT_SECONDS
        while time.monotonic() < end:
            self.wfile.write(block)
        self.close_connection = True

    def route_trickle(self, args, query):
        delay = int(args[0]) / 1000.0
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Connection", "close")
        self.end_headers()
        end = time.monotonic() + ENDLESS_LIMIT_SECONDS
        while time.monotonic() < end:
            self.wfile.write(b"x")
            self.wfile.flush()
            time.sleep(delay)
        self.close_connection = True

    def route_redirect(self, args, query):
        self.send_body(302, b"<html>moved</html>", extra=[("Location", query["to"][0])])

    def route_auth(self, args, query):
        if self.headers.get("Authorization") == basic(args[0], args[1]):
            self.send_body(200, b"welcome")
        else:
            self.send_body(401, b"<html>who are you?</html>",
                           extra=[("WWW-Authenticate", 'Basic realm="pages"')])


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Refused handshakes and dropped connections are part of the tests.
        pass


class TlsServer(local_tls.HandshakePerRequest, Server):
    def __init__(self, address, handler, context):
        super().__init__(address, handler)
        self.context = context


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: page_server.py WORKDIR\n")
        return 2
    cert, key = local_tls.make_certificate(sys.argv[1], "page_server")
    context = local_tls.server_context(cert, key)

    plain = Server(("127.0.0.1", 0), Handler)
    secure = TlsServer(("127.0.0.1", 0), Handler, context)
    for server in (plain, secure):
        threading.Thread(target=server.serve_forever, daemon=True).start()
    say(f"READY {plain.server_address[1]} {secure.server_address[1]} {cert}")
    # Runs until the test closes stdin or kills the process.
    try:
        sys.stdin.read()
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
