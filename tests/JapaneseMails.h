// Japanese mails for the Maildir of the integration tests.
#pragma once

#include <QByteArray>
#include <QString>

// Maildir files, with the LF line ends a Maildir keeps; Dovecot sends CR LF.
// 山田 (ISO-2022-JP B), 花子 (UTF-8 Q), こんにちは (ISO-2022-JP B subject and body).
inline const QByteArray MailA = "From: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?= <yamada@example.jp>\n"
                         "To: taro@example.jp\n"
                         "Cc: =?UTF-8?Q?=E8=8A=B1=E5=AD=90?= <hanako@example.jp>\n"
                         "Reply-To: list@example.jp\n"
                         "Subject: =?ISO-2022-JP?B?GyRCJDMkcyRLJEEkTxsoQg==?=\n"
                         "Message-ID: <a1@example.jp>\n"
                         "Date: Sun, 20 Dec 2026 10:00:00 +0900\n"
                         "MIME-Version: 1.0\n"
                         "Content-Type: text/plain; charset=ISO-2022-JP\n"
                         "\n"
                         "\x1b$B$3$s$K$A$O\x1b(B\n"
                         ".starts with a dot\n";
inline const QString ShownA = u"From: 山田 <yamada@example.jp>\r\nTo: taro@example.jp\r\nCc: 花子 <hanako@example.jp>\r\n"
                       u"Reply-To: list@example.jp\r\nSubject: こんにちは\r\nMessage-ID: <a1@example.jp>\r\n"
                       u"Date: Sun, 20 Dec 2026 10:00:00 +0900\r\nMIME-Version: 1.0\r\n"
                       u"Content-Type: text/plain; charset=ISO-2022-JP\r\n\r\nこんにちは\r\n.starts with a dot\r\n.\r\n"_qs;
