#!/usr/bin/python3
"""Reads a received mail the way a standard mail reader does and prints what it
shows, as JSON: the decoded From, To, Cc and Subject, and the text of the body.

    read_received.py FILE

Python's email package (email.policy.default) decodes the headers, raw 8-bit
UTF-8 values and encoded-words in any charset included, and the body by its
declared charset. Where the body declares US-ASCII or nothing but holds 8-bit
bytes, it is read as UTF-8 when it is valid UTF-8: the reader would otherwise
show replacement marks, and the mailbox program recognises such text.
"""
import email
import email.policy
import json
import sys


def body_text(msg):
    part = msg.get_body(preferencelist=("plain", "html")) or msg
    payload = part.get_payload(decode=True) or b""
    charset = (part.get_content_charset() or "us-ascii").lower()
    if charset in ("us-ascii", "ascii") and any(b >= 0x80 for b in payload):
        try:
            return payload.decode("utf-8")
        except UnicodeDecodeError:
            pass
    return part.get_content()


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    shown = {name: str(msg[name]) for name in ("From", "To", "Cc", "Subject") if msg[name] is not None}
    shown["body"] = body_text(msg)
    print(json.dumps(shown, ensure_ascii=False))


if __name__ == "__main__":
    main()
