// Mails in the charsets that other programs send, 8-bit or plain, for the
// tests of received text: each is read back against a standard mail reader.
// Maildir files with LF line ends.
#pragma once

#include <QByteArray>
#include <QList>

// UTF-8 sent 8-bit, raw 8-bit UTF-8 in Subject and From
inline const QByteArray CharsetUtf8EightBit =
    "From: Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xec\x95\x88\xeb\x85\x95 <z@example.pl>\n"
    "To: taro@example.jp\n"
    "Subject: \xe7\xb5\xb5\xe6\x96\x87\xe5\xad\x97\xf0\x9f\x8e\x85\n"
    "Message-ID: <charsetutf8eightbit@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xec\x95\x88\xeb\x85\x95 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\x98\x80 Caf\xc3\xa9 \xc2\xa1\n";

// ISO-8859-1, encoded-words in ISO-8859-1
inline const QByteArray CharsetLatin1 =
    "From: =?ISO-8859-1?Q?Andr=E9?= Pirard <andre@example.be>\n"
    "To: taro@example.jp\n"
    "Subject: =?iso-8859-1?Q?Caf=E9_cr=E8me?=\n"
    "Message-ID: <charsetlatin1@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=iso-8859-1\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Caf\xe9 \xe0 la cr\xe8me, \xa1Ol\xe9! \xbfQu\xe9 tal? \xd8re\n";

// ISO-8859-2, a To name in ISO-8859-2
inline const QByteArray CharsetLatin2 =
    "From: sender@example.org\n"
    "To: =?ISO-8859-2?Q?Miros=B3aw?= <m@example.pl>\n"
    "Subject: =?iso-8859-2?B?WmG/87Pm?=\n"
    "Message-ID: <charsetlatin2@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=iso-8859-2\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Za\xbf\xf3\xb3\xe6 g\xea\xb6l\xb1 ja\xbc\xf1\n";

// ISO-8859-5
inline const QByteArray CharsetCyrillic =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?iso-8859-5?B?v+DY0tXiIKI=?=\n"
    "Message-ID: <charsetcyrillic@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=iso-8859-5\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xbf\xe0\xd8\xd2\xd5\xe2, \xdc\xd8\xe0! \xa2 \xa5\n";

// ISO-8859-7 without a transfer encoding
inline const QByteArray CharsetGreek =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?iso-8859-7?Q?=CA=E1=EB=E7=EC=DD=F1=E1?=\n"
    "Message-ID: <charsetgreek@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=iso-8859-7\n"
    "\n"
    "\xca\xe1\xeb\xe7\xec\xdd\xf1\xe1 \xea\xfc\xf3\xec\xe5 \xdc\n";

// ISO-8859-15
inline const QByteArray CharsetLatin9 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: euro\n"
    "Message-ID: <charsetlatin9@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=iso-8859-15\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Prix : 50 \xa4 \xbduvre \xbe\n";

// windows-1252, a Cc name in windows-1252
inline const QByteArray CharsetWindows1252 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Cc: =?windows-1252?Q?J=FCrgen_H=DCNSCHEL?= <j@example.de>\n"
    "Subject: =?windows-1252?Q?=93Quotes=94_=96_=80?=\n"
    "Message-ID: <charsetwindows1252@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=windows-1252\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\x93Quotes\x94 \x96 dash \x85 \x80 \x99\n";

// windows-1251
inline const QByteArray CharsetWindows1251 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?windows-1251?B?x+Tw4OLx8uLz6fLlIKGi?=\n"
    "Message-ID: <charsetwindows1251@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=windows-1251\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc7\xe4\xf0\xe0\xe2\xf1\xf2\xe2\xf3\xe9\xf2\xe5, \xa1\xa2\n";

// windows-1250
inline const QByteArray CharsetWindows1250 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?windows-1250?Q?P=F8=EDli=9A_=9Elu=9Dou=E8k=FD?=\n"
    "Message-ID: <charsetwindows1250@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=windows-1250\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "P\xf8\xedli\x9a \x9elu\x9dou\xe8k\xfd k\xf9\xf2 \xfap\xecl \xef\xe1" "belsk\xe9 \xf3" "dy\n";

// KOI8-R
inline const QByteArray CharsetKoi8r =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?koi8-r?B?89/F29ggxd2j?=\n"
    "Message-ID: <charsetkoi8r@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=koi8-r\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xf3\xdf\xc5\xdb\xd8 \xd6\xc5 \xc5\xdd\xa3 \xdc\xd4\xc9\xc8 \xcd\xd1\xc7\xcb\xc9\xc8 \xc6\xd2\xc1\xce\xc3\xd5\xda\xd3\xcb\xc9\xc8 \xc2\xd5\xcc\xcf\xcb\n";

// EUC-KR
inline const QByteArray CharsetEucKr =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?euc-kr?B?vsiz58fPvLy/5A==?=\n"
    "Message-ID: <charseteuckr@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=euc-kr\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xbe\xc8\xb3\xe7\xc7\xcf\xbc\xbc\xbf\xe4, \xbc\xbc\xb0\xe8\n";

// GB2312
inline const QByteArray CharsetGb2312 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?gb2312?B?xOO6w87Sw8c=?=\n"
    "Message-ID: <charsetgb2312@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=gb2312\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc4\xe3\xba\xc3\xa3\xac\xca\xc0\xbd\xe7\xa1\xa3\xce\xd2\xc3\xc7\n";

// GB18030, a character beyond the BMP
inline const QByteArray CharsetGb18030 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?gb18030?B?u7bTrZQ5/DY=?=\n"
    "Message-ID: <charsetgb18030@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=gb18030\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xbb\xb6\xd3\xad \x94" "9\xfc" "6 \xb9\xe2\xc1\xd9\n";

// Big5
inline const QByteArray CharsetBig5 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: =?big5?B?qXCmbg==?=\n"
    "Message-ID: <charsetbig5@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=big5\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc1" "c\xc5\xe9\xa4\xa4\xa4\xe5\xa1G\xa9p\xa6n\n";

// UTF-8 without a transfer encoding, an encoded-word From in UTF-8
inline const QByteArray CharsetUtf8NoEncoding =
    "From: =?utf-8?Q?J=C3=BCrgen_H=C3=9CNSCHEL?= <j@example.de>\n"
    "To: taro@example.jp\n"
    "Subject: plain\n"
    "Message-ID: <charsetutf8noencoding@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "\n"
    "\xc3\x9cn\xc3\xaf" "c\xc3\xb6" "d\xc3\xa9 \xe2\x9c\x93 \xf0\x9f\x98\x80\n";

// declared US-ASCII, the bytes are UTF-8
inline const QByteArray CharsetAsciiButUtf8 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: mislabelled\n"
    "Message-ID: <charsetasciibututf8@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "Content-Transfer-Encoding: 7bit\n"
    "\n"
    "Gr\xc3\xbc\xc3\x9f" "e \xf0\x9f\x98\x80 \xec\x95\x88\xeb\x85\x95\n";

// text/plain without a charset, 8-bit UTF-8
inline const QByteArray CharsetUndeclaredUtf8 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: undeclared\n"
    "Message-ID: <charsetundeclaredutf8@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xce\x95\xce\xbb\xce\xbb\xce\xb7\xce\xbd\xce\xb9\xce\xba\xce\xac \xe2\x9c\x93 \xc7\x84\n";

// declared Shift_JIS, half-width katakana that happen to be valid UTF-8
inline const QByteArray CharsetShiftJisThatLooksUtf8 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: sjis\n"
    "Message-ID: <charsetshiftjisthatlooksutf8@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=shift_jis\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xc3\xbd\xc3\xa8\xdd\xb8\n";

// multipart/alternative whose plain part declares US-ASCII and holds UTF-8
inline const QByteArray CharsetAlternativeAsciiButUtf8 =
    "From: sender@example.org\n"
    "To: taro@example.jp\n"
    "Subject: alternative\n"
    "Message-ID: <charsetalternativeasciibututf8@example.org>\n"
    "MIME-Version: 1.0\n"
    "Content-Type: multipart/alternative; boundary=\"alt\"\n"
    "\n"
    "--alt\n"
    "Content-Type: text/plain; charset=us-ascii\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Gr\xc3\xbc\xc3\x9f" "e aus Krak\xc3\xb3w \xf0\x9f\x98\x80\n"
    "--alt\n"
    "Content-Type: text/html; charset=us-ascii\n"
    "\n"
    "<p>html</p>\n"
    "--alt--\n";

// Mails to reply to: 안녕 😀 Zażółć in the subject, Zażółć 안녕 as the sender's name
// and 안녕 Привет Zażółć 😀 Café ¡ in the body; raw 8-bit UTF-8, then in encoded-words.
inline const QByteArray CharsetReplyEightBit =
    "From: Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xec\x95\x88\xeb\x85\x95 <z@example.pl>\n"
    "To: taro@example.jp\n"
    "Subject: \xec\x95\x88\xeb\x85\x95 \xf0\x9f\x98\x80 Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87\n"
    "Message-ID: <reply8bit@example.pl>\n"
    "Date: Mon, 21 Dec 2026 09:00:00 +0100\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xec\x95\x88\xeb\x85\x95 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\x98\x80 Caf\xc3\xa9 \xc2\xa1\n";
// The twin of CharsetReplyEightBit: same sender, subject, date and body, but here the From name
// and the Subject are pure ASCII encoded-words, while the body stays raw 8-bit UTF-8. If replies
// to the two differ in name or subject, the cause lies in how the headers were read. Change both
// mails together, or that comparison no longer holds. The Message-IDs differ on purpose of use: a
// reply that refers to its original shows which of the two it answers.
inline const QByteArray CharsetReplyWords =
    "From: =?UTF-8?B?WmHFvMOzxYLEhyDslYjrhZU=?= <z@example.pl>\n"
    "To: taro@example.jp\n"
    "Subject: =?UTF-8?B?7JWI64WVIPCfmIAgWmHFvMOzxYLEhw==?=\n"
    "Message-ID: <replywords@example.pl>\n"
    "Date: Mon, 21 Dec 2026 09:00:00 +0100\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "\xec\x95\x88\xeb\x85\x95 \xd0\x9f\xd1\x80\xd0\xb8\xd0\xb2\xd0\xb5\xd1\x82 Za\xc5\xbc\xc3\xb3\xc5\x82\xc4\x87 \xf0\x9f\x98\x80 Caf\xc3\xa9 \xc2\xa1\n";

// Points to the mails above in the order of their definitions, without copying them. The two reply
// mails are not in it, and a new mail is reached through this list only once it is entered here.
// Two rules for new mails: a \x escape takes in every hex digit that follows, so the literal must
// be closed and reopened before such a letter, as in "\x9f" "e"; and a QByteArray made from a
// literal ends at the first zero byte, so none may occur inside.
inline const QList<const QByteArray *> CharsetMails = {
    &CharsetUtf8EightBit,
    &CharsetLatin1,
    &CharsetLatin2,
    &CharsetCyrillic,
    &CharsetGreek,
    &CharsetLatin9,
    &CharsetWindows1252,
    &CharsetWindows1251,
    &CharsetWindows1250,
    &CharsetKoi8r,
    &CharsetEucKr,
    &CharsetGb2312,
    &CharsetGb18030,
    &CharsetBig5,
    &CharsetUtf8NoEncoding,
    &CharsetAsciiButUtf8,
    &CharsetUndeclaredUtf8,
    &CharsetShiftJisThatLooksUtf8,
    &CharsetAlternativeAsciiButUtf8};
