#!/usr/bin/env python3
"""A local update server for the update download tests. Standard library only; HTTPS on 127.0.0.1.

Usage: update_server.py FOLDER

Serves the files of FOLDER under /download/ (for example /download/providers.txt and
/download/QuillmoteTemplates.txt) over HTTPS with a fresh self-signed certificate for 127.0.0.1, made with
`openssl req` in a temporary folder of its own (removed at the end), never among the files served. A file that is not in FOLDER is answered as the real update server answers it: a
404 page of exactly 4040 bytes.

The first line on stdout is
    READY <port> <certificate file>
and after it one line per request received:
    REQUEST <target> auth=<Authorization header or ->

Commands, one per line on stdin, change how the next requests are answered; each is acknowledged with
"OK <command>" on stdout once it is in force. Closing stdin ends the server.
    delivery normal              the file with its Content-Length, in one go (the start)
    delivery slow <bytes> <ms>   with its Content-Length, `bytes` at a time, `ms` milliseconds apart
    delivery chunked             without Content-Length, chunked, 1000 bytes a chunk
    delivery close               without Content-Length: an HTTP/1.0 answer ended by closing the connection
    login <user> <password>      401 with a Basic challenge unless the request carries exactly that login
    login none                   no login asked for (the start)
    status <code>                the files answered with this status (an error page that carries the file's
                                 bytes); "status 200" is the start
"""

import base64
import http.server
import os
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse

import local_tls

NOT_ON_SERVER_LENGTH = 4040

log_lock = threading.Lock()
state_lock = threading.Lock()
state = {"delivery": ["normal"], "login": None, "status": 200}


def say(line):
    with log_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def basic(user, password):
    return "Basic " + base64.b64encode(f"{user}:{password}".encode()).decode()


def not_on_server_page():
    head = b"<html><body>The file you asked for is not on this server."
    tail = b"</body></html>"
    return head + b" " * (NOT_ON_SERVER_LENGTH - len(head) - len(tail)) + tail


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "UpdateServer"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def do_GET(self):
        say(f"REQUEST {self.path} auth={self.headers.get('Authorization', '-')}")
        with state_lock:
            delivery = list(state["delivery"])
            login = state["login"]
            status = state["status"]
        try:
            if login is not None and self.headers.get("Authorization") != basic(*login):
                self.answer(401, b"<html>log in first</html>", ["normal"],
                            [("WWW-Authenticate", 'Basic realm="updates"')])
                return
            path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
            name = path[len("/download/"):] if path.startswith("/download/") else ""
            file = os.path.join(self.server.folder, name)
            if not name or "/" in name or name.startswith(".") or not os.path.isfile(file):
                self.answer(404, not_on_server_page(), ["normal"])
                return
            with open(file, "rb") as f:
                body = f.read()
            self.answer(status, body, delivery)
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            # The client went away (an aborted download): nothing to answer.
            self.close_connection = True

    def answer(self, status, body, delivery, extra=()):
        kind = delivery[0]
        if kind == "close":
            self.wfile.write(f"HTTP/1.0 {status} {self.responses[status][0]}\r\n".encode())
            self.wfile.write(b"Content-Type: application/octet-stream\r\n\r\n")
            self.wfile.write(body)
            self.wfile.flush()
            self.close_connection = True
            return
        self.send_response(status)
        self.send_header("Content-Type", "application/octet-stream")
        for name, value in extra:
            self.send_header(name, value)
        if kind == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(body), 1000):
                chunk = body[start:start + 1000]
                self.wfile.write(f"{len(chunk):x}\r\n".encode() + chunk + b"\r\n")
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if kind == "slow":
            size, delay = int(delivery[1]), int(delivery[2]) / 1000.0
            for start in range(0, len(body), size):
                self.wfile.write(body[start:start + size])
                self.wfile.flush()
                time.sleep(delay)
            return
        self.wfile.write(body)


class TlsServer(local_tls.HandshakePerRequest, http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, context, folder):
        super().__init__(address, handler)
        self.context = context
        self.folder = folder

    def handle_error(self, request, client_address):
        # Refused handshakes and dropped connections are part of the tests.
        pass


def command(line):
    words = line.split()
    if len(words) >= 2 and words[0] == "delivery":
        known = {"normal": 1, "chunked": 1, "close": 1, "slow": 3}
        if words[1] in known and len(words) - 1 == known[words[1]]:
            with state_lock:
                state["delivery"] = words[1:]
            return True
    if len(words) == 2 and words[0] == "status" and words[1].isdigit() and int(words[1]) in \
            http.server.BaseHTTPRequestHandler.responses:
        with state_lock:
            state["status"] = int(words[1])
        return True
    if len(words) == 2 and words == ["login", "none"]:
        with state_lock:
            state["login"] = None
        return True
    if len(words) == 3 and words[0] == "login":
        with state_lock:
            state["login"] = (words[1], words[2])
        return True
    return False


def main():
    if len(sys.argv) != 2:
        sys.stderr.write("usage: update_server.py FOLDER\n")
        return 2
    folder = os.path.abspath(sys.argv[1])
    with tempfile.TemporaryDirectory(prefix="update_server_") as keys:
        cert, key = local_tls.make_certificate(keys, "update_server")
        server = TlsServer(("127.0.0.1", 0), Handler, local_tls.server_context(cert, key), folder)
        threading.Thread(target=server.serve_forever, daemon=True).start()
        say(f"READY {server.server_address[1]} {cert}")
        # Runs until the test closes stdin or kills the process.
        try:
            for line in sys.stdin:
                line = line.strip()
                if line:
                    say(("OK " if command(line) else "UNKNOWN ") + line)
        except KeyboardInterrupt:
            pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
