"""HTTPS for the local test servers: a self-signed certificate for 127.0.0.1, made with openssl, and a
server mix-in that does the TLS handshake in each request's own thread."""

import os
import ssl
import subprocess


def make_certificate(folder, name):
    """Writes NAME_cert.pem and NAME_key.pem into FOLDER; returns their paths."""
    cert = os.path.join(folder, f"{name}_cert.pem")
    key = os.path.join(folder, f"{name}_key.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-sha256", "-days", "2",
                    "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                    "-keyout", key, "-out", cert],
                   check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def server_context(cert, key):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    return context


class HandshakePerRequest:
    """Mix in before a threading server class; the server needs a `context` attribute."""

    def finish_request(self, request, client_address):
        # The handshake runs in the request's own thread, so a client that refuses the certificate holds up
        # no one else.
        try:
            request = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            request.close()
            return
        super().finish_request(request, client_address)
