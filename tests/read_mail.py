#!/usr/bin/python3
"""Reads a mail the way a standard mail reader does and prints what it shows,
as JSON: the decoded To, From, Cc and Subject and the decoded body.

    read_mail.py FILE

Headers are decoded by Python's email package. The ISO-2022-JP body, and the
encoded-words that the package leaves undecoded, are read with the Windows
superset that Japanese mail readers accept (NEC row 13 such as circled digits,
the NEC-selected IBM extensions such as 髙): Python's own codec knows only
JIS X 0208 and would refuse them.
"""
import email
import email.header
import email.policy
import json
import sys


def jis_to_sjis(lead, trail):
    row, cell = lead - 0x20, trail - 0x20
    if row % 2 == 0:
        cell += 94
    q = (row - 1) // 2
    lead = q + 0x81 if q <= 30 else q + 0xC1
    trail = cell + 0x3F if cell <= 63 else cell + 0x40
    return bytes([lead, trail])


def decode_iso2022jp(data):
    out, i, kanji = bytearray(), 0, False
    while i < len(data):
        if data[i:i + 3] in (b"\x1b$B", b"\x1b$@"):
            kanji, i = True, i + 3
        elif data[i:i + 3] in (b"\x1b(B", b"\x1b(J"):
            kanji, i = False, i + 3
        elif kanji and data[i] not in (0x0D, 0x0A):
            out += jis_to_sjis(data[i], data[i + 1])
            i += 2
        else:
            out.append(data[i])
            i += 1
    return out.decode("cp932")


def shown_header(msg, raw_headers, name):
    """The header as the email package shows it; encoded-words in ISO-2022-JP
    that it leaves undecoded (Windows superset) are read as the body is."""
    if msg[name] is None:
        return None
    value = str(msg[name])
    if "=?" not in value:
        return value
    parts = []
    for data, charset in email.header.decode_header(raw_headers[name]):
        if isinstance(data, str):
            parts.append(data)
        elif charset and charset.lower() == "iso-2022-jp":
            parts.append(decode_iso2022jp(data))
        else:
            parts.append(data.decode(charset or "ascii", "replace"))
    return "".join(parts)


def main():
    with open(sys.argv[1], "rb") as f:
        raw = f.read()
    msg = email.message_from_bytes(raw, policy=email.policy.default)
    payload = msg.get_payload(decode=True)
    charset = (msg.get_content_charset() or "us-ascii").lower()
    body = decode_iso2022jp(payload) if charset == "iso-2022-jp" else payload.decode(charset)
    raw_headers = email.message_from_bytes(raw, policy=email.policy.compat32)
    names = ("To", "From", "Cc", "Subject", "Message-ID", "In-Reply-To", "References", "X-Mailer2", "Organization")
    shown = {name: shown_header(msg, raw_headers, name) for name in names}
    shown["body"] = body
    shown["eight_bit"] = any(b >= 0x80 for b in raw)
    shown["bare_line_ends"] = raw.replace(b"\r\n", b"").count(b"\n") + raw.replace(b"\r\n", b"").count(b"\r")
    print(json.dumps(shown, ensure_ascii=False))


if __name__ == "__main__":
    main()
