#!/usr/bin/python3
"""Reads a received mail the way a standard mail reader does and prints, as JSON,
the readable pieces of its body in the order the mail holds them:

    read_parts.py FILE

{"pieces": [...]}: each text part's text; for a forwarded mail (message/rfc822,
up to 8 levels deep) its From, To, Date and Subject lines, decoded, then its own
pieces, then its file name or Subject; the fields of a delivery report; the body
of a multipart that has no boundary; the file name of an attachment.
Python's email package (email.policy.default) does the reading; text/enriched
is reduced to plain text (commands dropped, "<<" read as "<", line ends as the
format means them).
"""
import email
import email.policy
import json
import re
import sys

MAX_DEPTH = 8


def enriched_to_text(text):
    text = re.sub(r"<param>.*?</param>", "", text, flags=re.S | re.I)
    text = re.sub(r"<<|</?[^<>]{1,60}>", lambda m: "<" if m.group(0) == "<<" else "", text)
    return re.sub(r"\n+", lambda m: " " if len(m.group(0)) == 1 else "\n" * (len(m.group(0)) - 1), text)


def text_of(payload):
    try:
        return payload.decode("utf-8")
    except UnicodeDecodeError:
        return payload.decode("latin-1")


def walk(part, depth, pieces):
    ctype = part.get_content_type()
    if part.get_content_maintype() == "multipart":
        if not part.is_multipart():  # no boundary: one text
            pieces.append(text_of(part.get_payload(decode=True) or b""))
            return
        for child in part.get_payload():
            walk(child, depth, pieces)
        return
    if ctype in ("message/rfc822", "message/global"):
        inner = part.get_payload(0)
        if depth < MAX_DEPTH:
            for name in ("From", "To", "Date", "Subject"):
                if inner[name] is not None:
                    pieces.append(f"{name}: {inner[name]}")
            walk(inner, depth + 1, pieces)
        name = part.get_filename() or (str(inner["Subject"]) if inner["Subject"] is not None else None)
        if name:
            pieces.append(name)
        return
    if ctype == "message/delivery-status":
        for block in part.get_payload():
            pieces.extend(f"{key}: {value}" for key, value in block.items())
        return
    if part.get_content_maintype() == "text" and not part.is_attachment():
        text = part.get_content().replace("\r\n", "\n")
        if ctype == "text/enriched":
            text = enriched_to_text(text)
        pieces.append(text)
        return
    if part.get_filename():
        pieces.append(part.get_filename())


def main():
    with open(sys.argv[1], "rb") as f:
        msg = email.message_from_bytes(f.read(), policy=email.policy.default)
    pieces = []
    walk(msg, 0, pieces)
    pieces = [p.replace("\r\n", "\n").strip("\n") for p in pieces]
    print(json.dumps({"pieces": [p for p in pieces if p]}, ensure_ascii=False))


if __name__ == "__main__":
    main()
