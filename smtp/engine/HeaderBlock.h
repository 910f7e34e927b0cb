// The header block of a sent mail: From, To, Cc, Subject, the lines of
// NiniHead.Txt, Message-ID, the MIME lines, X-Mailer and Date. Display names
// and the subject always travel as ISO-2022-JP encoded-words; addresses and the
// optional lines are written as they are, except that text outside ASCII in
// them becomes encoded-words too and blank lines of NiniHead.Txt are skipped.
// Lines end in CR LF except the last.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// Where the block gets its time and its randomness; tests fix them.
struct HeaderClock {
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
    std::function<uint32_t()> tick;       // the millisecond tick counter
    std::function<double()> random;       // uniform draws in [0, 1)
    static HeaderClock &Instance();
};

struct HeaderFields {
    QString head;           // text already in the header box; the block follows it directly
    QString fromAddress, fromName;
    QString toAddress, toName;
    QString ccAddress, ccName;  // the Cc name untrimmed
    QString subject;        // already cleaned
    QStringList niniLines;  // the lines of NiniHead.Txt as read; empty when there is none
    QString messageIdTail;
    int revision = 0;
    QString osText;
    bool utf8 = false;      // names and subject as UTF-8 encoded-words, a UTF-8 base64 body
    bool bodyBase64 = false;  // the ISO-2022-JP body in base64: a line of it would pass 998 octets
};

QString BuildHeaderBlock(const HeaderFields &fields, HeaderClock &clock = HeaderClock::Instance());

// "Date: Wed, 03 Mar 1999 05:11:46 +0900", with the machine's own offset from UTC.
QString DateLine(const QDateTime &local);

// The text with each run of blank-separated words outside ASCII replaced by one
// encoded-word (a pair of double quotes around the run taken off); ASCII words
// and the blanks between them stay as they are.
QString EncodeNonAsciiWords(const QString &text, bool utf8 = false);

// The Subject line: one encoded-word, or, when that line would pass 998
// octets, several words on continuation lines, each of whole characters.
QString SubjectLine(const QString &subject, bool utf8 = false);
