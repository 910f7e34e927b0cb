// The byte handling of both protocol engines, fed bytes alone: every input is
// fed whole, cut in two at every position, and byte by byte, and must give
// the same replies and verdicts every way.
#include "LineBuffer.h"
#include "Pop3AnswerReader.h"
#include "SmtpReplyReader.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QTest>

namespace {

using Piece = Pop3AnswerReader::Piece;

// What a reader made of its input: the replies (or pieces) and the verdict.
struct Outcome {
    // One entry for each reply or piece, written as "250:250 ok\r\n" or "Status:+OK\r\n", in the
    // order the reader gave them.
    QStringList items;
    // The reader's verdict text as it stood after the last piece. An empty string means that the
    // reader refused nothing, even if the input ended in the middle of an answer.
    QString failure;
    // Compares the items and the full verdict text, so two cuts are equal only if they also fail
    // with the same message.
    bool operator==(const Outcome &) const = default;
};

QString describe(const Outcome &o)
{
    return o.items.join(u" | "_qs) + u" ! "_qs + o.failure;
}

// The input cut in two at every position (at 4096 positions spread over it
// when it is longer, which keeps the flood rows quick), and byte by byte.
QList<QList<QByteArray>> everyCut(const QByteArray &input)
{
    QList<QList<QByteArray>> cuts;
    // The step is 1 for inputs under 4096 bytes, so no position is left out. The row with 100010
    // bytes gets 100010 / 4096 + 1 = 25, which makes 4001 cuts.
    const qsizetype step = input.size() / 4096 + 1;
    // Both ends are included: at 0 the first piece is empty, and with a step of 1 the last cut has
    // an empty second piece. A reader must therefore take an empty piece without changing its
    // outcome.
    for (qsizetype c = 0; c <= input.size(); c += step)
        cuts.append({input.left(c), input.mid(c)});
    QList<QByteArray> single;
    for (char ch : input)
        single.append(QByteArray(1, ch));
    cuts.append(single);
    return cuts;
}

Outcome smtpOutcome(const QList<QByteArray> &pieces, qsizetype maxLine = SmtpReplyReader::MaxLine,
                    qsizetype maxReply = SmtpReplyReader::MaxReply)
{
    // A new reader for each call keeps one cut's leftover bytes or verdict out of the next.
    // Feeding goes on after a failure, so a reader that still gave replies after its verdict would
    // show up as extra items.
    SmtpReplyReader reader(maxLine, maxReply);
    Outcome o;
    for (const QByteArray &p : pieces)
        for (const SmtpReply &r : reader.Feed(p))
            o.items << QString::number(r.code) + u':' + r.text;
    o.failure = reader.Failure();
    return o;
}

// Data pieces in a row are joined: how the lines of an answer group depends on the cuts.
Outcome pop3Outcome(const QList<QByteArray> &pieces, bool multiLine, qsizetype maxStatus = Pop3AnswerReader::MaxStatusLine,
                    qsizetype maxMail = Pop3AnswerReader::MaxMailLine, qsizetype maxAnswer = Pop3AnswerReader::MaxAnswer)
{
    Pop3AnswerReader reader(maxStatus, maxMail, maxAnswer);
    // Called once, before the first byte, so it covers the first answer of the input only. Rows
    // with several answers rely on this.
    reader.ExpectMultiLine(multiLine);
    Outcome o;
    // Declared outside both loops, so data is also joined across two calls of Feed. Without that,
    // a listing cut between "1 120\r\n" and "2 30\r\n" would give two items where the whole input
    // gives one.
    bool lastWasData = false;
    for (const QByteArray &p : pieces) {
        for (const Piece &piece : reader.Feed(p)) {
            // Indexed by the value of piece.kind, so the names must stand in the order of that
            // enum's values. A new kind needs a name here as well, or the index runs past the
            // array.
            static const char *const kinds[] = {"Answer", "Status", "Data", "End"};
            // Latin-1 turns each byte into one character, so NUL and bytes above 0x7F survive and
            // the comparison is exact to the byte. A UTF-8 conversion would fold differing invalid
            // bytes into the same replacement character.
            const QString text = QString::fromLatin1(kinds[piece.kind]) + u':' + QString::fromLatin1(piece.bytes);
            if (piece.kind == Piece::Data && lastWasData)
                o.items.last() += QString::fromLatin1(piece.bytes);
            else
                o.items << text;
            // Status, End and Answer clear the flag, so the data of two separate answers is never
            // joined into one item.
            lastWasData = piece.kind == Piece::Data;
        }
    }
    o.failure = reader.Failure();
    return o;
}

} // namespace

// Qt Test runs each private slot as a test and calls the slot of the same name ending in _data
// first to fill its rows. The tests make their own readers, so no state passes from one row or
// test to another.
class TestAnswerReaders : public QObject {
    Q_OBJECT
private slots:
    void smtpReplies_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("replies");
        QTest::addColumn<QString>("failure");  // a part of the verdict's text; empty: none
        QTest::newRow("one line") << QByteArray("220 ready\r\n") << QStringList{u"220:220 ready\r\n"_qs} << QString();
        // A dash after the code announces another line, a blank ends the reply. The reply's text
        // keeps all its lines with their codes and line ends.
        QTest::newRow("multi-line reply whole") << QByteArray("250-first\r\n250 last\r\n")
                                                << QStringList{u"250:250-first\r\n250 last\r\n"_qs} << QString();
        QTest::newRow("bare code ends a reply") << QByteArray("354\r\n") << QStringList{u"354:354\r\n"_qs} << QString();
        QTest::newRow("two replies at once") << QByteArray("354 go\r\n250 queued\r\n")
                                             << QStringList{u"354:354 go\r\n"_qs, u"250:250 queued\r\n"_qs} << QString();
        QTest::newRow("bare LF line ends") << QByteArray("250-a\n250 b\n") << QStringList{u"250:250-a\n250 b\n"_qs}
                                           << QString();
        QTest::newRow("codes of the lines disagree")
            << QByteArray("250-first\r\n554 last\r\n") << QStringList() << u"コードが一致しません (250 と 554)"_qs;
        QTest::newRow("code of the last line wins only when all agree")
            << QByteArray("554-no\r\n250 yes\r\n") << QStringList() << u"コードが一致しません"_qs;
        QTest::newRow("garbage line") << QByteArray("hello there\r\n") << QStringList() << u"応答が読めません: hello there"_qs;
        QTest::newRow("code without a blank") << QByteArray("250ok\r\n") << QStringList() << u"応答が読めません"_qs;
        // The length 9 is needed because the literal holds a NUL: without it the array would end
        // after "250 a".
        QTest::newRow("NUL in the text becomes a blank")
            << QByteArray("250 a\0b\r\n", 9) << QStringList{u"250:250 a b\r\n"_qs} << QString();
        // The NUL is written with three octal digits on purpose. A shorter "\0" followed by "50"
        // would be read as the single character "\050", which is an opening parenthesis.
        QTest::newRow("NUL in the code") << QByteArray("2\00050 x\r\n", 8) << QStringList() << u"応答が読めません"_qs;
        QTest::newRow("reply before a garbage line is kept")
            << QByteArray("220 ok\r\n\x01\x02\r\n") << QStringList{u"220:220 ok\r\n"_qs} << u"応答が読めません"_qs;
        QTest::newRow("line past the limit") << "250 " + QByteArray(3000, 'x') + "\r\n" << QStringList()
                                             << u"行が長すぎます"_qs;
        QTest::newRow("unfinished line past the limit")
            << "220 " + QByteArray(3000, 'x') << QStringList() << u"行が長すぎます"_qs;
        // Each 19-byte line is complete and well formed, and the loop stops only once the total is
        // above MaxReply. That leaves the total size as the one reason to refuse the input.
        QByteArray endless;
        while (endless.size() <= SmtpReplyReader::MaxReply)
            endless += "250-more and more\r\n";
        QTest::newRow("endless continuation") << endless << QStringList() << u"応答が長すぎます"_qs;
        // Past the reply limit in the middle of a line that would be refused for its form as well:
        // the refusal must not depend on whether the rest of the line came in the same piece.
        QByteArray nearlyFull;
        // The loop leaves at least 300 and fewer than 1300 bytes of room below MaxReply, so the
        // line that follows starts inside the limit and crosses it before its end.
        while (nearlyFull.size() + 1000 <= SmtpReplyReader::MaxReply - 300)
            nearlyFull += "250-" + QByteArray(994, 'x') + "\r\n";  // 1000 bytes a line
        QTest::newRow("reply limit passed by a garbage line")
            << nearlyFull + "garbage " + QByteArray(1000, 'y') + "\r\n" << QStringList() << u"応答が長すぎます"_qs;
        QTest::newRow("reply limit passed by a line of another code")
            << nearlyFull + "550 " + QByteArray(1000, 'y') + "\r\n" << QStringList() << u"応答が長すぎます"_qs;
        // The last line has no line end, so the reader must go on waiting: neither a reply nor a
        // failure. The caller has to notice by other means that the rest never came.
        QTest::newRow("unfinished reply is no reply") << QByteArray("250-first\r\n250 la") << QStringList() << QString();
    }
    void smtpReplies()
    {
        QFETCH(QByteArray, input);
        QFETCH(QStringList, replies);
        QFETCH(QString, failure);
        // The outcome of the uncut input is checked against the row first and then serves as the
        // reference for the cuts.
        const Outcome whole = smtpOutcome({input});
        QCOMPARE(whole.items, replies);
        QVERIFY2(failure.isEmpty() ? whole.failure.isEmpty() : whole.failure.contains(failure), qPrintable(whole.failure));
        // This check is stricter than the one above: the row names only a part of the verdict,
        // while here the whole text must match, numbers included.
        for (const QList<QByteArray> &cut : everyCut(input)) {
            const Outcome o = smtpOutcome(cut);
            // The number in the message is the size of the first piece, which is the position of
            // the cut. The byte-by-byte run also reports 1, the same as the cut after the first
            // byte.
            QVERIFY2(o == whole, qPrintable(QString::number(cut.value(0).size()) + u": "_qs + describe(o)));
        }
    }

    void smtpReaderTakesNothingAfterItsVerdict()
    {
        SmtpReplyReader reader;
        QVERIFY(reader.Feed("garbage\r\n").isEmpty());
        QVERIFY(reader.Failed());
        QVERIFY(reader.Feed("250 ok\r\n").isEmpty());
        // Bytes that arrive after the verdict are dropped, not stored, so a server that goes on
        // sending cannot fill memory.
        QCOMPARE(reader.Buffered(), 0);
    }

    void smtpFloodHoldsNoMoreThanTheLimit_data()
    {
        QTest::addColumn<QByteArray>("start");
        QTest::addColumn<QByteArray>("flood");  // sent again and again
        QTest::newRow("one endless line") << QByteArray("220 ") << QByteArray(64 * 1024, 'x');
        QByteArray lines;
        // Lines of 1006 bytes are added until fewer than about a thousand bytes of the limit
        // remain. The open "250-" line and the first 1500 bytes of the flood then pass MaxReply.
        while (lines.size() < SmtpReplyReader::MaxReply - 1000)
            lines += "250-" + QByteArray(1000, 'x') + "\r\n";
        QTest::newRow("continuation lines, then an endless one") << lines + "250-" << QByteArray(1500, 'x');
    }

    void smtpFloodHoldsNoMoreThanTheLimit()
    {
        QFETCH(QByteArray, start);
        QFETCH(QByteArray, flood);
        SmtpReplyReader reader;
        QVERIFY(reader.Feed(start).isEmpty());
        // At most 64 rounds, which is 4 MiB for the first row and 96000 bytes for the second. The
        // loop ends at the verdict, and the checks below fail if none came by then.
        for (int i = 0; i < 64 && !reader.Failed(); ++i)
            reader.Feed(flood);
        QVERIFY(reader.Failed());
        // What the reader still holds after its verdict must be just what Unfinished returns, so
        // no hidden copy of earlier lines is left.
        QCOMPARE(reader.Buffered(), reader.Unfinished().size());
        QVERIFY(reader.Buffered() <= SmtpReplyReader::MaxReply);
    }

    void pop3Answers_data()
    {
        QTest::addColumn<bool>("multiLine");
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QStringList>("pieces");
        QTest::addColumn<QString>("failure");
        QTest::newRow("single-line answer") << false << QByteArray("+OK ready\r\n") << QStringList{u"Answer:+OK ready\r\n"_qs}
                                            << QString();
        QTest::newRow("each line its own answer") << false << QByteArray("+OK a\r\n-ERR b\r\n")
                                                  << QStringList{u"Answer:+OK a\r\n"_qs, u"Answer:-ERR b\r\n"_qs} << QString();
        // The line with the single dot comes out as an End piece without bytes, so the data holds
        // listing lines only.
        QTest::newRow("listing") << true << QByteArray("+OK 2 messages\r\n1 120\r\n2 30\r\n.\r\n")
                                 << QStringList{u"Status:+OK 2 messages\r\n"_qs, u"Data:1 120\r\n2 30\r\n"_qs, u"End:"_qs}
                                 << QString();
        QTest::newRow("bare +ok opens a multi-line answer")
            << true << QByteArray("+ok\r\nFrom: a\r\n.\r\n")
            << QStringList{u"Status:+ok\r\n"_qs, u"Data:From: a\r\n"_qs, u"End:"_qs} << QString();
        // A line that starts with a dot loses exactly one: "..dot" becomes ".dot", "..." becomes
        // ".." and ".x" becomes "x". Only a dot alone on its line ends the answer.
        QTest::newRow("stuffed lines restored")
            << true << QByteArray("+OK\r\n..dot\r\n...\r\n.x\r\n.\r\n")
            << QStringList{u"Status:+OK\r\n"_qs, u"Data:.dot\r\n..\r\nx\r\n"_qs, u"End:"_qs} << QString();
        QTest::newRow("empty multi-line answer") << true << QByteArray("+OK 0 messages\r\n.\r\n")
                                                 << QStringList{u"Status:+OK 0 messages\r\n"_qs, u"End:"_qs} << QString();
        QTest::newRow("negative answer is single-line")
            << true << QByteArray("-ERR no such message\r\n") << QStringList{u"Answer:-ERR no such message\r\n"_qs}
            << QString();
        QTest::newRow("+OKAY is no status") << true << QByteArray("+OKAY\r\n") << QStringList{u"Answer:+OKAY\r\n"_qs}
                                            << QString();
        // The refused answer uses up the expectation. The later "+OK" therefore opens no body, and
        // "y" is an answer of its own instead of data.
        QTest::newRow("the expectation is for the next answer only")
            << true << QByteArray("-ERR x\r\n+OK\r\ny\r\n")
            << QStringList{u"Answer:-ERR x\r\n"_qs, u"Answer:+OK\r\n"_qs, u"Answer:y\r\n"_qs} << QString();
        QTest::newRow("lines after the end are answers")
            << true << QByteArray("+OK\r\nx\r\n.\r\n+OK late\r\n")
            << QStringList{u"Status:+OK\r\n"_qs, u"Data:x\r\n"_qs, u"End:"_qs, u"Answer:+OK late\r\n"_qs} << QString();
        QTest::newRow("bare LF line ends") << true << QByteArray("+OK\nx\n.\n")
                                           << QStringList{u"Status:+OK\n"_qs, u"Data:x\n"_qs, u"End:"_qs} << QString();
        // Both lengths count the NUL: 5 + 5 + 3 = 13 bytes of input, and 5 + 5 = 10 characters for
        // the label and the data.
        QTest::newRow("NUL bytes in the mail are kept")
            << true << QByteArray("+OK\r\na\0b\r\n.\r\n", 13)
            << QStringList{u"Status:+OK\r\n"_qs, QString::fromLatin1("Data:a\0b\r\n", 10), u"End:"_qs} << QString();
        // Mail lines have a far higher limit than status lines: 100000 bytes pass here, while 5004
        // bytes are refused as a status line in the next row.
        QTest::newRow("long mail line kept whole")
            << true << "+OK\r\n" + QByteArray(100000, 'a') + "\r\n.\r\n"
            << QStringList{u"Status:+OK\r\n"_qs, u"Data:"_qs + QString(100000, u'a') + u"\r\n"_qs, u"End:"_qs} << QString();
        QTest::newRow("unfinished status line flood")
            << false << "+OK " + QByteArray(5000, 'x') << QStringList() << u"行が長すぎます (4096 バイトまで)"_qs;
        QTest::newRow("status line past the limit")
            << true << "+OK " + QByteArray(5000, 'x') + "\r\n" << QStringList() << u"行が長すぎます"_qs;
        // The dot may still become the start of a stuffed line, so the reader must wait for the
        // line end before it reports an End. The finished line before it has already been handed
        // on.
        QTest::newRow("unfinished mail is not ended") << true << QByteArray("+OK\r\nline\r\n.")
                                                      << QStringList{u"Status:+OK\r\n"_qs, u"Data:line\r\n"_qs} << QString();
    }
    void pop3Answers()
    {
        QFETCH(bool, multiLine);
        QFETCH(QByteArray, input);
        QFETCH(QStringList, pieces);
        QFETCH(QString, failure);
        const Outcome whole = pop3Outcome({input}, multiLine);
        QCOMPARE(whole.items, pieces);
        QVERIFY2(failure.isEmpty() ? whole.failure.isEmpty() : whole.failure.contains(failure), qPrintable(whole.failure));
        for (const QList<QByteArray> &cut : everyCut(input)) {
            const Outcome o = pop3Outcome(cut, multiLine);
            QVERIFY2(o == whole, qPrintable(QString::number(cut.value(0).size()) + u": "_qs + describe(o).left(300)));
        }
    }

    // The two status prefixes, in any case, each followed by a blank or the line end.
    void pop3StatusPrefixes_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("positive");
        QTest::addColumn<bool>("negative");
        QTest::newRow("+OK with text") << QByteArray("+OK 2 320\r\n") << true << false;
        QTest::newRow("bare +ok, bare LF") << QByteArray("+ok\n") << true << false;
        QTest::newRow("+OKAY") << QByteArray("+OKAY\r\n") << false << false;
        QTest::newRow("-ERR with text") << QByteArray("-ERR [AUTH] failed\r\n") << false << true;
        QTest::newRow("bare -ERR") << QByteArray("-ERR\r\n") << false << true;
        QTest::newRow("bare -err, bare LF") << QByteArray("-err\n") << false << true;
        QTest::newRow("-ERR and blanks only") << QByteArray("-Err   \r\n") << false << true;
        QTest::newRow("-ERRATA") << QByteArray("-ERRATA\r\n") << false << false;
        // A CR counts as part of the line end only when the LF follows it directly, so this line
        // has neither a blank nor a line end after "-ERR".
        QTest::newRow("-ERR and a lone CR") << QByteArray("-ERR\rx\r\n") << false << false;
        QTest::newRow("-ER") << QByteArray("-ER\r\n") << false << false;
        // Both functions expect a whole line with its line end; the bare four bytes are not yet a
        // status.
        QTest::newRow("-ERR without its line end") << QByteArray("-ERR") << false << false;
    }
    void pop3StatusPrefixes()
    {
        QFETCH(QByteArray, line);
        // Both functions are asked about each row, since a line can be neither positive nor
        // negative, as "+OKAY" and "-ER" are.
        QTEST(Pop3AnswerReader::IsPositiveStatus(line), "positive");
        QTEST(Pop3AnswerReader::IsNegativeStatus(line), "negative");
    }

    void pop3MailLimits_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("failure");
        // Limits of the row's reader: status lines 64, mail lines 1024, answers 4096 bytes.
        QTest::newRow("mail line at the limit") << "+OK\r\n" + QByteArray(1022, 'a') + "\r\n.\r\n" << QString();
        // The limit includes the line end: 1022 + 2 = 1024 bytes pass in the row above, 1023 + 2 =
        // 1025 are refused.
        QTest::newRow("mail line past the limit") << "+OK\r\n" + QByteArray(1023, 'a') + "\r\n.\r\n" << u"行が長すぎます"_qs;
        QTest::newRow("unfinished mail line past the limit") << "+OK\r\n" + QByteArray(2000, 'a') << u"行が長すぎます"_qs;
        // 500 lines of 12 bytes make 6000 bytes after the status line. Each line is short, so only
        // the limit of the whole answer can refuse them.
        QByteArray many = "+OK\r\n";
        for (int i = 0; i < 500; ++i)
            many += "short line\r\n";
        QTest::newRow("answer past the limit") << many << u"応答が長すぎます (4096 バイトまで)"_qs;
    }
    void pop3MailLimits()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, failure);
        const Outcome whole = pop3Outcome({input}, true, 64, 1024, 4096);
        QVERIFY2(failure.isEmpty() ? whole.failure.isEmpty() : whole.failure.contains(failure), qPrintable(whole.failure));
        for (const QList<QByteArray> &cut : everyCut(input))
            QCOMPARE(pop3Outcome(cut, true, 64, 1024, 4096), whole);
    }

    void limitOfOneAnswer()
    {
        Pop3AnswerReader reader;
        reader.ExpectMultiLine(true, 16);
        // This is 17 bytes with the status line but 12 without it, and must pass a limit of 16.
        // The second line brings the body to 24 bytes and is refused.
        reader.Feed("+OK\r\n0123456789\r\n");
        QVERIFY(!reader.Failed());
        reader.Feed("0123456789\r\n");
        QCOMPARE(reader.Failure(), u"サーバーの応答が長すぎます (16 バイトまで)"_qs);
        // Clear also lifts the verdict; without it the reader would take nothing more.
        reader.Clear();
        reader.ExpectMultiLine(true);  // the next answer has the reader's own limit again
        // Three pieces are the status, one piece of data holding both lines, and the end. Lines
        // that come in one call are handed on together.
        QCOMPARE(reader.Feed("+OK\r\n0123456789\r\n0123456789\r\n.\r\n").size(), 3);
        QVERIFY(!reader.Failed());
    }

    // The listing's bounds, as the engine sets them: ten million mails of the
    // longest plain line pass; one mail more, or one line that is no listing
    // line, is refused.
    void listingLimits_data()
    {
        QTest::addColumn<qsizetype>("lines");
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QString>("failure");
        QTest::newRow("ten million mails") << qsizetype(10'000'000) << QByteArray("10000000 4294967295\r\n") << QString();
        // The short line keeps the total near 70 MB, well under the 210 MB of the row above, so
        // the number of mails alone causes the refusal.
        QTest::newRow("one mail more") << qsizetype(10'000'001) << QByteArray("1 100\r\n")
                                       << u"メイルが多すぎます (10000000 通まで)"_qs;
        // 2 + 509 + 2 = 513 bytes, one more than allowed.
        QTest::newRow("a line of more than 512 bytes") << qsizetype(1) << "1 " + QByteArray(509, '1') + "\r\n"
                                                       << u"行が長すぎます (512 バイトまで)"_qs;
    }
    void listingLimits()
    {
        QFETCH(qsizetype, lines);
        QFETCH(QByteArray, line);
        QFETCH(QString, failure);
        Pop3AnswerReader reader(Pop3AnswerReader::MaxStatusLine, Pop3AnswerReader::MaxMailLine,
                                Pop3AnswerReader::MaxListing);
        reader.ExpectMultiLine(true, Pop3AnswerReader::MaxListing, Pop3AnswerReader::MaxListingLine,
                               Pop3AnswerReader::MaxListingMails);
        QCOMPARE(reader.Feed("+OK\r\n").size(), 1);
        const qsizetype perPiece = 4096;
        const QByteArray piece = line.repeated(perPiece);
        qsizetype fed = 0, taken = 0;
        while (fed < lines && !reader.Failed()) {
            // Ten million lines are 2441 full pieces and a last one of 1664 lines. Views into the
            // one prepared piece avoid building the whole listing in memory.
            const qsizetype n = std::min(perPiece, lines - fed);
            for (const Piece &p : reader.Feed(n == perPiece ? QByteArrayView(piece) : QByteArrayView(piece).first(n * line.size())))
                taken += p.bytes.count('\n');
            fed += n;
        }
        if (failure.isEmpty()) {
            // The end must come as the only piece: no data may have been held back until now.
            // Counting the line feeds then proves that no line was lost, however the lines were
            // grouped.
            const QList<Piece> end = reader.Feed(".\r\n");
            QCOMPARE(end.size(), 1);
            QCOMPARE(end[0].kind, Piece::End);
            QCOMPARE(taken, lines);
        }
        QVERIFY2(failure.isEmpty() ? !reader.Failed() : reader.Failure().contains(failure), qPrintable(reader.Failure()));
    }

    // A long line in small pieces: each byte is looked at once, and the line is
    // not copied again at each piece (quadratic work would take minutes here).
    // The line is handed on as it grows, so the reader never holds much of it.
    void longLineInSmallPiecesIsLinear()
    {
        const QByteArray piece(4096, 'a');
        const int pieces = 8 * 1024;  // 32 MiB
        Pop3AnswerReader reader;
        reader.ExpectMultiLine(true);
        QElapsedTimer t;
        t.start();
        QCOMPARE(reader.Feed("+OK\r\n").size(), 1);
        qsizetype handedOn = 0;
        // One piece fewer than the constant is fed: 8191 pieces of 4096 bytes. The sum below uses
        // the same count and adds 2 for the line end.
        for (int i = 0; i < pieces - 1; ++i) {
            for (const Piece &p : reader.Feed(piece)) {
                QCOMPARE(p.kind, Piece::Data);
                handedOn += p.bytes.size();
            }
            // The reader may keep the start of a line only until it reaches StreamLineFrom bytes;
            // from then on it must pass the bytes along.
            QVERIFY(reader.Buffered() < Pop3AnswerReader::StreamLineFrom);
        }
        const QList<Piece> last = reader.Feed("\r\n.\r\n");
        QVERIFY2(t.elapsed() < 3000 * SanitizerFactor, qPrintable(QString::number(t.elapsed())));
        QCOMPARE(last.size(), 2);
        QCOMPARE(handedOn + last[0].bytes.size(), qsizetype(pieces - 1) * piece.size() + 2);
        QCOMPARE(reader.Buffered(), 0);
    }

    // A line handed on before its end keeps its byte-stuffing rule at its start
    // only, and its rest is never taken for the "." line; the mail line limit
    // counts the whole line.
    void longLineHandedOnInPieces_data()
    {
        QTest::addColumn<QByteArray>("line");   // the mail line as sent, line end included
        QTest::addColumn<QByteArray>("data");   // as the reader hands it on
        const QByteArray big(Pop3AnswerReader::StreamLineFrom + 10, 'a');
        QTest::newRow("plain") << big + "\r\n" << big + "\r\n";
        QTest::newRow("stuffed") << "." + big + "\r\n" << big + "\r\n";
        // At the first cut the line goes on with "." and then "\r\n", which together look like the
        // end of the mail. The reader has to remember that it is in the middle of a line.
        QTest::newRow("ending like the dot line") << big + ".\r\n" << big + ".\r\n";
        QTest::newRow("a dot after the cut") << big + "..x\r\n" << big + "..x\r\n";
    }
    void longLineHandedOnInPieces()
    {
        QFETCH(QByteArray, line);
        // The two positions lie one byte apart, so that the single byte fed next is once the first
        // byte after the long run and once the one behind it, such as the CR in the row ending
        // with a dot.
        const qsizetype cuts[] = {Pop3AnswerReader::StreamLineFrom + 10, Pop3AnswerReader::StreamLineFrom + 11};
        for (qsizetype cut : cuts) {
            Pop3AnswerReader reader;
            reader.ExpectMultiLine(true);
            reader.Feed("+OK\r\n");
            QByteArray data;
            bool ended = false;
            // Once the line goes on in pieces, every byte of it that came goes on at once.
            for (const QByteArray &p : {line.left(cut), line.mid(cut, 1), line.mid(cut + 1), QByteArray(".\r\n")}) {
                for (const Piece &piece : reader.Feed(p)) {
                    QVERIFY(!ended);
                    if (piece.kind == Piece::End)
                        ended = true;
                    else
                        data += piece.bytes;
                }
                QCOMPARE(reader.Buffered(), 0);
            }
            QVERIFY(ended);
            QTEST(data, "data");
        }
        // The line is 50 bytes past StreamLineFrom, then 110, against a limit of 100 past it.
        // Bytes already handed on must still count, or a line sent in small pieces would never
        // reach the limit.
        Pop3AnswerReader limited(64, Pop3AnswerReader::StreamLineFrom + 100);
        limited.ExpectMultiLine(true);
        limited.Feed("+OK\r\n" + QByteArray(Pop3AnswerReader::StreamLineFrom + 50, 'a'));
        QVERIFY(!limited.Failed());
        limited.Feed(QByteArray(60, 'a'));
        QVERIFY2(limited.Failure().contains(u"行が長すぎます"_qs), qPrintable(limited.Failure()));
    }

    // Inputs made of the pieces the protocols are made of, in random order and
    // random cuts (a fixed seed, so a failure comes back): the cut never matters.
    void randomInputsReadTheSameWhateverTheCut()
    {
        // The NUL token needs the constructor with a count, because a literal with only a NUL
        // would give an empty array.
        static const QByteArray tokens[] = {"250", "554", "-", " ", "\r\n", "\n", ".", "..", "+OK", "-ERR ",
                                            "x", QByteArray(1, '\0'), "\xff", "\r", QByteArray(100, 'y')};
        QRandomGenerator random(20261220);
        for (int round = 0; round < 3000; ++round) {
            QByteArray input;
            const int length = random.bounded(1, 40);
            for (int i = 0; i < length; ++i)
                input += tokens[random.bounded(int(std::size(tokens)))];
            QList<QByteArray> pieces;
            for (qsizetype at = 0; at < input.size();) {
                // The upper bound is exclusive, so pieces have 1 to 11 bytes. The last may be
                // shorter, as mid stops at the end of the input.
                const qsizetype n = random.bounded(1, 12);
                pieces.append(input.mid(at, n));
                at += n;
            }
            const bool multiLine = round % 2 == 0;
            // The limits are small so that random input often passes them: one token of 100 bytes
            // already breaks the SMTP line limit of 64, and two in a row break the mail line limit
            // of 128.
            QCOMPARE(smtpOutcome(pieces, 64, 256), smtpOutcome({input}, 64, 256));
            QCOMPARE(pop3Outcome(pieces, multiLine, 64, 128, 512), pop3Outcome({input}, multiLine, 64, 128, 512));
        }
    }

    void lineBufferHandsOutLinesInOrder()
    {
        // The limit of 8 applies to one line, not to the buffer: the 9 bytes appended next are
        // accepted because they hold two short lines and a beginning.
        LineBuffer lines(8);
        lines.Append("ab\ncd\r\nef");
        QByteArrayView line;
        QCOMPARE(lines.TakeLine(&line), LineBuffer::Take::Line);
        QCOMPARE(line, "ab\n");
        QCOMPARE(lines.TakeLine(&line), LineBuffer::Take::Line);
        QCOMPARE(line, "cd\r\n");
        // The unfinished "ef" stays in the buffer and is joined with the next bytes to "efgh\n".
        QCOMPARE(lines.TakeLine(&line), LineBuffer::Take::NeedMore);
        lines.Append("gh\n");
        QCOMPARE(lines.TakeLine(&line), LineBuffer::Take::Line);
        QCOMPARE(line, "efgh\n");
        lines.Append("123456789");
        // Nine bytes without a line end are reported at once, since no later byte could bring the
        // line back under the limit.
        QCOMPARE(lines.TakeLine(&line), LineBuffer::Take::TooLong);
    }
};

// Runs with a QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestAnswerReaders)
#include "tst_answerreaders.moc"
