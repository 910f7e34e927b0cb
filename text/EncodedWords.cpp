#include "EncodedWords.h"

#include "JapaneseDecode.h"

#include <QList>

#include <algorithm>

namespace {

struct Word {
    qsizetype begin = 0;  // position of "=?"
    qsizetype end = 0;    // one past "?="
    QByteArray charset;
    QByteArray bytes;     // the decoded octets, still in the word's charset
};

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool decodeQ(QByteArrayView text, QByteArray *out)
{
    out->clear();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '_') {
            out->append(' ');
        } else if (c == '=') {
            if (i + 2 >= text.size())
                return false;
            const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
            if (hi < 0 || lo < 0)
                return false;
            out->append(char(hi * 16 + lo));
            i += 2;
        } else {
            out->append(c);
        }
    }
    return true;
}

bool decodeB(QByteArrayView text, QByteArray *out)
{
    for (char c : text)
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/'
              || c == '='))
            return false;
    auto result = QByteArray::fromBase64Encoding(text.toByteArray(), QByteArray::AbortOnBase64DecodingErrors);
    if (!result)
        return false;
    *out = *result;
    return true;
}

// Every scan of a word stops at its next "?" or at a character that no word
// holds (white space among them: a word never spans a line). Each "=?" holds a
// "?", so at most three openers share the stretch one word's scan covers, and the
// scan of a whole text stays linear however many "=?" it holds. Words longer
// than the 75 characters of RFC 2047 are read as well: mailers do send them.
// `*examined` grows by the characters the scans looked at.
bool parseWord(const QByteArray &s, qsizetype at, Word *word, qsizetype *examined)
{
    const qsizetype n = s.size();
    qsizetype q1 = at + 2;
    for (; q1 < n && s[q1] != '?'; ++q1) {
        const char c = s[q1];
        if (uchar(c) <= ' ' || uchar(c) >= 0x7F || c == '(' || c == ')' || c == '"') {
            *examined += q1 - at + 1;
            return false;
        }
    }
    *examined += std::min(q1 + 3, n) - at;
    if (q1 == at + 2 || q1 + 3 >= n || s[q1 + 2] != '?')
        return false;
    const QByteArrayView charset = QByteArrayView(s).sliced(at + 2, q1 - at - 2);
    const char encoding = char(s[q1 + 1] | 0x20);
    if (encoding != 'b' && encoding != 'q')
        return false;
    const qsizetype textBegin = q1 + 3;
    qsizetype close = textBegin;
    for (; close < n && s[close] != '?'; ++close)
        if (uchar(s[close]) <= ' ' || uchar(s[close]) >= 0x7F) {
            *examined += close - textBegin + 1;
            return false;
        }
    *examined += std::min(close + 2, n) - textBegin;
    if (close + 1 >= n || s[close + 1] != '=')
        return false;
    const QByteArrayView text = QByteArrayView(s).sliced(textBegin, close - textBegin);
    QByteArray bytes;
    if (!(encoding == 'b' ? decodeB(text, &bytes) : decodeQ(text, &bytes)))
        return false;
    if (!IsKnownCharset(charset.toByteArray()))
        return false;  // nobody knows the charset: the word stays as it stands
    word->begin = at;
    word->end = close + 2;
    word->charset = charset.toByteArray().toLower();
    word->bytes = bytes;
    return true;
}

bool isWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// Decoded text is never more than text: a CR or LF in it would forge a header
// line of its own, so every control character but TAB becomes a blank.
void blankControls(QByteArray &sjis)
{
    sjis.replace('\0', QByteArray());
    for (char &c : sjis)  // Shift_JIS trail bytes are all above 0x3F
        if (uchar(c) < 0x20 && c != '\t')
            c = ' ';
}

// The text of a run of adjacent words, in Shift_JIS or UTF-8.
QByteArray convertRun(const QList<Word> &run, WordsIn code)
{
    QByteArray out;
    for (qsizetype i = 0; i < run.size();) {
        QByteArray joined = run[i].bytes;
        qsizetype j = i + 1;
        while (j < run.size() && run[j].charset == run[i].charset)
            joined += run[j++].bytes;
        QByteArray sjis;
        if (code == WordsIn::Utf8) {
            QString text;
            CharsetToText(run[i].charset, joined, &text);
            sjis = text.toUtf8();
        } else {
            CharsetToSjis(run[i].charset, joined, &sjis);
        }
        blankControls(sjis);  // UTF-8, too, holds no byte below 0x20 but those characters
        out += sjis;
        i = j;
    }
    return out;
}

} // namespace

QByteArray DecodeEncodedWords(const QByteArray &sjis, bool joinAcrossLines, WordsIn code, qsizetype *examined)
{
    qsizetype steps = 0;
    const auto opener = [&](qsizetype from) {
        const qsizetype found = sjis.indexOf("=?", from);
        steps += (found < 0 ? sjis.size() : found + 2) - from;
        return found;
    };
    qsizetype at = opener(0);
    if (at < 0) {
        if (examined)
            *examined += steps;
        return sjis;
    }
    QByteArray out;
    out.reserve(sjis.size());
    qsizetype copied = 0;
    while (at >= 0) {
        Word word;
        if (!parseWord(sjis, at, &word, &steps)) {
            at = opener(at + 1);
            continue;
        }
        QList<Word> run{word};
        for (;;) {
            // Only white space within a line, or one fold (a line end and then a blank or
            // TAB), joins two words.
            qsizetype next = run.last().end, lastLf = -1;
            int lineEnds = 0;
            while (next < sjis.size() && isWhiteSpace(sjis[next])) {
                if (sjis[next] == '\n') {
                    lastLf = next;
                    ++lineEnds;
                }
                ++next;
            }
            steps += next - run.last().end + 1;
            const bool folded = lineEnds == 1 && next > lastLf + 1;
            Word following;
            if ((lineEnds > 0 && (!joinAcrossLines || !folded)) || !QByteArrayView(sjis).sliced(next).startsWith("=?") || !parseWord(sjis, next, &following, &steps))
                break;
            run.append(following);
        }
        out += QByteArrayView(sjis).sliced(copied, word.begin - copied);
        out += convertRun(run, code);
        copied = run.last().end;
        at = opener(copied);
    }
    out += QByteArrayView(sjis).sliced(copied);
    if (examined)
        *examined += steps;
    return out;
}

QString DecodeEncodedWordsInText(const QString &text, bool joinAcrossLines)
{
    if (!text.contains(u"=?"))
        return text;
    return QString::fromUtf8(DecodeEncodedWords(text.toUtf8(), joinAcrossLines, WordsIn::Utf8));
}
