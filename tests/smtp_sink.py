#!/usr/bin/python3
"""A real SMTP server for the integration tests: aiosmtpd on a loopback port,
saving every accepted mail as it came over the wire.

    smtp_sink.py PORT FOLDER [--starttls CERT KEY | --implicit CERT KEY]
                             [--user NAME PASSWORD] [--mechanisms PLAIN,LOGIN,CRAM-MD5]

Each accepted message becomes FOLDER/N.eml (the data as received, line ends
CR LF) and FOLDER/N.json (the envelope: sender and recipients). A recipient
whose address begins with "refuse" is refused with 550. The server runs until
it is terminated.

--starttls requires STARTTLS before anything else; --implicit speaks TLS from
the first byte. --user requires AUTH (only over TLS with --starttls), and
every attempt is written to FOLDER/auth.log as "MECHANISM login ok|refused".
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import os
import signal
import ssl

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Sink:
    def __init__(self, folder, user=None, password=None):
        self.folder = folder
        self.count = 0
        self.user = user
        self.password = password

    def note_auth(self, mechanism, login, ok):
        with open(os.path.join(self.folder, "auth.log"), "a") as f:
            f.write("%s %s %s\n" % (mechanism, login, "ok" if ok else "refused"))

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == self.user and auth_data.password.decode() == self.password)
        login = auth_data.login.decode(errors="replace") if isinstance(auth_data, LoginPassword) else "?"
        self.note_auth(mechanism, login, ok)
        return AuthResult(success=ok, handled=False)

    async def auth_CRAM__MD5(self, server, args):
        challenge = ("<%d.%d@sink>" % (os.getpid(), self.count)).encode()
        response = await server.challenge_auth(challenge)
        if not isinstance(response, bytes) or b" " not in response:
            return AuthResult(success=False, handled=False)
        login, digest = response.rsplit(b" ", 1)
        expected = hmac.new(self.password.encode(), challenge, hashlib.md5).hexdigest().encode()
        ok = login.decode() == self.user and hmac.compare_digest(digest, expected)
        self.note_auth("CRAM-MD5", login.decode(errors="replace"), ok)
        return AuthResult(success=ok, handled=False, auth_data=login)

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.startswith("refuse"):
            return "550 5.1.1 No such user here"
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "helo": session.host_name,
                       "tls": server.transport.get_extra_info("ssl_object") is not None,
                       "authenticated": bool(session.authenticated)}, f)
        # Written last: a test that sees the .eml file finds the envelope beside it.
        with open(base + ".tmp", "wb") as f:
            f.write(envelope.original_content)
        os.rename(base + ".tmp", base + ".eml")
        return "250 Message accepted for delivery"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("port", type=int)
    parser.add_argument("folder")
    parser.add_argument("--starttls", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--implicit", nargs=2, metavar=("CERT", "KEY"))
    parser.add_argument("--user", nargs=2, metavar=("NAME", "PASSWORD"))
    parser.add_argument("--mechanisms", default="PLAIN,LOGIN")
    a = parser.parse_args()

    handler = Sink(a.folder, *(a.user or (None, None)))
    kwargs = {}
    files = a.starttls or a.implicit
    if files:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(*files)
        if a.starttls:
            kwargs.update(tls_context=context, require_starttls=True)
        else:
            # The whole connection is TLS: AUTH needs no STARTTLS.
            kwargs.update(ssl_context=context, auth_require_tls=False)
    if a.user:
        wanted = set(a.mechanisms.split(","))
        kwargs.update(authenticator=handler.authenticator, auth_required=True,
                      auth_exclude_mechanism=[m for m in ("PLAIN", "LOGIN", "CRAM-MD5") if m not in wanted])
    else:
        kwargs.update(auth_exclude_mechanism=["CRAM-MD5"])
    controller = Controller(handler, hostname="127.0.0.1", port=a.port, **kwargs)
    controller.start()
    print("ready", flush=True)
    signal.sigwait({signal.SIGTERM, signal.SIGINT})
    controller.stop()


if __name__ == "__main__":
    signal.pthread_sigmask(signal.SIG_BLOCK, {signal.SIGTERM, signal.SIGINT})
    main()
