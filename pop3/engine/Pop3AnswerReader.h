// POP3 answers (RFC 1939, 3) gathered from the bytes of the connection.
//
// Feed takes bytes in pieces of any size and returns what has become whole, in
// order, always at line ends (so no escape sequence or double-byte character
// is cut):
// - Answer: one line of a single-line answer (a status line, or anything the
//   server sends outside a multi-line answer);
// - Status: the positive status line that opens a multi-line answer; the reader
//   looks for one only after ExpectMultiLine(true) (the answers to LIST, TOP
//   and RETR), and only in the next answer;
// - Data: the whole lines of the multi-line answer that came with this piece,
//   byte-stuffing undone (a line that begins with "." arrives with one more);
//   a mail line that has grown past StreamLineFrom is handed on as it comes,
//   in pieces that end inside it, so a huge line is never held whole here;
// - End: the line holding a single "." that ends the multi-line answer.
// The reader refuses, and from then on takes nothing more, a line outside a
// multi-line answer longer than MaxStatusLine (RFC 1939 allows 512 octets), a
// mail line longer than MaxMailLine, and a multi-line answer longer than
// MaxAnswer (or the smaller limits given for it: of bytes, of one line, and of
// lines, which only a listing has, one mail a line), as soon as it passes the
// limit. Pure: no socket, no window; every
// byte is looked at once and copied once into its piece.
#pragma once

#include "LineBuffer.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <algorithm>

class Pop3AnswerReader {
public:
    static constexpr qsizetype MaxStatusLine = 4096;
    static constexpr qsizetype MaxMailLine = qsizetype(64) << 20;
    static constexpr qsizetype MaxAnswer = qsizetype(128) << 20;
    // A listing: at most ten million mails, one short line each ("n size", RFC 1939, 7.2;
    // a line of more is no listing line but a flood).
    static constexpr qsizetype MaxListingMails = 10'000'000;
    static constexpr qsizetype MaxListingLine = 512;
    static constexpr qsizetype MaxListing = MaxListingMails * 32;
    // Unfinished mail lines longer than this go on in Data pieces that end inside them.
    static constexpr qsizetype StreamLineFrom = 64 * 1024;

    struct Piece {
        enum Kind { Answer, Status, Data, End } kind;
        QByteArray bytes;  // with line ends; empty for End
        bool operator==(const Piece &) const = default;
    };

    explicit Pop3AnswerReader(qsizetype maxStatusLine = MaxStatusLine, qsizetype maxMailLine = MaxMailLine,
                              qsizetype maxAnswer = MaxAnswer);

    // Whether a positive next answer opens a multi-line answer, and how long that may be
    // (at most the limits the reader was made with), in bytes, bytes of one line, and
    // mails (lines; -1 for no count).
    void ExpectMultiLine(bool multiLine, qsizetype maxAnswer = MaxAnswer, qsizetype maxLine = MaxMailLine,
                         qsizetype maxMails = -1)
    {
        expectMultiLine_ = multiLine ? 1 : 0;
        nextMaxAnswer_ = std::min(maxAnswer, maxAnswer_);
        nextMaxLine_ = std::min(maxLine, maxMailLine_);
        nextMaxMails_ = maxMails;
    }
    // One more positive answer, after those expected already, opens a multi-line
    // answer with the same limits: the answers to commands sent together (RFC 2449, 6.6).
    void ExpectAnotherMultiLine() { ++expectMultiLine_; }
    QList<Piece> Feed(QByteArrayView bytes);
    // A multi-line answer has begun and not yet ended.
    bool InAnswer() const { return inAnswer_; }
    bool Failed() const { return !failure_.isEmpty(); }
    // What was wrong, in words; empty while nothing was.
    QString Failure() const { return failure_; }
    // Bytes held back because their line is not whole yet.
    qsizetype Buffered() const { return lines_.Buffered(); }
    void Clear();

    // "+OK" followed by a blank or the line end, in any case.
    static bool IsPositiveStatus(QByteArrayView line);
    // "-ERR" followed by a blank or the line end, in any case: a refusal, with words or without.
    static bool IsNegativeStatus(QByteArrayView line);

private:
    void fail(const QString &why);
    // Counts answer bytes against the answer's limit; false (and failed) past it.
    bool count(qsizetype bytes);
    // Hands on the unfinished mail line taken in so far; false when that passed the answer's limit.
    bool takeRestOfLine(QByteArray &data);

    LineBuffer lines_;
    qsizetype maxStatusLine_;
    qsizetype maxMailLine_;
    qsizetype maxAnswer_;
    qsizetype nextMaxAnswer_;
    qsizetype nextMaxLine_;
    qsizetype nextMaxMails_ = -1;
    qsizetype answerMaxMails_ = -1;  // of the answer in progress
    qsizetype answerLines_ = 0;
    qsizetype answerMax_ = 0;  // of the answer in progress
    qsizetype answerSize_ = 0;
    qsizetype lineSoFar_ = 0;  // bytes of the mail line in progress already handed on
    int expectMultiLine_ = 0;  // answers still to come that open a multi-line answer when positive
    bool inAnswer_ = false;
    QString failure_;
};
