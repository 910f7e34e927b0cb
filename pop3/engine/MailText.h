// The mail text of one TOP or RETR answer, from the line after its status line
// to the line before its "." line: converted for the body box, and the lines of
// its header block, up to the first empty line, handed to the header list.
//
// What is shown never depends on how the server cut the answer. The decoding
// state (the code of the answer's 8-bit lines) lives from Begin to End, every
// run of an escape sequence ends with its line, and the lines of the header
// block are held back until the next line shows that they are not continued, so
// a folded header line is always decoded whole. End (after the answer's "."
// line, an error or a closed session) closes the header block: what is held is
// shown, and a header line still pending is listed for its own mail.
//
// Text reaches the screen as text: what Shift_JIS cannot hold is kept. The body
// of a mail that is one text part in a declared charset (DeclaredBodyCharset)
// is read by that charset. A text declared Shift_JIS, the body of a mail of one
// text part or a text part of a multipart mail, is read as Shift_JIS: the
// header block of the mail and those of its parts (found by the boundaries the
// mail declares) say which lines are. Any other text is recognised as received text.
//
// A line longer than MaxShownLine (LongLines.h) is shown cut, with the marker
// that counts the bytes left out; they are dropped as they come, so a huge
// line costs no more memory than a shown one. Everything that reads the lines
// (the header list too) gets what was kept.
#pragma once

#include "KanjiConverter.h"

#include <QByteArray>
#include <QList>
#include <QString>

class MailText {
public:
    // Where the text goes: the body box and the header list.
    class Sink {
    public:
        virtual ~Sink() = default;
        virtual void AppendBody(const QString &text) = 0;
        virtual void ListHeaderLines(const QString &text) = 0;
    };

    explicit MailText(Sink *sink) : sink_(sink) {}

    // A new answer: nothing is carried over from the last one.
    void Begin();
    // Answer data with its byte-stuffing undone, in pieces that may end anywhere.
    void Add(QByteArrayView data);
    void End();
    bool Active() const { return active_; }
    // The text of the header block as the body box got it, since Begin.
    const QString &ShownHeader() const { return shownHeader_; }

    // One piece of received text to text as the converter reads it; when POP3.Ini
    // asks for the own JIS decoder, it runs first on each ISO-2022-JP line, and
    // the piece is left as it made it. NULs become blanks: a NUL would stop the
    // header walk at a place that depends on the cut.
    static QString Decode(QByteArray &piece, ReceivedConverter &converter, bool headerLines);

private:
    // Whole lines and the start of the next, none of them too long to show.
    void addLines(QByteArrayView data);
    // Where the first line too long to show begins in `data` (0: the unfinished one), or -1.
    qsizetype longLineStart(QByteArrayView data) const;
    // Keeps the start of a line too long to show; returns the bytes after what was kept.
    QByteArrayView beginCut(QByteArrayView line);
    // Drops the cut line's bytes up to its line end; returns what follows that.
    QByteArrayView dropRestOfLine(QByteArrayView data);
    void endCut(bool lineEnded);
    void header(QByteArrayView lines);
    void body(QByteArrayView lines);
    void showBody(QByteArrayView lines);
    void showHeld(qsizetype size);
    // Keeps a line of the header block being read, of the mail or of a part.
    void keepHeaderLine(QByteArrayView line);
    // At the end of that header block: what the content after it is declared to be.
    void declare();
    bool isBoundaryLine(QByteArrayView line, bool *closing) const;

    Sink *sink_;
    ReceivedConverter converter_;
    QByteArray unfinished_;  // the text after the last line end
    QByteArray held_;        // header lines, the last of which may still be continued
    QByteArray cutHead_;     // the start of the line being cut
    qsizetype cutLength_ = 0;  // its bytes so far, line end not included
    bool crLast_ = false;    // the last of them is a CR (of the line end, if an LF follows)
    bool cutting_ = false;
    QString shownHeader_;
    bool headerBlock_ = false;
    bool active_ = false;
    QByteArray blockHeader_;       // the header block being read, as far as it is kept
    bool blockTooLong_ = false;    // that block did not fit: it declares nothing
    QList<QByteArray> boundaries_;  // "--" and each boundary the mail declared
    bool partHeader_ = false;      // the lines are the header block of a part
    QByteArray bodyCharset_;       // empty: the body is read as received text
};
