#!/usr/bin/env python3
"""A web-SMS provider simulator on 127.0.0.1, for the tests and for a person trying Quillmote.

To try it by hand, start it and leave it running:
    python3 tests/servers/sms_sim.py --log /tmp/sms-messages.jsonl
then pick " Local Simulator" in Quillmote's Provider menu (that provider script ships with the program
and points at http://127.0.0.1:8743/logon), enter any user name and password, and send an entry. Every
message received becomes one JSON line in the log. Ctrl+C stops it; it also stops by itself after
--lifetime seconds (one hour by default).

Pages (plain HTTP, and the same over HTTPS with --https):
    GET  /logon            logon page: the user field has the focus, Tab leads to the password field;
                           ?alert=TEXT shows an alert box while the page loads
    POST /logon            starts a session (a cookie) and sends the browser on to /send
    GET  /send             send page, only with a session: nothing focused; Tab reaches the number field, then
                           the message field, then the Send button. The message field is one line (Enter in it
                           sends the form) unless --message-field area makes it a multi-line box
    POST /send             records the message and answers with the confirmation page ("has been sent")
    GET  /hang             a page that never finishes loading (held until the simulator stops, at most 5 min)
    GET  /to-http          (on HTTPS) a redirect to the plain-HTTP logon page

Options:
    --port N               HTTP port (default 8743; 0 picks a free one)
    --https                also serve HTTPS on a free port, with a self-signed certificate made by openssl
    --workdir DIR          where the certificate is made (default: a temporary folder)
    --log FILE             where the messages go, one JSON object a line: user, password, destination, message
    --write-script DIR     write "SMS Local Simulator Logon Script.txt" for the port in use into DIR
    --start-path PATH      the start page that script names (default /logon)
    --stop-on-eof          stop when standard input closes (for tests)
    --lifetime SECONDS     stop by itself after this long (default 3600)
    --signin-delay SECONDS answer the logon form (POST /logon) only after this long (default 0): a slow
                           sign-in; one longer than the test waits is a sign-in that never completes
    --message-field KIND   the send page's message field: "line" (default), one line in which Enter sends
                           the form, or "area", a box of several lines in which Enter starts a new line (the
                           script written by --write-script then reaches the Send button with Tab)
    --drop-once REQUEST    the first request for REQUEST, a path ("/send") or a method and a path
                           ("POST /send"), has its connection closed without an answer, before it is acted
                           on (a dropped POST /send records nothing); later ones are served. Says
                           "DROPPED <method> <path>" when it happens

Once listening it prints "READY <http port> <https port or 0>", then one line per request:
    REQUEST <method> <path> cookie=<yes|no>
The password is written to the log file only, never to the terminal.
"""

import argparse
import html
import http.server
import json
import os
import secrets
import ssl
import sys
import tempfile
import threading
import time
import urllib.parse

import local_tls

DEFAULT_PORT = 8743
SCRIPT_NAME = "SMS Local Simulator Logon Script.txt"
HANG_LIMIT_SECONDS = 300

print_lock = threading.Lock()
log_lock = threading.Lock()
drop_lock = threading.Lock()
stopping = threading.Event()


def say(line):
    with print_lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


def provider_script(start_address, message_field="line"):
    """The provider script for this simulator: the example layout of a provider whose logon page focuses
    the user field and whose send page needs Tab to reach the number and then the message. In a
    multi-line message box Enter is a new line, so the script goes on to the Send button first."""
    to_send = ["VK_TAB"] if message_field == "area" else []
    lines = (["[Provider]", start_address, "[UserName]", "VK_TAB", "[Password]", "VK_SUBMIT",
              "VK_TAB", "[Destination]", "VK_TAB", "[Message]"] + to_send + ["PAUSE", "VK_SUBMIT",
             "Local SMS simulator: start tests/servers/sms_sim.py first."])
    return "\r\n".join(lines) + "\r\n"


PAGE = """<!DOCTYPE html>
<html><head><meta charset="utf-8"><title>{title}</title></head>
<body><h1>{title}</h1>
{body}
</body></html>
"""

LOGON_BODY = """<form method="post" action="/logon" accept-charset="utf-8">
<p><label>User name <input name="user" autocomplete="off"></label></p>
<p><label>Password <input type="password" name="password" autocomplete="off"></label></p>
<p><button type="submit">Log on</button></p>
</form>
<script>{alert}document.forms[0].user.focus();</script>"""

SEND_BODY = """<p>Logged on as {user}.</p>
<form method="post" action="/send" accept-charset="utf-8">
<p><label>Number <input name="number" autocomplete="off"></label></p>
<p><label>Message {message_field}</label></p>
<p><button type="submit">Send</button></p>
</form>"""

MESSAGE_FIELDS = {
    "line": '<input name="message" size="80" autocomplete="off">',
    "area": '<textarea name="message" rows="4" cols="80"></textarea>',
}


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "SmsSim"
    sys_version = ""

    def log_message(self, format, *args):
        pass

    def send_page(self, status, title, body, extra=()):
        data = PAGE.format(title=title, body=body).encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", "text/html; charset=utf-8")
        self.send_header("Content-Length", str(len(data)))
        self.send_header("Cache-Control", "no-store")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(data)

    def redirect(self, location, extra=()):
        self.send_response(303)
        self.send_header("Location", location)
        self.send_header("Content-Length", "0")
        for name, value in extra:
            self.send_header(name, value)
        self.end_headers()

    def session(self):
        for part in self.headers.get("Cookie", "").split(";"):
            name, _, value = part.strip().partition("=")
            if name == "session":
                return self.server.sessions.get(value)
        return None

    def form(self):
        length = int(self.headers.get("Content-Length", "0"))
        raw = self.rfile.read(length).decode("ascii", "replace")
        fields = urllib.parse.parse_qs(raw, keep_blank_values=True, encoding="utf-8", errors="strict")
        return {name: values[0] for name, values in fields.items()}

    def announce(self):
        cookie = "yes" if "session=" in self.headers.get("Cookie", "") else "no"
        say(f"REQUEST {self.command} {self.path} cookie={cookie}")

    def dropped(self, path):
        """Closes the connection without an answer when this is the one request to drop."""
        if not self.server.take_drop(self.command, path):
            return False
        say(f"DROPPED {self.command} {path}")
        self.close_connection = True
        return True

    def do_GET(self):
        self.announce()
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query)
        if self.dropped(url.path):
            return
        try:
            if url.path in ("/", "/logon"):
                alert = query.get("alert", [None])[0]
                script = f"alert({json.dumps(alert)});" if alert is not None else ""
                self.send_page(200, "Web SMS logon", LOGON_BODY.format(alert=script))
            elif url.path == "/send":
                account = self.session()
                if account is None:
                    self.redirect("/logon")
                else:
                    field = MESSAGE_FIELDS[self.server.shared["message_field"]]
                    self.send_page(200, "Send a text",
                                   SEND_BODY.format(user=html.escape(account["user"]), message_field=field))
            elif url.path == "/hang":
                self.send_response(200)
                self.send_header("Content-Type", "text/html; charset=utf-8")
                self.send_header("Content-Length", "100000")
                self.end_headers()
                self.wfile.write(b"<!DOCTYPE html><html><body><p>Loading")
                self.wfile.flush()
                stopping.wait(HANG_LIMIT_SECONDS)
                self.close_connection = True
            elif url.path == "/to-http":
                self.redirect(f"http://127.0.0.1:{self.server.http_port}/logon")
            else:
                self.send_page(404, "Not here", "<p>No such page.</p>")
        except (BrokenPipeError, ConnectionResetError, ssl.SSLError):
            self.close_connection = True

    def do_POST(self):
        self.announce()
        url = urllib.parse.urlsplit(self.path)
        try:
            fields = self.form()
        except UnicodeDecodeError:
            self.send_page(400, "Bad form", "<p>The form was not UTF-8.</p>")
            return
        if self.dropped(url.path):
            return
        if url.path == "/logon":
            # A slow sign-in; the simulator's stop ends the wait.
            if stopping.wait(self.server.shared["signin_delay"]):
                self.close_connection = True
                return
            token = secrets.token_hex(16)
            self.server.sessions[token] = {"user": fields.get("user", ""),
                                           "password": fields.get("password", "")}
            self.redirect("/send", extra=[("Set-Cookie", f"session={token}; Path=/; HttpOnly")])
        elif url.path == "/send":
            account = self.session()
            if account is None:
                self.send_page(403, "Not logged on", "<p>Please log on first.</p>")
                return
            record = {"user": account["user"], "password": account["password"],
                      "destination": fields.get("number", ""), "message": fields.get("message", "")}
            self.server.record(record)
            self.send_page(200, "Message sent",
                           f"<p>Your message to {html.escape(record['destination'])} has been sent.</p>")
        else:
            self.send_page(404, "Not here", "<p>No such page.</p>")


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, shared):
        super().__init__(address, handler)
        self.shared = shared

    @property
    def sessions(self):
        return self.shared["sessions"]

    @property
    def http_port(self):
        return self.shared["http_port"]

    def take_drop(self, method, path):
        with drop_lock:
            wanted = self.shared["drop_once"]
            if wanted is None or wanted not in (path, f"{method} {path}"):
                return False
            self.shared["drop_once"] = None
            return True

    def record(self, record):
        path = self.shared["log"]
        if not path:
            return
        with log_lock, open(path, "a", encoding="utf-8") as log:
            log.write(json.dumps(record, ensure_ascii=False) + "\n")

    def handle_error(self, request, client_address):
        # Refused certificates and dropped connections are part of the tests.
        pass


class TlsServer(local_tls.HandshakePerRequest, Server):
    def __init__(self, address, handler, shared, context):
        super().__init__(address, handler, shared)
        self.context = context


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--port", type=int, default=DEFAULT_PORT)
    parser.add_argument("--https", action="store_true")
    parser.add_argument("--workdir")
    parser.add_argument("--log")
    parser.add_argument("--write-script", metavar="DIR")
    parser.add_argument("--start-path", default="/logon")
    parser.add_argument("--stop-on-eof", action="store_true")
    parser.add_argument("--lifetime", type=float, default=3600)
    parser.add_argument("--signin-delay", type=float, default=0, metavar="SECONDS",
                        help="answer the logon form only after this long: a slow sign-in")
    parser.add_argument("--message-field", choices=sorted(MESSAGE_FIELDS), default="line",
                        help="the message field: one line in which Enter sends the form, or a multi-line area")
    parser.add_argument("--drop-once", metavar="REQUEST",
                        help='close the connection of the first request for REQUEST ("/send" or "POST /send") '
                             'without an answer')
    args = parser.parse_args()

    shared = {"sessions": {}, "log": args.log, "http_port": 0, "signin_delay": max(args.signin_delay, 0),
              "message_field": args.message_field, "drop_once": args.drop_once}
    plain = Server(("127.0.0.1", args.port), Handler, shared)
    shared["http_port"] = plain.server_address[1]
    servers = [plain]
    https_port = 0
    if args.https:
        workdir = args.workdir or tempfile.mkdtemp(prefix="sms_sim_")
        cert, key = local_tls.make_certificate(workdir, "sms_sim")
        context = local_tls.server_context(cert, key)
        secure = TlsServer(("127.0.0.1", 0), Handler, shared, context)
        https_port = secure.server_address[1]
        servers.append(secure)

    if args.write_script:
        address = f"http://127.0.0.1:{shared['http_port']}{args.start_path}"
        with open(os.path.join(args.write_script, SCRIPT_NAME), "w", encoding="utf-8", newline="") as out:
            out.write(provider_script(address, args.message_field))

    for server in servers:
        threading.Thread(target=server.serve_forever, daemon=True).start()
    say(f"READY {shared['http_port']} {https_port}")

    if args.stop_on_eof:
        threading.Thread(target=lambda: (sys.stdin.read(), stopping.set()), daemon=True).start()
    try:
        stopping.wait(args.lifetime)
    except KeyboardInterrupt:
        pass
    stopping.set()
    for server in servers:
        server.shutdown()
    return 0


if __name__ == "__main__":
    sys.exit(main())
