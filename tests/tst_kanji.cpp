// The kanji converter, the pair rule and the outgoing encodings.
// Japanese samples are written as bytes with the readable text in a comment.
#include "Address.h"
#include "Codes.h"
#include "JisDecoder.h"
#include "JisPairs.h"
#include "JisText.h"
#include "KanjiConverter.h"
#include "MailText.h"
#include "ModPOP3.h"
#include "MimeWords.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTest>

namespace {

// Sets the option on each call because NkfConvert takes its mode from the last SetNkfOption, so a
// caller need not know what an earlier test left behind. The converter returns Shift_JIS bytes,
// which are then decoded so that expected values can be written as readable text.
QString sm(const QByteArray &input)
{
    SetNkfOption("sm");
    return Codes::fromSjis(NkfConvert(input));
}

// The outgoing direction: Shift_JIS in, ISO-2022-JP out. The mode "j" stays set after the return,
// so a later direct call of NkfConvert that wants "sm" must set it again.
QByteArray j(const QByteArray &sjis)
{
    SetNkfOption("j");
    return NkfConvert(sjis);
}

// Zero is refused as well as the high half, since either would break text meant for a 7-bit mail
// line.
bool sevenBitWithoutNul(const QByteArray &bytes)
{
    // The cast matters where char is signed: there 0x80 to 0xFF are negative and a plain
    // comparison with 0x80 would let them through.
    for (char c : bytes)
        if (c == 0 || static_cast<unsigned char>(c) >= 0x80)
            return false;
    return true;
}

// Where the table decoder and iconv first part on these inputs, in words;
// empty when they agree on every one.
QString firstDisagreement(const QList<QByteArray> &inputs)
{
    // Stops at the first input that differs, so a run over 65536 pairs reports one readable case
    // instead of a flood.
    for (const QByteArray &input : inputs) {
        const QString table = Codes::fromSjis(input);
        const QString iconv = Codes::decode("CP932", input);
        if (table == iconv)
            continue;
        // Walks the common prefix. If one text is a prefix of the other, the loop stops at the
        // shorter one's length, and unitAt then says "the end" for that side instead of reading
        // past it.
        qsizetype at = 0;
        while (at < table.size() && at < iconv.size() && table[at] == iconv[at])
            ++at;
        const auto unitAt = [at](const QString &text) {
            return at < text.size() ? u"U+"_qs + QString::number(text[at].unicode(), 16) : u"the end"_qs;
        };
        // Units never outnumber bytes, so in a long input the spot lies at or after byte `at`.
        const QString bytes = input.size() <= 16
            ? u"input %1"_qs.arg(QString::fromLatin1(input.toHex(' ')))
            : u"input of %1 bytes, from byte %2: %3"_qs.arg(input.size()).arg(at).arg(QString::fromLatin1(input.mid(at, 16).toHex(' ')));
        // The last arg call fills %3 and %4 in one pass, so neither description can be scanned for
        // place markers of the other.
        return u"%1; unit %2 is %3 by table, %4 by iconv"_qs.arg(bytes).arg(at).arg(unitAt(table), unitAt(iconv));
    }
    return {};
}

// Japanese text in Shift_JIS of about `size` bytes: sentences of prose in a
// random order, so that the characters fall at every offset of iconv's slices.
QByteArray japaneseProse(qsizetype size, QRandomGenerator &random)
{
    // The sentences mix one-byte and two-byte characters, among them half-width kana, an IBM
    // extension and a NEC row 13 character, so that pairs start at odd as well as even offsets.
    const QStringList sentences = {
        u"吾輩は猫である。名前はまだ無い。\r\n"_qs,
        u"どこで生れたかとんと見当がつかぬ。何でも薄暗いじめじめした所でニャーニャー泣いていた事だけは記憶している。"_qs,
        u"髙橋さんの会議は①番の部屋で、午後３時～４時です。\r\n"_qs,
        u"ｶﾀｶﾅの店名「ｺｰﾋｰ館」も、ＡＢＣ（全角）も混じる。"_qs,
        u"㈱山田商事　〒100-0001　東京都千代田区　℡03-1234-5678\r\n"_qs,
        u"Mixed ASCII: From: yamada@example.jp, Subject: お知らせ\r\n"_qs,
    };
    QByteArray out;
    // Whole sentences are appended, so the result may run past `size` by less than one sentence,
    // and it does not end in half a character.
    while (out.size() < size)
        out += Codes::toSjis(sentences[random.bounded(int(sentences.size()))]);
    return out;
}

// Runs the installed nkf as a reference and returns its standard output. A program that fails to
// start or hangs past 30 seconds yields empty or partial output, which shows up as a failed
// comparison in the caller.
QByteArray nkf(const QStringList &args, const QByteArray &input)
{
    QProcess p;
    p.start(QStringLiteral("nkf"), args);
    p.write(input);
    // nkf reads standard input to its end, so without closing the channel it would go on waiting
    // for more and the wait below would run into its limit.
    p.closeWriteChannel();
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

} // namespace

// Qt Test runs each private slot as a test. A slot whose name ends in _data fills a table first,
// and its namesake then runs once for each row, so renaming one without the other cuts the tie.
// QFETCH reads a column by name and type, and both must match addColumn.
class TestKanji : public QObject {
    Q_OBJECT
private slots:
    void workedPairs_data()
    {
        // Both codes are packed as lead byte times 256 plus trail byte. For あ, JIS 0x2422 is lead
        // 0x24 and trail 0x22, and becomes 0x82 and 0xA0: two JIS rows share one Shift_JIS lead,
        // and the even row takes the upper trails, here 0x22 + 0x7E.
        QTest::addColumn<int>("jis");
        QTest::addColumn<int>("sjis");
        QTest::newRow("あ") << 0x2422 << 0x82A0;
        QTest::newRow("ぁ") << 0x2421 << 0x829F;
        QTest::newRow("亜") << 0x3021 << 0x889F;
        QTest::newRow("full-width space") << 0x2121 << 0x8140;
        QTest::newRow("山") << 0x3B33 << 0x8E52;
        QTest::newRow("田") << 0x4544 << 0x9363;
        // The row where the lead byte jumps: row 62 ends at 0x9FFC, and row 63 continues at
        // 0xE040, leaving out 0xA0 to 0xDF where the single-byte half-width kana lie.
        QTest::newRow("row 63 first") << 0x5F21 << 0xE040;
        QTest::newRow("last place") << 0x7E7E << 0xEFFC;
        QTest::newRow("① NEC row 13") << 0x2D21 << 0x8740;
    }
    void workedPairs()
    {
        QFETCH(int, jis);
        QFETCH(int, sjis);
        // Both functions rewrite lead and trail in place, so the values are packed again for the
        // comparison, then split afresh from the expected code for the way back.
        int lead = jis >> 8, trail = jis & 0xFF;
        QVERIFY(JisToSjis(lead, trail));
        QCOMPARE(lead << 8 | trail, sjis);
        lead = sjis >> 8;
        trail = sjis & 0xFF;
        QVERIFY(SjisToJis(lead, trail));
        QCOMPARE(lead << 8 | trail, jis);
    }

    // Covers the whole 94 by 94 grid, 8836 places, whether or not a character is assigned there:
    // the rule is plain arithmetic and knows nothing of assignments.
    void everyPlaceRoundTrips()
    {
        for (int r = 0x21; r <= 0x7E; ++r) {
            for (int c = 0x21; c <= 0x7E; ++c) {
                int lead = r, trail = c;
                QVERIFY(JisToSjis(lead, trail));
                // The round trip alone would also pass if both directions shared the same mistake,
                // so the halfway result is checked to be a lead and a trail byte.
                QVERIFY(IsSjisLead(uchar(lead)) && IsSjisTrail(uchar(trail)));
                QVERIFY(SjisToJis(lead, trail));
                // Compared by hand so that the failure names the place; the numbers in the message
                // are decimal.
                if (lead != r || trail != c)
                    QFAIL(qPrintable(QStringLiteral("place %1 %2 came back as %3 %4").arg(r).arg(c).arg(lead).arg(trail)));
            }
        }
    }

    void pairsOutsideTheRule_data()
    {
        // Chooses the direction: true sends the code through JisToSjis, false through SjisToJis.
        QTest::addColumn<bool>("fromJis");
        QTest::addColumn<int>("code");
        QTest::newRow("JIS trail 0x20") << true << 0x2420;
        QTest::newRow("JIS CR LF") << true << 0x0D0A;
        QTest::newRow("JIS 0x7F") << true << 0x7F21;
        // The arithmetic reaches 0xEFFC at the most, for the last JIS place 0x7E7E, so leads from
        // 0xF0 up have no JIS place by this rule.
        QTest::newRow("user-defined F040") << false << 0xF040;
        QTest::newRow("IBM FA40") << false << 0xFA40;
        // Trail bytes skip 0x7F: they run from 0x40 to 0x7E and go on at 0x80.
        QTest::newRow("trail 0x7F") << false << 0x817F;
    }
    void pairsOutsideTheRule()
    {
        QFETCH(bool, fromJis);
        QFETCH(int, code);
        int lead = code >> 8, trail = code & 0xFF;
        QVERIFY(!(fromJis ? JisToSjis(lead, trail) : SjisToJis(lead, trail)));
        // A refused pair is also zeroed, so a caller that ignores the return value cannot go on
        // with half-converted bytes.
        QCOMPARE(lead, 0);
        QCOMPARE(trail, 0);
    }

    // DecodeJis turns kanji runs into Shift_JIS and drops their escapes, while half-width kana
    // runs keep theirs. The rows fix where each kind of run ends and what happens to a chunk that
    // breaks off in the middle.
    void ownDecoder_data()
    {
        QTest::addColumn<QByteArray>("chunk");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("あ") << QByteArray("\x1b$B$\"\x1b(B") << QByteArray("\x82\xa0");
        // The literal is split before b because a hex escape takes as many hex digits as follow:
        // "\x9fb" would be read as one number.
        QTest::newRow("亜 by ESC $ @") << QByteArray("a\x1b$@0!\x1b(Jb") << QByteArray("a\x88\x9f" "b");
        // 0x24 0x20 has a trail below 0x21. The two bytes together become one 〓 (81 AC), so the
        // blank is consumed with the pair.
        QTest::newRow("invalid pair is marked") << QByteArray("\x1b$B$ \x1b(Bx") << QByteArray("\x81\xacx");
        // After the line end, "ab" is ASCII again. If the run went on, the two letters would be
        // taken as the pair 0x6162.
        QTest::newRow("line end ends the run and is kept")
            << QByteArray("\x1b$B$\"\r\nab") << QByteArray("\x82\xa0\r\nab");
        // ｱ by ESC ( I: the kana run stays for the converter, always closed.
        QTest::newRow("ESC ( I run stays, closed at the end") << QByteArray("\x1b(I1") << QByteArray("\x1b(I1\x1b(B");
        QTest::newRow("ESC ( B that ends a kana run is kept")
            << QByteArray("\x1b(I1\x1b(Bab") << QByteArray("\x1b(I1\x1b(Bab");
        // The closing ESC ( B has to come before the Shift_JIS bytes, or they would stand inside a
        // kana run for whoever reads the result next.
        QTest::newRow("kana run ended by ESC $ B is closed before the kanji")
            << QByteArray("\x1b(I1\x1b$B$\"\x1b(B") << QByteArray("\x1b(I1\x1b(B\x82\xa0");
        QTest::newRow("line end closes a kana run")
            << QByteArray("\x1b(I1\r\nab") << QByteArray("\x1b(I1\x1b(B\r\nab");
        QTest::newRow("ESC & @ dropped") << QByteArray("\x1b&@\x1b$B$\"\x1b(B") << QByteArray("\x82\xa0");
        QTest::newRow("ESC $ ( D stays") << QByteArray("\x1b$(D") << QByteArray("\x1b$(D");
        QTest::newRow("ESC and another character") << QByteArray("\x1bKx") << QByteArray("\x1bKx");
        // An unfinished chunk comes back whole: here even the complete pair before the lone ESC
        // stays undecoded. That keeps the bytes in one code, so they can be decoded again once the
        // rest is joined on.
        QTest::newRow("ends with ESC: unchanged") << QByteArray("\x1b$B$\"\x1b") << QByteArray("\x1b$B$\"\x1b");
        QTest::newRow("ends with ESC $: unchanged") << QByteArray("ab\x1b$") << QByteArray("ab\x1b$");
        QTest::newRow("ends with half a pair: unchanged") << QByteArray("\x1b$B$") << QByteArray("\x1b$B$");
        QTest::newRow("no escape: ASCII") << QByteArray("+OK 2 320\r\n") << QByteArray("+OK 2 320\r\n");
    }
    void ownDecoder()
    {
        QFETCH(QByteArray, chunk);
        DecodeJis(chunk);
        QTEST(chunk, "expected");
    }

    // Rows for receivedForms, which reads them through sm(). Since that passes through Shift_JIS,
    // a character the code lacks is expected as 〓.
    void receivedForms_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("expected");
        // こんにちは in ISO-2022-JP
        QTest::newRow("ISO-2022-JP body") << QByteArray("\x1b$B$3$s$K$A$O\x1b(B\r\n") << u"こんにちは\r\n"_qs;
        QTest::newRow("ISO-2022-JP line end in run") << QByteArray("\x1b$B$\"\r\nabc") << u"あ\r\nabc"_qs;
        QTest::newRow("ISO-2022-JP Windows row 13 ①") << QByteArray("\x1b$B-!\x1b(B") << u"①"_qs;
        QTest::newRow("ISO-2022-JP NEC-selected IBM 髙") << QByteArray("\x1b$B|b\x1b(B") << u"髙"_qs;
        QTest::newRow("half-width kana by ESC ( I") << QByteArray("\x1b(I1\x1b(Bx") << u"ｱx"_qs;
        // Between SO and SI, "1" (0x31) stands for 0xB1, which is ｱ. The literal is broken after
        // \x0e so that the digits are not drawn into the escape.
        QTest::newRow("half-width kana by SO/SI") << QByteArray("\x0e" "12\x0fx") << u"ｱｲx"_qs;
        // Unlike DecodeJis, the converter marks the bad pair and still keeps its blank.
        QTest::newRow("ISO-2022-JP half pair") << QByteArray("\x1b$B$ \x1b(Bok") << u"〓 ok"_qs;
        // 山田 as encoded-words
        QTest::newRow("B ISO-2022-JP") << QByteArray("=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=") << u"山田"_qs;
        // The Base64 holds ESC $ B, the pair 0x7642 and ESC ( B. Row 0x76 has no character, so the
        // pair gives a single mark.
        QTest::newRow("B ISO-2022-JP with a carrier emoji") << QByteArray("=?ISO-2022-JP?B?GyRCdkIbKEI=?=") << u"〓"_qs;
        QTest::newRow("Q ISO-2022-JP") << QByteArray("=?iso-2022-jp?q?=1B$B;3ED=1B(B?=") << u"山田"_qs;
        QTest::newRow("B UTF-8") << QByteArray("=?UTF-8?B?5bGx55Sw?=") << u"山田"_qs;
        QTest::newRow("Q UTF-8") << QByteArray("=?utf-8?Q?=E5=B1=B1=E7=94=B0?=") << u"山田"_qs;
        QTest::newRow("B Shift_JIS") << QByteArray("=?Shift_JIS?B?jlKTYw==?=") << u"山田"_qs;
        QTest::newRow("B EUC-JP") << QByteArray("=?EUC-JP?B?u7PFxA==?=") << u"山田"_qs;
        // In Q encoding an underscore stands for a blank.
        QTest::newRow("Q US-ASCII") << QByteArray("=?us-ascii?q?Hello_World?=") << u"Hello World"_qs;
        QTest::newRow("Q ISO-8859-1") << QByteArray("=?ISO-8859-1?Q?5=D73?=") << u"5×3"_qs;
        QTest::newRow("alias iso-2022-jp-ms") << QByteArray("=?ISO-2022-JP-MS?B?GyRCLSEbKEI=?=") << u"①"_qs;
        QTest::newRow("alias cp932") << QByteArray("=?CP932?B?jlKTYw==?=") << u"山田"_qs;
        QTest::newRow("alias windows-31j") << QByteArray("=?Windows-31J?b?jlKTYw==?=") << u"山田"_qs;
        QTest::newRow("alias x-sjis") << QByteArray("=?x-sjis?B?jlKTYw==?=") << u"山田"_qs;
        QTest::newRow("alias shift-jis") << QByteArray("=?SHIFT-JIS?B?jlKTYw==?=") << u"山田"_qs;
        // White space between two neighbouring encoded-words belongs to the encoding and is
        // dropped, as is a folded line end in the next row. Between a word and plain text it is
        // kept.
        QTest::newRow("adjacent words, blank between") << QByteArray("=?UTF-8?B?5bGx?= =?UTF-8?B?55Sw?=") << u"山田"_qs;
        QTest::newRow("adjacent words, folded line")
            << QByteArray("Subject: =?UTF-8?B?5bGx?=\r\n =?ISO-2022-JP?B?GyRCRUQbKEI=?= san") << u"Subject: 山田 san"_qs;
        QTest::newRow("adjacent words, none between") << QByteArray("=?UTF-8?B?5bGx?==?UTF-8?B?55Sw?=") << u"山田"_qs;
        // The first word decodes to E5 B1 and the second to B1. Only together are they 山, so the
        // bytes of neighbouring words must be joined before the charset is decoded.
        QTest::newRow("UTF-8 character split across words") << QByteArray("=?UTF-8?B?5bE=?= =?UTF-8?B?sQ==?=") << u"山"_qs;
        QTest::newRow("word and text keep their blank") << QByteArray("Re: =?UTF-8?B?5bGx?= x") << u"Re: 山 x"_qs;
        QTest::newRow("word glued to text") << QByteArray("abc=?UTF-8?B?5bGx?=def") << u"abc山def"_qs;
        // From here on, a word that cannot be decoded comes out exactly as it was written, so the
        // reader still sees what was sent.
        QTest::newRow("malformed base64 stays") << QByteArray("=?UTF-8?B?5b*x?=") << u"=?UTF-8?B?5b*x?="_qs;
        QTest::newRow("unknown encoding stays") << QByteArray("=?UTF-8?X?abc?=") << u"=?UTF-8?X?abc?="_qs;
        QTest::newRow("unknown charset stays") << QByteArray("=?x-nobody?B?YWJj?=") << u"=?x-nobody?B?YWJj?="_qs;
        QTest::newRow("unterminated stays") << QByteArray("=?UTF-8?B?5bGx x") << u"=?UTF-8?B?5bGx x"_qs;
        // RFC 2047 wants at most 75 characters; mailers send longer ones, and they read too
        QTest::newRow("word longer than 75 characters is read")
            << ("=?UTF-8?B?" + QByteArray("YWJj").repeated(20) + "?=") << QString(u"abc"_qs.repeated(20));
        // A blank ends the search for the closing mark, so text that merely resembles an opener
        // does not swallow the words after it.
        QTest::newRow("word with a blank inside stays")
            << QByteArray("=?UTF-8?B?5bGx 55Sw?=") << u"=?UTF-8?B?5bGx 55Sw?="_qs;
        QTest::newRow("bad Q hex stays") << QByteArray("=?UTF-8?Q?=Z1?=") << u"=?UTF-8?Q?=Z1?="_qs;
        // こんにちは in EUC-JP and UTF-8; ①髙 in Shift_JIS
        QTest::newRow("EUC-JP body") << QByteArray("\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\r\n") << u"こんにちは\r\n"_qs;
        QTest::newRow("UTF-8 body") << QByteArray("\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf")
                                    << u"こんにちは"_qs;
        QTest::newRow("UTF-8 emoji") << QByteArray("a\xf0\x9f\x98\x80" "b") << u"a〓b"_qs;
        QTest::newRow("Shift_JIS Windows-only") << QByteArray("\x87\x40\xfb\xfc") << u"①髙"_qs;
        // Each bad byte gets its own mark, and the text after it is read normally.
        QTest::newRow("invalid bytes do not swallow the rest") << QByteArray("\xff\xfe abc\r\n") << u"〓〓 abc\r\n"_qs;
        QTest::newRow("ASCII") << QByteArray("+OK 2 messages\r\n") << u"+OK 2 messages\r\n"_qs;
        // Escapes that only switch back to ASCII, and the announcer of JIS X 0208-1990
        QTest::newRow("only ESC ( B and ESC ( J: read, not shown")
            << QByteArray("a\x1b(Bb\x1b(Jc\r\n") << u"abc\r\n"_qs;
        QTest::newRow("only SI: read, not shown") << QByteArray("a\x0f" "b\r\n") << u"ab\r\n"_qs;
        QTest::newRow("ESC & @ dropped") << QByteArray("\x1b&@\x1b$B$\"\x1b(B") << u"あ"_qs;
        // The digit on the second line has the same byte as the ｱ on the first. It reads as 1
        // because the line end has closed the kana run.
        QTest::newRow("kana run ends at a line end") << QByteArray("\x1b(I1\r\n1\r\n") << u"ｱ\r\n1\r\n"_qs;
        // Decoded encoded-word text never makes a line of its own: hello CR LF Reply-To: evil@evil.example
        QTest::newRow("CR LF in an encoded-word becomes blanks")
            << QByteArray("Subject: =?UTF-8?B?aGVsbG8NClJlcGx5LVRvOiBldmlsQGV2aWwuZXhhbXBsZQ==?=\r\n")
            << u"Subject: hello  Reply-To: evil@evil.example\r\n"_qs;
        QTest::newRow("C0 controls in an encoded-word become blanks, TAB stays")
            << QByteArray("=?UTF-8?Q?a=01b=09c=1Bd=0Ae?=") << u"a b\tc d e"_qs;
        // A line end with no blank or tab after it is not a fold, so the words belong to separate
        // lines and the line end stays.
        QTest::newRow("words on two lines without a fold stay apart")
            << QByteArray("=?UTF-8?B?5bGx?=\r\n=?UTF-8?B?55Sw?=") << u"山\r\n田"_qs;
    }
    // Each row is read in three ways that must agree: by the converter alone, and by
    // MailText::Decode with the own decoder off and on. With it on, the kanji are already
    // Shift_JIS when the later steps see them, so a wrong guess at the charset would show here.
    void wellFormedJisReadsTheSameWithTheOwnDecoder_data()
    {
        QTest::addColumn<QByteArray>("jis");
        QTest::addColumn<QString>("shown");
        // ｱｲ 山田, ｱ then あ directly, ｱ left open at a line end, ESC & @ before 山田
        QTest::newRow("kana run then kanji run")
            << QByteArray("\x1b(I12\x1b(B \x1b$B;3ED\x1b(B x\r\n") << u"ｱｲ 山田 x\r\n"_qs;
        QTest::newRow("kana run ended by ESC $ B")
            << QByteArray("\x1b(I1\x1b$B$\"\x1b(Bz\r\n") << u"ｱあz\r\n"_qs;
        // Kana, ASCII and kanji on successive lines: the open kana run must affect neither abc nor
        // the あ on the third line.
        QTest::newRow("kana run open at a line end")
            << QByteArray("\x1b(I1\r\nabc\r\n\x1b$B$\"\x1b(B\r\n") << u"ｱ\r\nabc\r\nあ\r\n"_qs;
        QTest::newRow("ESC & @ announcer") << QByteArray("\x1b&@\x1b$B;3ED\x1b(B\r\n") << u"山田\r\n"_qs;
        // 縺０: its Shift_JIS bytes E3 81 82 4F also read as UTF-8 ("あO")
        QTest::newRow("kanji whose Shift_JIS also reads as UTF-8")
            << QByteArray("\x1b$Bea#0\x1b(B\r\n") << u"縺０\r\n"_qs;
        QTest::newRow("kana by SO/SI beside kanji")
            << QByteArray("\x0e" "1\x0f\x1b$B$\"\x1b(B\r\n") << u"ｱあ\r\n"_qs;
        // Rows 85-88 and 93-94 hold no character (one carrier puts its emoji
        // there): each pair is one mark, with nothing of its bytes after it.
        // こ, then 0x7521 0x7522 0x787E 0x7642 (whose second byte alone would be ﾀ)
        // 0x7D21 0x7E7E, then は
        QTest::newRow("carrier emoji rows are one mark a pair")
            << QByteArray("\x1b$B$3u!u\"x~vB}!~~$O\x1b(B\r\n") << u"こ〓〓〓〓〓〓は\r\n"_qs;
        QTest::newRow("carrier emoji beside the NEC-selected row")
            << QByteArray("\x1b$Bu!|b\x1b(B\r\n") << u"〓髙\r\n"_qs;
    }
    void wellFormedJisReadsTheSameWithTheOwnDecoder()
    {
        QFETCH(QByteArray, jis);
        QTEST(sm(jis), "shown");
        for (const bool own : {false, true}) {
            // The received-text path of a fetch, with MyDeCode=0 and MyDeCode=1
            ModPOP3::UseOwnDecoder = own;
            // A fresh copy and a fresh converter for each turn, so that the second reading does
            // not start from anything the first left.
            QByteArray piece = jis;
            ReceivedConverter converter;
            QTEST(MailText::Decode(piece, converter, false), "shown");
        }
        // The flag is static and outlives this test, so it is put back for the tests that follow.
        ModPOP3::UseOwnDecoder = false;
    }

    // The screen's reading of received text: what Shift_JIS holds reads as the
    // converter reads it, what it lacks is kept instead of becoming 〓.
    void receivedTextKeepsWhatShiftJisLacks_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("shown");
        QTest::newRow("UTF-8 emoji") << QByteArray("a\xf0\x9f\x98\x80" "b\r\n") << u"a😀b\r\n"_qs;
        QTest::newRow("UTF-8 Korean, Polish and Latin") << QByteArray("\xec\x95\x88 Za\xc5\xbc Caf\xc3\xa9\r\n")
                                                        << u"안 Zaż Café\r\n"_qs;
        // The wave dash U+301C is shown as the full-width tilde U+FF5E, which is also what the
        // Shift_JIS code 0x8160 decodes to, so both routes show the same character.
        QTest::newRow("UTF-8 wave dash reads as it always did") << QByteArray("10\xe3\x80\x9c" "12\r\n") << u"10～12\r\n"_qs;
        // The yen sign must not fall together with the backslash, whose byte 0x5C some Japanese
        // fonts draw as a yen sign.
        QTest::newRow("UTF-8 yen sign stays a yen sign") << QByteArray("\xc2\xa5" "100\r\n") << u"¥100\r\n"_qs;
        QTest::newRow("UTF-8 Japanese") << QByteArray("\xe5\xb1\xb1\xe7\x94\xb0\r\n") << u"山田\r\n"_qs;
        // こんにちは丂 in EUC-JP: 丂 is JIS X 0212, which Shift_JIS lacks
        QTest::newRow("EUC-JP keeps a JIS X 0212 character")
            << QByteArray("\xa4\xb3\xa4\xf3\xa4\xcb\xa4\xc1\xa4\xcf\x8f\xb0\xa1\r\n") << u"こんにちは丂\r\n"_qs;
        QTest::newRow("encoded-word in EUC-JP keeps a JIS X 0212 character")
            << QByteArray("Subject: =?EUC-JP?B?u7PFxI+woQ==?=\r\n") << u"Subject: 山田丂\r\n"_qs;
        // Byte B3 is ł in ISO-8859-2 but ³ in ISO-8859-1, so the row fails if the named charset is
        // ignored.
        QTest::newRow("encoded-word in ISO-8859-2") << QByteArray("To: =?ISO-8859-2?Q?Miros=B3aw?=\r\n")
                                                    << u"To: Mirosław\r\n"_qs;
        // The character lies above U+FFFF and takes two QString units, so the row also checks that
        // the surrogate pair stays together.
        QTest::newRow("encoded-word in UTF-8 beyond the BMP") << QByteArray("Subject: =?UTF-8?B?8J+OhQ==?=\r\n")
                                                              << u"Subject: 🎅\r\n"_qs;
        QTest::newRow("encoded-word in KOI8-R") << QByteArray("Subject: =?koi8-r?B?8NLJ18XU?=\r\n")
                                                << u"Subject: Привет\r\n"_qs;
        QTest::newRow("encoded-word in ISO-2022-JP") << QByteArray("Subject: =?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=\r\n")
                                                     << u"Subject: 山田\r\n"_qs;
    }
    void receivedTextKeepsWhatShiftJisLacks()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, shown);
        QByteArray piece = input;
        ReceivedConverter converter;
        // True asks for the reading that keeps characters outside Shift_JIS; the test above passes
        // false. The round trip below then decides whether the text fits the code: an emoji turns
        // into 〓 on the way and no longer equals `shown`, so the comparison with the converter is
        // left out for it.
        QCOMPARE(MailText::Decode(piece, converter, true), shown);
        // The converter still speaks Shift_JIS: where the text fits it, both read alike.
        if (Codes::fromSjis(Codes::toSjis(shown)) == shown)
            QCOMPARE(sm(input), shown);
    }

    void receivedForms()
    {
        QFETCH(QByteArray, input);
        QTEST(sm(input), "expected");
    }

    // Compares bytes and not text. 0xFBFC and 0xEEE0 both read as 髙, so a comparison after
    // decoding would miss one being replaced by the other.
    void shiftJisComesOutUnchanged()
    {
        // 山田です。ｱｲ① with an IBM extension 0xFBFC
        const QByteArray text("\x8e\x52\x93\x63\x82\xc5\x82\xb7\x81\x42\xb1\xb2\x87\x40\xfb\xfc\r\n");
        SetNkfOption("sm");
        QCOMPARE(NkfConvert(text), text);
    }

    void converterBoundsNothing()
    {
        QByteArray mail;
        for (int i = 0; i < 50000; ++i)
            mail += "\x1b$B$3$s$K$A$O\x1b(B line\r\n";  // こんにちは line
        SetNkfOption("sm");
        const QByteArray out = NkfConvert(mail);
        // Each line gives 17 bytes: five kana of two bytes, then " line" with 5 and CR LF with 2.
        // The escapes are gone.
        QCOMPARE(out.size(), qsizetype(50000) * 17);
        // Bytes 82 CD are は, the last kana, so the final line is complete and still in step.
        QVERIFY(out.endsWith("\x82\xcd line\r\n"));
    }

    void randomBytesNeverBreakTheConverter()
    {
        // Any bytes at all, in any code the reader might guess: "sm" keeps the text
        // after bad bytes, and "j" stays 7-bit without a NUL.
        QRandomGenerator random(20261220);
        // The fixed seed gives the same bytes on each run, so a failure can be repeated. Every
        // third round gets an opener, alternately an encoded-word start and ESC $ B, at a random
        // place.
        for (int round = 0; round < 3000; ++round) {
            QByteArray bytes(random.bounded(1, 200), Qt::Uninitialized);
            for (char &b : bytes)
                b = char(random.bounded(256));
            // Escape sequences and encoded-word openers make the cases that matter likelier.
            if (round % 3 == 0)
                bytes.insert(random.bounded(bytes.size()), round % 2 ? "\x1b$B" : "=?UTF-8?B?");
            // The line end closes a run left open by the random bytes, so END has to come out as
            // plain ASCII whatever stands before it.
            const QByteArray marked = bytes + "\r\nEND";
            SetNkfOption("sm");
            QVERIFY(NkfConvert(marked).endsWith("\r\nEND"));
            QVERIFY(sevenBitWithoutNul(j(bytes)));
        }
    }

    void crowdedInputConvertsInLinearTime_data()
    {
        // Shapes that once made a scan start again at every mark. Each must come out
        // within a time that a quadratic scan of the same input cannot reach.
        QTest::addColumn<QString>("shape");
        QTest::addColumn<int>("repeats");
        QTest::newRow("ExtractAddress of a field of 64 Ki \"@\"") << u"address"_qs << 64 * 1024;
        // One opener with its text and blank is 14 bytes, so the division gives the count that
        // fills about 1 MiB.
        QTest::newRow("encoded-word openers never closed, 1 MiB") << u"openers"_qs << 1024 * 1024 / 14;
        QTest::newRow("2 Mi characters Shift_JIS lacks") << u"lacking"_qs << 2 * 1024 * 1024;
        // Many medium texts instead of one huge one: a subject of 4096 characters is enough for a
        // quadratic encoder to show after 300 calls.
        QTest::newRow("encoded-word encoder, 300 subjects of 4 Ki characters it lacks") << u"encoder"_qs << 300;
    }
    // All shapes share one timer and one limit, and each branch checks the result too, so a fast
    // answer that is wrong does not pass.
    void crowdedInputConvertsInLinearTime()
    {
        QFETCH(QString, shape);
        QFETCH(int, repeats);
        QElapsedTimer timer;
        timer.start();
        if (shape == u"address") {
            // A field of nothing but @ holds no address to pick out and comes back as it is.
            QCOMPARE(ExtractAddress(QString(repeats, u'@')), QString(repeats, u'@'));
        } else if (shape == u"openers") {
            const QByteArray text = QByteArray("=?UTF-8?B?abc ").repeated(repeats);
            SetNkfOption("sm");
            QCOMPARE(NkfConvert(text), text);
        } else if (shape == u"lacking") {
            // À is not in Shift_JIS: each becomes 〓
            QCOMPARE(Codes::toSjis(QString(repeats, QChar(u'\u00C0'))), QByteArray("\x81\xac").repeated(repeats));
        } else {
            const QString subject(4096, QChar(u'\u00C0'));
            for (int i = 0; i < repeats; ++i)
                QVERIFY(EncodeMimeHeader(subject).size() > 4096);
        }
        // The time includes building the input and the expected value; both are linear and belong
        // to the margin of one second.
        QVERIFY2(timer.elapsed() < 1000, qPrintable(QStringLiteral("%1 ms").arg(timer.elapsed())));
    }

    // Blanks are trimmed at both ends but CR and LF are kept, so a plain trimmed() would be no
    // substitute. A text of blanks alone becomes empty.
    void readingConvention()
    {
        QCOMPARE(ReadConverterOutput("  abc  "), QByteArray("abc"));
        QCOMPARE(ReadConverterOutput("\r\nabc\r\n"), QByteArray("\r\nabc\r\n"));
        QCOMPARE(ReadConverterOutput("   "), QByteArray());
    }

    void jisOutput_data()
    {
        QTest::addColumn<QByteArray>("sjis");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("山田 Taro") << QByteArray("\x8e\x52\x93\x63 Taro") << QByteArray("\x1b$B;3ED\x1b(B Taro");
        // Each line closes its own run and opens it again: a reader that goes back to ASCII at a
        // line end would otherwise show the second kanji as letters.
        QTest::newRow("runs closed before CR LF")
            << QByteArray("\x8e\x52\r\n\x93\x63") << QByteArray("\x1b$B;3\x1b(B\r\n\x1b$BED\x1b(B");
        QTest::newRow("① NEC row 13") << QByteArray("\x87\x40") << QByteArray("\x1b$B-!\x1b(B");
        QTest::newRow("NEC-selected IBM 髙") << QByteArray("\xee\xe0") << QByteArray("\x1b$B|b\x1b(B");
        // 0xFBFC lies beyond the pair arithmetic, so it is sent from its double 0xEEE0, whose JIS
        // place is 0x7C62, the bytes "|b".
        QTest::newRow("IBM 髙 goes as NEC-selected") << QByteArray("\xfb\xfc") << QByteArray("\x1b$B|b\x1b(B");
        QTest::newRow("IBM ∵ goes as row 2") << QByteArray("\xfa\x5b") << QByteArray("\x1b$B\"h\x1b(B");
        QTest::newRow("user-defined is 〓") << QByteArray("\xf0\x40") << QByteArray("\x1b$B\".\x1b(B");
        // B6 is ｶ and DE its voicing mark. The two bytes become the one character ガ at 0x252C.
        QTest::newRow("half-width kana widened, ｶﾞ combined") << QByteArray("\xb6\xde") << QByteArray("\x1b$B%,\x1b(B");
        QTest::newRow("stray byte is 〓") << QByteArray("a\x80" "b") << QByteArray("a\x1b$B\".\x1b(Bb");
        // The length is given because the constructor would otherwise stop at the NUL and test
        // just "a".
        QTest::newRow("NUL dropped") << QByteArray("a\0b", 3) << QByteArray("ab");
    }
    void jisOutput()
    {
        QFETCH(QByteArray, sjis);
        QTEST(j(sjis), "expected");
    }

    void jisOutputIsSevenBitAndEveryLineEndsInAscii()
    {
        QByteArray text;
        // Takes every pair of a valid lead and trail, assigned or not, with a line end after those
        // whose code divides by 7, so that runs are broken at many different characters.
        for (int code = 0x8140; code <= 0xFCFC; ++code)
            if (IsSjisLead(uchar(code >> 8)) && IsSjisTrail(uchar(code & 0xFF)))
                text += char(code >> 8), text += char(code & 0xFF), text += (code % 7 ? "" : "\r\n");
        // Adds each byte once in rising order, so control characters and bytes that belong to no
        // pair go through as well.
        for (int b = 0; b < 0x100; ++b)
            text += char(b);
        const QByteArray out = j(text);
        QVERIFY(sevenBitWithoutNul(out));
        // Splitting at LF is sound because the bytes of a JIS pair lie between 0x21 and 0x7E. The
        // last ESC $ B in a line must have an ESC ( B behind it; a line without any passes.
        for (const QByteArray &line : out.split('\n')) {
            const qsizetype open = line.lastIndexOf("\x1b$B");
            QVERIFY2(open < 0 || line.indexOf("\x1b(B", open) > open, line.constData());
        }
    }

    // Unicode has two characters for the one at 0x8160, and input methods differ in which they
    // produce. Both must reach JIS 0x2141, the bytes "!A", instead of one becoming 〓.
    void waveDashAndTildeBothSend()
    {
        QCOMPARE(Codes::toSjis(u"\u301C"_qs), QByteArray("\x81\x60"));
        QCOMPARE(Codes::toSjis(u"\uFF5E"_qs), QByteArray("\x81\x60"));
        QCOMPARE(j(Codes::toSjis(u"\u301C\uFF5E"_qs)), QByteArray("\x1b$B!A!A\x1b(B"));
    }

    // Each row checks the Shift_JIS version and the QString version, which must give the same
    // text.
    void zenkaku_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain kana") << u"ｱｲｳｴｵ"_qs << u"アイウエオ"_qs;
        QTest::newRow("voiced") << u"ｶﾞｻﾞﾀﾞﾂﾞﾄﾞﾊﾞ"_qs << u"ガザダヅドバ"_qs;
        QTest::newRow("semi-voiced") << u"ﾊﾟﾋﾟﾌﾟﾍﾟﾎﾟ"_qs << u"パピプペポ"_qs;
        QTest::newRow("ｳﾞ") << u"ｳﾞ"_qs << u"ヴ"_qs;
        QTest::newRow("marks alone") << u"ﾞaﾟ"_qs << u"゛a゜"_qs;
        // A mark merges only where a composed character exists. After ｱ or ﾅ it becomes the
        // standalone full-width mark, so nothing is lost.
        QTest::newRow("no composed form") << u"ｱﾞﾅﾟ"_qs << u"ア゛ナ゜"_qs;
        QTest::newRow("punctuation and small kana") << u"｡｢｣､･ｯｰ"_qs << u"。「」、・ッー"_qs;
        QTest::newRow("other text kept") << u"山田 Taro ①"_qs << u"山田 Taro ①"_qs;
        QTest::newRow("runs between other text") << u"前ｶﾞ中ﾊﾟ\r\nｿ後"_qs << u"前ガ中パ\r\nソ後"_qs;
        // The mark must not reach back over a line end to join the kana on the line before.
        QTest::newRow("a mark after a line end stays alone") << u"ｶ\r\nﾞ"_qs << u"カ\r\n゛"_qs;
    }
    void zenkaku()
    {
        QFETCH(QString, input);
        QTEST(Codes::fromSjis(ToZenkakuKana(Codes::toSjis(input))), "expected");
        QTEST(WidenKana(input), "expected");
    }

    void sjisToJisText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("expected");
        QTest::newRow("山田") << u"山田"_qs << QByteArray("\x1b$B;3ED\x1b(B");
        QTest::newRow("山田 Taro") << u"山田 Taro"_qs << QByteArray("\x1b$B;3ED\x1b(B Taro");
        QTest::newRow("abc") << u"abc"_qs << QByteArray("abc");
        QTest::newRow("runs around CR LF") << u"山\r\n田"_qs << QByteArray("\x1b$B;3\x1b(B\r\n\x1b$BED\x1b(B");
        QTest::newRow("half-width kana widened") << u"ｱ"_qs << QByteArray("\x1b$B%\"\x1b(B");
        // U+E000 is Shift_JIS 0xF040, which has no JIS place, so 0x222E, the place of 〓, is sent.
        QTest::newRow("unplaceable is 〓") << u"\uE000"_qs << QByteArray("\x1b$B\".\x1b(B");
        QTest::newRow("empty") << QString() << QByteArray();
    }
    void sjisToJisText()
    {
        QFETCH(QString, text);
        QTEST(SjisToJisText(text), "expected");
    }

    // Names and message bodies go through different functions. The rows are characters outside the
    // plain pair rule, where the two could drift apart.
    void namesTakeTheBodysPlaces_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("geta");  // the character cannot be sent and becomes 〓
        // CP932 lead bytes 0xFA to 0xFC: the body sends them at their NEC-selected places.
        QTest::newRow("髙橋") << u"髙橋"_qs << false;
        QTest::newRow("德") << u"德"_qs << false;
        QTest::newRow("山﨑 太郎") << u"山﨑 太郎"_qs << false;
        QTest::newRow("small roman numeral ⅰ") << u"ⅰ章"_qs << false;
        QTest::newRow("full-width quotation mark") << u"＂引用＂"_qs << false;
        QTest::newRow("user-defined character") << u"\uE000"_qs << true;
    }
    void namesTakeTheBodysPlaces()
    {
        QFETCH(QString, text);
        QFETCH(bool, geta);
        const QByteArray name = SjisToJisText(text);
        QCOMPARE(name, SjisToIso2022Jp(Codes::toSjis(text)));
        // 0x22 0x2E is the JIS place of 〓, so its presence tells whether the character was given
        // up.
        QCOMPARE(name.contains("\x22\x2E"), geta);
        // A character that was replaced cannot come back, so just the others are sent through the
        // header encoder and read again.
        if (!geta)
            QCOMPARE(sm(EncodeMimeHeader(text).toLatin1()), text);
    }

    void base64Vectors_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        // A plain literal streamed into a row is stored as a QString by Qt Test, which fits this
        // column. A QByteArray column needs its type spelled out.
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << QByteArray() << "";
        QTest::newRow("f") << QByteArray("f") << "Zg==";
        QTest::newRow("fo") << QByteArray("fo") << "Zm8=";
        QTest::newRow("foo") << QByteArray("foo") << "Zm9v";
        QTest::newRow("foob") << QByteArray("foob") << "Zm9vYg==";
        QTest::newRow("fooba") << QByteArray("fooba") << "Zm9vYmE=";
        QTest::newRow("foobar") << QByteArray("foobar") << "Zm9vYmFy";
        // FF EF BE splits into the six-bit values 63, 62, 62, 62, which reach the two highest
        // characters of the alphabet.
        QTest::newRow("all bits") << QByteArray("\xff\xef\xbe") << "/+++";
    }
    void base64Vectors()
    {
        QFETCH(QByteArray, bytes);
        QTEST(Base64Encode(bytes), "expected");
        // Valid values are 0 to 63; the first one beyond gives an empty string.
        QCOMPARE(Base64Char(64), QString());
        QCOMPARE(Base64Char(63), QStringLiteral("/"));
    }

    // Plain ASCII is wrapped as well, and a mixed text such as 山田 Taro goes into a single word
    // with its escapes inside. An empty text gives no word at all.
    void encodedWords_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        QTest::newRow("Taro") << u"Taro"_qs << "=?ISO-2022-JP?B?VGFybw==?=";
        QTest::newRow("abc") << u"abc"_qs << "=?ISO-2022-JP?B?YWJj?=";
        QTest::newRow("山田") << u"山田"_qs << "=?ISO-2022-JP?B?GyRCOzNFRBsoQg==?=";
        QTest::newRow("山田 Taro") << u"山田 Taro"_qs << "=?ISO-2022-JP?B?GyRCOzNFRBsoQiBUYXJv?=";
        QTest::newRow("Hello") << u"Hello"_qs << "=?ISO-2022-JP?B?SGVsbG8=?=";
        QTest::newRow("Re: Hello") << u"Re: Hello"_qs << "=?ISO-2022-JP?B?UmU6IEhlbGxv?=";
        QTest::newRow("two blanks") << u"  "_qs << "=?ISO-2022-JP?B?ICA=?=";
        QTest::newRow("empty") << QString() << "";
    }
    void encodedWords()
    {
        QFETCH(QString, text);
        QTEST(EncodeMimeHeader(text), "expected");
    }

    void encodedWordsReadBack()
    {
        // What we write, our own reader decodes back to the text.
        const QString name = u"山田 太郎 ①"_qs;
        // ① lies in NEC row 13, so this also shows that the label ISO-2022-JP on our own words
        // does not keep the reader from accepting that row.
        QCOMPARE(sm(EncodeMimeHeader(name).toLatin1()), name);
    }

    // Received text of 1 MiB in the shapes that made the converter rescan what
    // it had read: it comes out as it should, and in a moment.
    void longReceivedTextsInOnePass_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QByteArray>("expected");
        // 75000 times 14 bytes is 1,050,000. No "?=" occurs anywhere, since each "=?" is followed
        // by a letter, so every opener lacks its end. No blank stands between them to stop the
        // search early.
        const QByteArray unclosed = QByteArray("=?utf-8?B?5bGx").repeated(75000);
        QTest::newRow("encoded-words that never close") << unclosed << unclosed;
    }
    void longReceivedTextsInOnePass()
    {
        QFETCH(QByteArray, input);
        SetNkfOption("sm");
        QElapsedTimer clock;
        clock.start();
        QTEST(NkfConvert(input), "expected");
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed()) + u" ms"_qs));
    }

    // Received Shift_JIS is read through tables taken from iconv; these are
    // characters of every kind, and the bytes no pair takes, as both read them.
    void sjisReadsAsIconvDoes_data()
    {
        QTest::addColumn<QByteArray>("sjis");
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII with CR LF") << QByteArray("abc\r\n") << u"abc\r\n"_qs;
        // The explicit length 3 on both sides keeps the NUL and the b after it.
        QTest::newRow("NUL kept") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\0b", 3);
        QTest::newRow("half-width kana ｱｲ") << QByteArray("\xb1\xb2") << u"ｱｲ"_qs;
        QTest::newRow("kanji 山田") << QByteArray("\x8e\x52\x93\x63") << u"山田"_qs;
        QTest::newRow("full-width tilde ～") << QByteArray("\x81\x60") << u"～"_qs;
        QTest::newRow("the mark 〓 itself") << QByteArray("\x81\xac") << u"〓"_qs;
        QTest::newRow("NEC 13th row ①") << QByteArray("\x87\x40") << u"①"_qs;
        QTest::newRow("IBM extension 髙") << QByteArray("\xfb\xfc") << u"髙"_qs;
        // Two codes read as the same character, so decoding cannot be undone byte for byte.
        QTest::newRow("IBM extension ⅰ, and NEC's copy of it") << QByteArray("\xfa\x40\xee\xef") << u"ⅰⅰ"_qs;
        // Ten leads, 0xF0 to 0xF9, with 188 trails each make 1880 codes, or 0x758, so the last one
        // is U+E000 + 0x757 = U+E757.
        QTest::newRow("user-defined area, first and last") << QByteArray("\xf0\x40\xf9\xfc") << u"\uE000\uE757"_qs;
        QTest::newRow("lone lead byte at the end") << QByteArray("a\x8e") << u"a〓"_qs;
        // The lead alone is marked and the byte after it is read again by itself, so the blank and
        // 0x7F survive.
        QTest::newRow("lead byte before a byte no pair takes") << QByteArray("\x81\x20\x88\x7f") << u"〓 〓\x7f"_qs;
        // The first 0x88 is followed by a line feed, which stays a line feed; the next 0x88 starts
        // 亜 as if nothing had gone wrong.
        QTest::newRow("lead byte before a lead byte") << QByteArray("\x88\x0a\x88\x9f") << u"〓\n亜"_qs;
        QTest::newRow("bytes no code takes: 0x80, 0xA0, 0xFD-0xFF") << QByteArray("\x80\xa0\xfd\xfe\xff") << u"〓〓〓〓〓"_qs;
    }
    // The expected text is checked against both decoders, so a row also shows what iconv itself
    // does and not just that the two agree.
    void sjisReadsAsIconvDoes()
    {
        QFETCH(QByteArray, sjis);
        QTEST(Codes::fromSjis(sjis), "text");
        QTEST(Codes::decode("CP932", sjis), "text");
    }

    // The table decoder against iconv itself on every byte, every pair in every
    // neighbourhood, and megabytes of random bytes and of Japanese text.
    void sjisTableAgreesWithIconv_data()
    {
        QTest::addColumn<QList<QByteArray>>("inputs");
        QList<QByteArray> singles;
        for (int b = 0; b < 256; ++b)
            singles.append(QByteArray(1, char(b)));
        QTest::newRow("every byte alone") << singles;
        // Makes all 65536 two-byte strings, including those that are no pair, with fixed
        // neighbours. The neighbours matter because a decoder out of step after a bad pair would
        // take the following byte wrongly.
        const auto everyPair = [](const QByteArray &before, const QByteArray &after) {
            QList<QByteArray> pairs;
            pairs.reserve(65536);
            for (int code = 0; code < 65536; ++code)
                pairs.append(before + char(code >> 8) + char(code & 0xFF) + after);
            return pairs;
        };
        QTest::newRow("every pair at the end") << everyPair({}, {});
        QTest::newRow("every pair, then ASCII") << everyPair({}, "a");
        QTest::newRow("every pair, then half-width kana") << everyPair({}, "\xb1");
        QTest::newRow("every pair, then a byte no code takes") << everyPair({}, "\x80");
        QTest::newRow("every pair, then a lone lead byte") << everyPair({}, "\x88");
        QTest::newRow("every pair, then a kanji") << everyPair({}, "\x88\x9f");
        // The extra 0x88 may claim the first byte of each pair as its trail, which shifts the
        // reading of the second.
        QTest::newRow("every pair after a lead byte") << everyPair("\x88", {});

        // One generator feeds the noise, the prose and the mixture in this order, so a change to
        // one of them changes the data of those after it.
        QRandomGenerator random(20261220);
        QByteArray noise(4 * 1024 * 1024, Qt::Uninitialized);
        for (char &b : noise)
            b = char(random.bounded(256));
        QTest::newRow("4 MiB of random bytes") << QList<QByteArray>{noise};
        QTest::newRow("3 MiB of Japanese prose") << QList<QByteArray>{japaneseProse(3 * 1024 * 1024, random)};
        // Every character the code has, one after another in a random order.
        QList<QByteArray> characters;
        // A byte that iconv marks as 〓 is no character by itself, so lead bytes and unused codes
        // stay out of the list.
        for (int b = 0; b < 256; ++b)
            if (Codes::decode("CP932", QByteArray(1, char(b))) != u"〓"_qs)
                characters.append(QByteArray(1, char(b)));
        for (int code = 0x8100; code < 0x10000; ++code) {
            const QByteArray pair{char(code >> 8), char(code & 0xFF)};
            // One unit from two bytes means iconv took them together as a pair. Two bytes read
            // apart give two units and are left out.
            if (Codes::decode("CP932", pair).size() == 1)
                characters.append(pair);
        }
        // Whole characters are joined, so pairs of every kind meet single bytes at shifting
        // offsets without any broken input in between.
        QByteArray mixed;
        while (mixed.size() < 3 * 1024 * 1024)
            mixed += characters[random.bounded(int(characters.size()))];
        QTest::newRow("3 MiB of every character in a random order") << QList<QByteArray>{mixed};
    }
    void sjisTableAgreesWithIconv()
    {
        QFETCH(QList<QByteArray>, inputs);
        QCOMPARE(firstDisagreement(inputs), QString());
    }

    void agreesWithNkf()
    {
        // Fails instead of skipping, so a machine without nkf cannot report success with this
        // comparison left out.
        if (QStandardPaths::findExecutable(QStringLiteral("nkf")).isEmpty())
            QFAIL("nkf is not installed; the test command installs it");
        // JIS X 0208 text without Windows-only characters: both converters give the same bytes.
        QByteArray sjis;
        for (int code : {0x8140, 0x82A0, 0x889F, 0x8E52, 0x9363, 0xEAA4, 0x8160})
            sjis += char(code >> 8), sjis += char(code & 0xFF);
        sjis += " mixed ASCII\r\n\x82\xa0\x82\xa2\r\n";
        QCOMPARE(j(sjis), nkf({u"-j"_qs, u"-S"_qs}, sjis));
        // The way back starts from nkf's own output, so it does not depend on what our converter
        // wrote.
        const QByteArray jis = nkf({u"-j"_qs, u"-S"_qs}, sjis);
        // Needed because j() above has left the converter in mode "j".
        SetNkfOption("sm");
        QCOMPARE(NkfConvert(jis), nkf({u"-s"_qs, u"-m"_qs, u"-J"_qs}, jis));
    }
};

// Guiless gives the test an application object without a display, so it can run on a server. The
// generated moc file is included below because the Q_OBJECT class is declared in this source file
// and not in a header.
QTEST_GUILESS_MAIN(TestKanji)
#include "tst_kanji.moc"
