// Mails of the shapes that current mail programs send, for the MIME view tests.
// Maildir files with LF line ends; the readable text is in each comment.
#pragma once

#include <QByteArray>

// text/plain UTF-8 in base64: こんにちは、世界。 / 本文です。
inline const QByteArray MimeUtf8Base64 =
    "From: =?UTF-8?B?5bGx55Sw?= <yamada@example.jp>\n"
    "To: taro@example.jp\n"
    "Subject: =?UTF-8?B?44GT44KT44Gr44Gh44Gv?=\n"
    "Message-ID: <u1@example.jp>\n"
    "Date: Sun, 20 Dec 2026 10:00:00 +0900\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "44GT44KT44Gr44Gh44Gv44CB5LiW55WM44CCCuacrOaWh+OBp+OBmeOAggo=\n";

// quoted-printable UTF-8, a soft line break inside 本: 日本語のテキスト です
inline const QByteArray MimeUtf8QpSoftBreak =
    "From: sender@example.jp\n"
    "Subject: qp\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=\"utf-8\"\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "=E6=97=A5=E6=9C=\n"
    "=AC=E8=AA=9E=E3=81=AE=E3=83=86=E3=82=AD=E3=82=B9=E3=83=88 =E3=81=A7=E3=81=99\n";

// ISO-2022-JP 7bit: こんにちは
inline const QByteArray MimeIso2022Jp7bit =
    "From: sender@example.jp\n"
    "Subject: jis\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=ISO-2022-JP\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "\x1b$B$3$s$K$A$O\x1b(B\n";

// Shift_JIS in base64, NEC and IBM extensions: 見積もりの件です。 / ①②③と髙﨑。
inline const QByteArray MimeSjisBase64 =
    "From: sender@example.jp\n"
    "Subject: sjis\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=Shift_JIS\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "jKmQz4LgguiCzIyPgsWCt4FCCodAh0GHQoLG7uDtlYFCCg==\n";

// multipart/alternative: プレーンの本文 (UTF-8 base64) and an HTML part
inline const QByteArray MimeAlternative =
    "From: sender@example.jp\n"
    "Subject: alt\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"alt-1\"\n"
    "\n"
    "--alt-1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "44OX44Os44O844Oz44Gu5pys5paHCg==\n"
    "--alt-1\n"
    "Content-Type: text/html; charset=UTF-8\n"
    "\n"
    "<html><body><p>HTMLの本文</p></body></html>\n"
    "--alt-1--\n";

// HTML only (a newsletter): ニュース&お知らせ / 二行目 < 三
inline const QByteArray MimeHtmlOnly =
    "From: news@example.jp\n"
    "Subject: news\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/html; charset=UTF-8\n"
    "Content-Transfer-Encoding: quoted-printable\n"
    "\n"
    "<html><head><style>p { color: red; }</style><title>t</title></head>\n"
    "<body><p>=E3=83=8B=E3=83=A5=E3=83=BC=E3=82=B9&amp;=E3=81=8A=E7=9F=A5=E3=82=89=E3=81=9B</p>\n"
    "<div>=E4=BA=8C=E8=A1=8C=E7=9B=AE<br>&lt; =E4=B8=89&#x21;</div><script>alert(1)</script></body></html>\n";

// multipart/mixed: 添付を二つ送ります。 (ISO-2022-JP), 見積書.txt (RFC 2047) and 請求書.pdf (RFC 2231)
inline const QByteArray MimeMixedTwoAttachments =
    "From: sender@example.jp\n"
    "Subject: mixed\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"mix-1\"\n"
    "\n"
    "This is a multi-part message in MIME format.\n"
    "--mix-1\n"
    "Content-Type: text/plain; charset=ISO-2022-JP\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "\x1b$BE:IU$rFs$DAw$j$^$9!#\x1b(B\n"
    "--mix-1\n"
    "Content-Type: text/plain; charset=UTF-8; name=\"=?UTF-8?B?6KaL56mN5pu4LnR4dA==?=\"\n"
    "Content-Disposition: attachment; filename=\"=?UTF-8?B?6KaL56mN5pu4LnR4dA==?=\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "6KaL56mN5pu444Gu5Lit6LqrCg==\n"
    "--mix-1\n"
    "Content-Type: application/pdf\n"
    "Content-Disposition: attachment; filename*=UTF-8''%E8%AB%8B%E6%B1%82%E6%9B%B8.pdf\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8gISIjJCUmJygpKissLS4vMDEyMzQ1Njc4\n"
    "OTo7PD0+P0BBQkNERUZHSElKS0xNTk9QUVJTVFVWV1hZWltcXV5fYGFiY2RlZmdoaWprbG1ub3Bx\n"
    "cnN0dXZ3eHl6e3x9fn+AgYKDhIWGh4iJiouMjY6PkJGSk5SVlpeYmZqbnJ2en6ChoqOkpaanqKmq\n"
    "q6ytrq+wsbKztLW2t7i5uru8vb6/wMHCw8TFxsfIycrLzM3Oz9DR0tPU1dbX2Nna29zd3t/g4eLj\n"
    "5OXm5+jp6uvs7e7v8PHy8/T19vf4+fr7/P3+/w==\n"
    "--mix-1--\n";

// multipart/mixed holding multipart/alternative (入れ子の本文) and a picture
inline const QByteArray MimeNested =
    "From: sender@example.jp\n"
    "Subject: nested\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"outer\"\n"
    "\n"
    "--outer\n"
    "Content-Type: multipart/alternative; boundary=\"inner\"\n"
    "\n"
    "--inner\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "入れ子の本文\n"
    "--inner\n"
    "Content-Type: text/html; charset=UTF-8\n"
    "\n"
    "<p>入れ子のHTML</p>\n"
    "--inner--\n"
    "--outer\n"
    "Content-Type: image/png; name=\"pic.png\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "iVBORw0KGgoAAAAAAAAAAAAAAAAAAAAAAAAAAA==\n"
    "--outer--\n";

// multipart/mixed without its closing boundary: 最初の部分 / 途中で切れた部分
inline const QByteArray MimeMissingClose =
    "From: sender@example.jp\n"
    "Subject: cut\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"cut-1\"\n"
    "\n"
    "--cut-1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "最初の部分\n"
    "--cut-1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "途中で切れた部分\n";

// base64 broken after its first line: ok壊れる前の行
inline const QByteArray MimeBrokenBase64 =
    "From: sender@example.jp\n"
    "Subject: broken\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "b2vlo4rjgozjgovliY3jga7ooYwK\n"
    "*** not base64 ***\n"
    "57aa44GN44Gu6KGMCg==\n";

// Attachments whose names try to leave the folder or hold a control character (RFC 2231).
inline const QByteArray MimeHostileNames =
    "From: sender@example.jp\n"
    "Subject: names\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"h\"\n"
    "\n"
    "--h\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "names\n"
    "--h\n"
    "Content-Type: application/octet-stream\n"
    "Content-Disposition: attachment; filename*=UTF-8''..%2F..%2F.bashrc\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "ZWNobyBvd25lZAo=\n"
    "--h\n"
    "Content-Type: application/octet-stream\n"
    "Content-Disposition: attachment; filename*=UTF-8''a%01b%0D.txt\n"
    "\n"
    "plain\n"
    "--h--\n";

// Shift_JIS in 8 bits, one text part, nothing but half-width katakana whose
// bytes also form UTF-8 (C2 B1 is "±", C3 BD is "ý"): ﾂｱﾃｽ
inline const QByteArray MimeSjisKana8bit =
    "From: sender@example.jp\n"
    "Subject: kana\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=Shift_JIS\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc2\xb1\xc3\xbd\n";

// The same katakana in a part declared x-sjis, after a UTF-8 part: 日本 / ﾂｱﾃｽ
inline const QByteArray MimeSjisKanaPart =
    "From: sender@example.jp\n"
    "Subject: kana part\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"sj-1\"\n"
    "\n"
    "--sj-1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xe6\x97\xa5\xe6\x9c\xac\n"
    "--sj-1\n"
    "Content-Type: text/plain; charset=x-sjis\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc2\xb1\xc3\xbd\n"
    "--sj-1--\n";

// A mail forwarded as an attachment under a declared name (RFC 2047), itself with
// a text in base64 and an attachment: 転送します。 / 来週の会議は火曜日です。...
inline const QByteArray MimeForwardAttached =
    "From: sender@example.jp\n"
    "Subject: fwd\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"fw-1\"\n"
    "\n"
    "--fw-1\n"
    "Content-Type: text/plain; charset=ISO-2022-JP\n"
    "\n"
    "\x1b$BE>Aw$7$^$9!#\x1b(B\n"
    "--fw-1\n"
    "Content-Type: message/rfc822\n"
    "Content-Disposition: attachment; filename=\"=?UTF-8?B?6Lui6YCB44Oh44O844OrLmVtbA==?=\"\n"
    "\n"
    "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQiAbJEIyVjtSGyhC?= <hanako@example.jp>\n"
    "To: team@example.jp\n"
    "Cc: boss@example.jp\n"
    "Date: Mon, 21 Dec 2026 09:30:00 +0900\n"
    "Subject: =?UTF-8?B?5Lya6K2w44Gu5Lu2?=\n"
    "Message-ID: <inner-1@example.jp>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"in-1\"\n"
    "\n"
    "--in-1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "5p2l6YCx44Gu5Lya6K2w44Gv54Gr5puc5pel44Gn44GZ44CCCuizh+aWmeOCkua3u+S7mOOBl+OBvuOBmeOAggo=\n"
    "--in-1\n"
    "Content-Type: text/plain; charset=UTF-8; name=\"=?UTF-8?B?6K2w5LqL6YyyLnR4dA==?=\"\n"
    "Content-Disposition: attachment; filename=\"=?UTF-8?B?6K2w5LqL6YyyLnR4dA==?=\"\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "5LiA44CB6ZaL5aeLCuS6jOOAgee1guS6hgo=\n"
    "--in-1--\n"
    "--fw-1--\n";

// A mail forwarded inline without a name (Shift_JIS encoded-word Subject), its
// text in ISO-2022-JP, then a line of the outer mail: 見積の件 / 了解しました。
inline const QByteArray MimeForwardInline =
    "From: sender@example.jp\n"
    "Subject: inline fwd\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"fw-2\"\n"
    "\n"
    "--fw-2\n"
    "Content-Type: message/rfc822\n"
    "Content-Disposition: inline\n"
    "\n"
    "From: kaito@example.jp\n"
    "To: sender@example.jp\n"
    "Date: Tue, 22 Dec 2026 18:00:00 +0900\n"
    "Subject: =?Shift_JIS?B?jKmQz4LMjI8=?=\n"
    "Content-Type: text/plain; charset=ISO-2022-JP\n"
    "\n"
    "\x1b$BN;2r$7$^$7$?!#\x1b(B\n"
    "--fw-2\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "以上です\n"
    "--fw-2--\n";

// A mail that is a forwarded mail as a whole: Привет (KOI8-R in base64)
inline const QByteArray MimeForwardWhole =
    "From: sender@example.jp\n"
    "Subject: whole\n"
    "MIME-Version: 1.0\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: ivan@example.ru\n"
    "To: sender@example.jp\n"
    "Subject: =?KOI8-R?B?8NLJ18XU?=\n"
    "Content-Type: text/plain; charset=KOI8-R\n"
    "Content-Transfer-Encoding: base64\n"
    "\n"
    "8NLJ18XUCg==\n";

// A bounce: the report text, the delivery status and the returned mail.
inline const QByteArray MimeBounce =
    "From: MAILER-DAEMON@mx.example.jp\n"
    "To: sender@example.jp\n"
    "Subject: Undelivered Mail Returned to Sender\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/report; report-type=delivery-status; boundary=\"rp-1\"\n"
    "\n"
    "--rp-1\n"
    "Content-Type: text/plain; charset=US-ASCII\n"
    "\n"
    "Your message could not be delivered to nobody@example.jp.\n"
    "--rp-1\n"
    "Content-Type: message/delivery-status\n"
    "\n"
    "Reporting-MTA: dns; mx.example.jp\n"
    "\n"
    "Final-Recipient: rfc822; nobody@example.jp\n"
    "Action: failed\n"
    "Status: 5.1.1\n"
    "--rp-1\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: sender@example.jp\n"
    "To: nobody@example.jp\n"
    "Date: Wed, 23 Dec 2026 08:00:00 +0900\n"
    "Subject: =?UTF-8?B?6L+U6YCB44GV44KM44Gf44Oh44O844Or?=\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "届かなかった本文\n"
    "--rp-1--\n";

// A forward of a forward of a mail, each level with a line of its own:
// 一段目 / 二段目 / 三段目
inline const QByteArray MimeForwardNested =
    "From: one@example.jp\n"
    "Subject: level 1\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"n1\"\n"
    "\n"
    "--n1\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "一段目\n"
    "--n1\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: two@example.jp\n"
    "Subject: level 2\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"n2\"\n"
    "\n"
    "--n2\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "二段目\n"
    "--n2\n"
    "Content-Type: message/rfc822\n"
    "\n"
    "From: three@example.jp\n"
    "Subject: level 3\n"
    "Content-Type: text/plain; charset=UTF-8\n"
    "\n"
    "三段目\n"
    "--n2--\n"
    "--n1--\n";

// A multipart whose boundary parameter is missing: 本文の一行目 / 二行目
inline const QByteArray MimeNoBoundary =
    "From: sender@example.jp\n"
    "Subject: no boundary\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed\n"
    "\n"
    "本文の一行目\n"
    "二行目\n";

// text/enriched and a text/csv part: formatting dropped, "<<" is "<"
inline const QByteArray MimeEnrichedAndCsv =
    "From: sender@example.jp\n"
    "Subject: enriched\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/mixed; boundary=\"en-1\"\n"
    "\n"
    "--en-1\n"
    "Content-Type: text/enriched; charset=UTF-8\n"
    "\n"
    "<bold>太字</bold>と<<山括弧>\n"
    "<color><param>red</param>赤</color>\n"
    "\n"
    "次の段落\n"
    "--en-1\n"
    "Content-Type: text/csv; charset=UTF-8\n"
    "\n"
    "品名,数\n"
    "りんご,3\n"
    "--en-1--\n";

// A mail with one attachment of `size` bytes, base64 in lines of 76, and the bytes themselves.
inline QByteArray MimeWithBigAttachment(qsizetype size, QByteArray *bytes)
{
    // The caller's array must exist; whatever it held is replaced, since the loop below writes all
    // of its bytes. It is filled before the mail is built, so the caller ends up with exactly the
    // bytes that the attachment has to decode to. A size of 0 leaves it empty and gives an
    // attachment without content.
    bytes->resize(size);
    // A fixed pattern instead of random data, so every run gets the same mail. The conversion to
    // char keeps the low eight bits: i = 1 gives 7919 >> 3 = 989, stored as 221, and i = 2 gives
    // 1979, stored as 187. The pattern repeats after 2048 bytes, and within that stretch each byte
    // value comes up eight times, NUL, CR and LF included, which is why the part needs base64.
    for (qsizetype i = 0; i < size; ++i)
        (*bytes)[i] = char((i * 7919) >> 3);
    // The text part names no transfer encoding, so its Japanese line goes in as raw UTF-8 bytes.
    // The second part has no Content-Disposition; its name parameter and its type are all that
    // mark it as an attachment. The empty line at the end closes the part's header, so the encoded
    // data must follow directly.
    QByteArray mail = "From: sender@example.jp\nSubject: big\nMIME-Version: 1.0\n"
                      "Content-Type: multipart/mixed; boundary=\"big\"\n\n--big\n"
                      "Content-Type: text/plain; charset=UTF-8\n\n大きな添付\n--big\n"
                      "Content-Type: application/octet-stream; name=\"big.bin\"\n"
                      "Content-Transfer-Encoding: base64\n\n";
    // Four characters for every three bytes begun, padded at the end and without line breaks: 100
    // bytes become 136 characters. The wrapping is left to the loop below.
    const QByteArray encoded = bytes->toBase64();
    // Saves growing the string again and again for a large attachment. Multiplying before dividing
    // matters, because 78 / 76 alone would be 1 in whole numbers. For 1,000,000 bytes the encoded
    // text has 1,333,336 characters and needs 17,544 line ends; the formula allows 35,087 for
    // them, and the 100 on top covers the closing boundary and the rounding of small sizes.
    mail.reserve(mail.size() + encoded.size() * 78 / 76 + 100);
    // mid() returns what is left when fewer than 76 characters remain, so 136 characters give one
    // line of 76 and one of 60. The last line gets its LF too, which the closing boundary needs to
    // stand at the start of a line. 76 is the longest encoded line MIME allows, and as a multiple
    // of four it lets each full line decode to 57 whole bytes.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        mail += encoded.mid(i, 76) + '\n';
    // The two dashes at the end mark the last boundary. Base64 text holds no dash, so no encoded
    // line can be taken for it.
    return mail + "--big--\n";
}
