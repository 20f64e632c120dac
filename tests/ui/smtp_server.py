#!/usr/bin/python3
"""A mail server on the loopback interface for the mail tests.

It accepts AUTH LOGIN/PLAIN without TLS for one user and password, refuses mail from anyone who
has not logged in, and stores every message it receives in a folder: the raw message as
<n>.eml and what the tests check as <n>.json (envelope, login, headers, parts).

usage: smtp_server.py PORT FOLDER USER PASSWORD [CERT KEY]
With CERT and KEY it offers STARTTLS and takes a login only after it; without them it has no
TLS at all (a client that insists on TLS must refuse it).
Prints "ready" once it listens and runs until its standard input is closed.
"""
import base64
import json
import logging
import os
import ssl
import sys
import warnings
from email import policy
from email.parser import BytesParser

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        ok = auth_data.login == self.user and auth_data.password == self.password
        # handled=False: the server itself answers 235 or 535.
        return AuthResult(success=ok, handled=False,
                          auth_data=auth_data.login.decode() if ok else None)


class Store:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.folder, str(self.count))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        msg = BytesParser(policy=policy.default).parsebytes(envelope.original_content or envelope.content)
        parts = []
        for part in msg.walk():
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            parts.append({
                "content_type": part.get_content_type(),
                "filename": part.get_filename(),
                "is_attachment": part.get_content_disposition() == "attachment",
                "text": payload.decode("utf-8", "replace") if part.get_content_maintype() == "text" else None,
                "data_base64": base64.b64encode(payload).decode(),
            })
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data,
            "subject": str(msg["subject"]),
            "from": str(msg["from"]),
            "to": str(msg["to"]),
            "content_type": msg.get_content_type(),
            "parts": parts,
        }
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(summary, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 OK"


def main():
    # Plain-text AUTH on loopback is the point of this server; keep its warnings quiet.
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    port, folder, user, password = int(sys.argv[1]), sys.argv[2], sys.argv[3], sys.argv[4]
    tls = {}
    if len(sys.argv) > 6:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(sys.argv[5], sys.argv[6])
        tls = {"tls_context": context, "require_starttls": True}
    controller = Controller(Store(folder), hostname="127.0.0.1", port=port,
                            authenticator=Authenticator(user, password),
                            auth_required=True, auth_require_tls=bool(tls), **tls)
    controller.start()
    print("ready", flush=True)
    try:
        sys.stdin.read()
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
