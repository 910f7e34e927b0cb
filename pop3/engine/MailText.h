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
// A line longer than MaxShownLine (LongLines.h) is shown cut, with the marker
// that counts the bytes left out; they are dropped as they come, so a huge
// line costs no more memory than a shown one. Everything that reads the lines
// (the header list too) gets what was kept.
#pragma once

#include "KanjiConverter.h"

#include <QByteArray>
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

    // One piece of received text to text through the converter; when POP3.Ini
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
    void showHeld(qsizetype size);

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
};
