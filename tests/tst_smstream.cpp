// The streamed "sm" conversion of the command-line converter: whatever the
// piece size and however the input arrives, its output is byte for byte the
// conversion of the whole input at once, and ISO-2022-JP text goes out as it
// comes instead of being held to the end.
#include "KanjiConverter.h"
#include "SmStream.h"

#include <QTest>

namespace {

// 日本語 and こんにちは in ISO-2022-JP, ｶﾀｶﾅ as an ESC ( I run, 山田 as encoded-words.
const QByteArray Kanji = "\x1b$BF|K\\8l\x1b(B";
// ESC $ B switches to two-byte characters and ESC ( B back to ASCII, so this is 16 bytes: five
// characters of two bytes and two escapes of three. isoTextGoesOutAsItComes counts on that size.
const QByteArray Hello = "\x1b$B$3$s$K$A$O\x1b(B";
const QByteArray Kana = "\x1b(I6@6E\x1b(B";
const QByteArray JisWord = "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";
const QByteArray Utf8Word = "=?UTF-8?B?5bGx55Sw?=";

QByteArray repeated(const QByteArray &unit, int times)
{
    QByteArray out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// Feeds the input in slices of feed bytes and gathers whatever the stream hands to its callback.
// Ten bytes with a feed of 3 arrive as 3, 3, 3 and 1; the min keeps the last slice inside the
// array. Empty input makes no Add at all, only Finish. The result is complete only after Finish,
// which ends the input.
QByteArray streamed(const QByteArray &input, qsizetype pieceSize, qsizetype feed)
{
    QByteArray out;
    SmStream stream([&out](QByteArrayView bytes) { out += bytes; }, pieceSize);
    for (qsizetype i = 0; i < input.size(); i += feed)
        stream.Add(QByteArrayView(input).sliced(i, std::min(feed, input.size() - i)));
    stream.Finish();
    return out;
}

} // namespace

// Three promises of the stream are held here: the same bytes as the conversion in one go, work
// that grows no faster than the input, and output that leaves while input is still coming.
class TestSmStream : public QObject {
    Q_OBJECT
private slots:
    void sameAsTheWholeAtOnce_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::newRow("ISO-2022-JP mail with encoded-word headers")
            << "Subject: " + JisWord + "\r\nFrom: " + Utf8Word + " <y@example.jp>\r\n\r\n"
                   + repeated(Hello + " line\r\n" + Kanji + "\r\n", 40);
        QTest::newRow("encoded-words joined over folded lines and blank lines")
            << "Subject: " + JisWord + "\r\n " + Utf8Word + "\r\n\r\n" + Utf8Word + "\r\n=" + JisWord + "\r\n"
                   + repeated(Kanji + "\r\n", 30) + JisWord + "\r\n\r\n\t" + JisWord + "\r\nend\r\n";
        // The last run of kana is never closed by ESC ( B, so the input also ends inside it.
        QTest::newRow("a half-width kana run over line ends")
            << repeated("\x1b(I6@6E\r\n6@\r\n\x1b(Bascii\r\n" + Kanji + "\r\n", 20) + "\x1b(I6@\r\n6@\r\n";
        // The literals are split because a hex escape takes in every hex digit after it: "\x0e6"
        // would be one escape, and so would "\x0fb".
        QTest::newRow("SO and SI kana, lone escapes")
            << repeated("a\x0e" "6@\x0f" "b\r\n\x1b(Jc\r\n\x1b$(Bd\r\n\x1bxy\r\n", 20);
        QTest::newRow("plain lines long before the first escape")
            << repeated("plain ASCII line with =?broken?= bits and \x0f SI\r\n", 60) + Hello + "\r\n";
        QTest::newRow("8-bit bytes before the first escape read as ISO-2022-JP")
            << repeated("ascii\r\n", 30) + "\x93\xfa\x96\x7b\r\n" + repeated("more\r\n", 30) + Kanji + "\r\n";
        QTest::newRow("UTF-8 text") << repeated("plain\r\n", 30) + repeated("日本語の本文\r\n" + Utf8Word + "\r\n", 30);
        // Ten bytes a line, so a feed of 3 cuts the second two-byte character after its first
        // byte, and a feed of 1 cuts all of them.
        QTest::newRow("Shift_JIS text") << repeated(QByteArray("\x93\xfa\x96\x7b\x8c\xea\xb6\xc5\r\n"), 50);
        QTest::newRow("EUC-JP text") << repeated(QByteArray("\xc6\xfc\xcb\xdc\xb8\xec\x8e\xb6\r\n"), 50);
        QTest::newRow("no line end at all") << repeated(Kanji + " ", 50);
        // The third byte of the escape never comes, and only Finish can tell the stream that it
        // will not.
        QTest::newRow("an escape cut at the very end") << repeated("x\r\n", 20) + "\x1b$";
        QTest::newRow("unclosed encoded-words, lines of nine") << repeated(repeated("=?x?B?a ", 8) + "=?x?B?a\n", 40);
        QTest::newRow("words on lines that begin with = or a blank")
            << repeated("a " + Utf8Word + "\r\n" + Utf8Word + "\r\n=" + Utf8Word + " \r\n\t" + JisWord + "\r\n"
                            + "  indented\r\n\r\n " + Utf8Word + "\r\n",
                        20);
        QTest::newRow("folds and words behind escapes")
            << repeated(Kanji + JisWord + "\x1b(B\r\n\x1b$B\x1b(B " + Utf8Word + "?\x1b(B=\r\n\x0e\x0f " + JisWord
                            + "\r\n\x1b(B\tx\r\n",
                        20);
        QTest::newRow("UTF-8 text with a word that decodes to a word")
            << "\xe6\x97\xa5 =?UTF-8?B?PT9VVEYtOD9CP1lRPT0/PQ==?=\r\n" + repeated("plain\r\n", 20);
        QTest::newRow("UTF-8 text with a byte-order mark at the start of a line")
            << repeated("plain\r\n", 20) + "\xef\xbb\xbf\xe6\x97\xa5\r\n" + repeated("plain\r\n", 20);
        QTest::newRow("empty") << QByteArray();
    }
    // The expected bytes come from NkfConvert, not from a text written out here, so this proves
    // that the two ways agree, not that either is right. NkfConvert takes nothing but the input,
    // so the option has to be set before it.
    void sameAsTheWholeAtOnce()
    {
        QFETCH(QByteArray, input);
        SetNkfOption("sm");
        const QByteArray whole = NkfConvert(input);
        // Sixteen runs for each row. Every row is shorter than 4096 bytes, so that feed hands over
        // the input in one Add, and a piece of 1 << 20 is larger than the whole input.
        for (qsizetype pieceSize : {1, 5, 64, 1 << 20})
            for (qsizetype feed : {1, 3, 17, 4096})
                QVERIFY2(streamed(input, pieceSize, feed) == whole,
                         qPrintable(u"piece %1, fed %2"_qs.arg(pieceSize).arg(feed)));
    }

    // The bytes looked at stay a small multiple of the input at 1 and at 8 times
    // the size: a scan that started over at every piece would grow with the square.
    void workIsLinearInTheInput_data()
    {
        QTest::addColumn<QByteArray>("head");
        QTest::addColumn<QByteArray>("unit");  // repeated after the head
        QTest::addColumn<qsizetype>("pieceSize");
        // Nine openers a line and no "?=" anywhere: a search for the end of each word that ran on
        // through the input would cost the most here.
        QTest::newRow("unclosed encoded-words, lines of nine")
            << QByteArray() << QByteArray(repeated("=?x?B?a ", 8) + "=?x?B?a\n") << qsizetype(1 << 20);
        QTest::newRow("indented lines") << QByteArray() << QByteArray("    indented plain text\r\n") << qsizetype(1 << 20);
        // Each word is followed by a fold and the next word, so the run goes on to the end of the
        // input.
        QTest::newRow("folded encoded-word run") << QByteArray() << QByteArray(Utf8Word + "\r\n ") << qsizetype(1 << 20);
        QTest::newRow("one line without an end") << QByteArray() << QByteArray("=?x?B?a ") << qsizetype(1 << 20);
        // The letters of escape sequences without the ESC byte, on a second line that never ends.
        QTest::newRow("a line of escape letters without an end") << QByteArray("x\n") << QByteArray("B$(")
                                                                  << qsizetype(1 << 20);
        QTest::newRow("ISO-2022-JP lines, small pieces")
            << QByteArray() << QByteArray(Kanji + "\r\n=" + JisWord + "\r\n ") << qsizetype(4096);
    }
    // Counts bytes looked at instead of measuring time, so the result does not depend on the speed
    // of the machine.
    void workIsLinearInTheInput()
    {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, unit);
        QFETCH(qsizetype, pieceSize);
        for (const qsizetype size : {qsizetype(64 * 1024), qsizetype(512 * 1024)}) {
            QByteArray input = head;
            // Whole units are added, so the input can end up a little over the size; the limit
            // below therefore uses input.size().
            while (input.size() < size)
                input += unit;
            qsizetype written = 0;
            SmStream stream([&written](QByteArrayView bytes) { written += bytes.size(); }, pieceSize);
            for (qsizetype i = 0; i < input.size(); i += 4096)
                stream.Add(QByteArrayView(input).sliced(i, std::min<qsizetype>(4096, input.size() - i)));
            stream.Finish();
            // A stream that swallowed its input would meet the limit on work easily; this keeps it
            // from passing.
            QVERIFY(written > 0);
            // Starting over at every Add of 4096 bytes would look at about 8.5 times the input at
            // 64 KiB (16 Adds, 136 slices) and 64.5 times at 512 KiB (128 Adds, 8256 slices), so
            // the larger size fails clearly.
            QVERIFY2(stream.Examined() <= 8 * input.size(),
                     qPrintable(u"%1 bytes looked at for %2"_qs.arg(stream.Examined()).arg(input.size())));
        }
    }

    void isoTextGoesOutAsItComes()
    {
        // 38 bytes, 16 of them Hello. The check below counts only the other 22 and forgives two
        // pieces: 10000 * 22 - 8192 = 211808 bytes must be out.
        const QByteArray line = Hello + " line of a long mail\r\n";
        qsizetype written = 0;
        SmStream stream([&written](QByteArrayView bytes) { written += bytes.size(); }, 4096);
        for (int i = 0; i < 10000; ++i)
            stream.Add(line);
        // All but the last piece or so is out before the end of the input.
        QVERIFY2(written > 10000 * (line.size() - 16) - 2 * 4096, qPrintable(QString::number(written)));
        // Comes after the check on purpose: bytes that leave only at the end must not count as
        // having gone out in time.
        stream.Finish();
    }
};

QTEST_MAIN(TestSmStream)
#include "tst_smstream.moc"
