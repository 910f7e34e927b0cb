/*
 * Recognises the code of Japanese bytes and converts them to Shift_JIS or to text. A whole input
 * goes through GuessInputCode to one converter, while ReceivedDecoder judges its input line by
 * line and hands runs of lines in the same code to the same converters. The decoder carries its
 * verdicts and counts from line to line, so the lines of an answer must reach it in order and
 * through one object. The charset functions skip the guessing and choose the converter by name.
 */
#include "JapaneseDecode.h"

#include "Codes.h"
#include "JisPairs.h"

#include <algorithm>

namespace {

using uchar = unsigned char;

// How well some bytes fit one 8-bit code. Counting goes on after valid has dropped to false,
// because sjisOrEuc still compares the counts when both readings fail.
struct Fit {
    bool valid = true;
    qsizetype doubleBytes = 0;
    qsizetype halfKana = 0;
};

Fit fitSjis(QByteArrayView bytes)
{
    Fit f;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = p[i];
        if (c < 0x80) continue;
        if (IsHalfWidthKana(c)) { ++f.halfKana; continue; }
        // The pair is consumed whole, because a trail byte can look like a kana: 0x83 0xB1 is one
        // character, not a stray lead and a kana. A lead byte at the very end has no trail and
        // makes the reading invalid.
        if (IsSjisLead(c) && i + 1 < bytes.size() && IsSjisTrail(p[i + 1])) { ++f.doubleBytes; ++i; continue; }
        f.valid = false;
    }
    return f;
}

Fit fitEuc(QByteArrayView bytes)
{
    Fit f;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c < 0x80) continue;
        const auto inRange = [&](qsizetype k) { return k < n && p[k] >= 0xA1 && p[k] <= 0xFE; };
        // 0x8E introduces one half-width kana and 0x8F a three-byte JIS X 0212 character. Both lie
        // below 0xA1, so these tests cannot take the first byte of an ordinary pair.
        if (c == 0x8E && i + 1 < n && IsHalfWidthKana(p[i + 1])) { ++f.halfKana; ++i; continue; }
        if (c == 0x8F && inRange(i + 1) && inRange(i + 2)) { ++f.doubleBytes; i += 2; continue; }
        if (c >= 0xA1 && c <= 0xFE && inRange(i + 1)) { ++f.doubleBytes; ++i; continue; }
        f.valid = false;
    }
    return f;
}

void appendGeta(QByteArray &out) { out.append(GetaSjis, 2); }

void putGeta(char *&o)
{
    *o++ = GetaSjis[0];
    *o++ = GetaSjis[1];
}

void appendPair(QByteArray &out, int lead, int trail)
{
    // JisToSjis rewrites lead and trail in place, so it must run before isSjisCharacter looks at
    // them. For example, 0x24 0x22 is row 4, cell 2; the even row makes the cell 96, and the
    // result is 0x82 0xA0 (あ).
    if (JisToSjis(lead, trail) && Codes::isSjisCharacter(uchar(lead), uchar(trail))) {
        out.append(char(lead));
        out.append(char(trail));
    } else {
        appendGeta(out);
    }
}

QByteArray lower(const QByteArray &s) { return s.toLower(); }

} // namespace

namespace {

// An escape sequence or shift that the ISO-2022-JP reading acts on starts at p[i].
bool isJisShift(const uchar *p, qsizetype i, qsizetype n)
{
    const uchar c = p[i];
    if (c == 0x0E || c == 0x0F)
        return true;
    // An escape sequence cut off by the end of the input does not count, since both bytes after
    // the ESC are needed to tell what it is.
    if (c != 0x1B || i + 2 >= n)
        return false;
    const uchar d = p[i + 1], e = p[i + 2];
    return (d == '$' && (e == 'B' || e == '@' || e == '(')) || (d == '(' && (e == 'B' || e == 'J' || e == 'H' || e == 'I'))
           || (d == '&' && e == '@');
}

struct Evidence {
    bool eightBit = false;
    bool jis = false;
};

// An 8-bit byte does not end the scan, because a JIS shift further on still outranks it. The scan
// stops at the first shift, so eightBit is only complete while jis is false, and callers must test
// jis first.
Evidence look(QByteArrayView bytes)
{
    Evidence e;
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (p[i] >= 0x80)
            e.eightBit = true;
        else if (!e.jis && isJisShift(p, i, n))
            e.jis = true;
        if (e.jis)
            break;
    }
    return e;
}

// Japanese prose is mostly double-byte characters, so where both readings fit
// (or neither), the one that needs fewer half-width kana to explain the bytes is
// the likelier one.
InputCode sjisOrEuc(const Fit &sjis, const Fit &euc)
{
    if (sjis.valid != euc.valid)
        return sjis.valid ? InputCode::ShiftJis : InputCode::EucJp;
    // The bytes 0xA4 0xA2 fit both codes: two half-width kana in Shift_JIS, one double-byte
    // character in EUC-JP. With 1 > 0 pairs and 2 > 0 kana, EUC-JP wins. Both conditions must
    // hold; a tie in either leaves Shift_JIS.
    if (euc.doubleBytes > sjis.doubleBytes && sjis.halfKana > euc.halfKana)
        return InputCode::EucJp;
    return InputCode::ShiftJis;
}

} // namespace

InputCode GuessInputCode(QByteArrayView bytes)
{
    const Evidence e = look(bytes);
    if (e.jis)
        return InputCode::Iso2022Jp;
    if (!e.eightBit)
        return InputCode::Ascii;
    // UTF-8 has to be tried before the other two, which accept much of it: あい is E3 81 82 E3 81 84
    // in UTF-8, and those six bytes also form three well-formed Shift_JIS pairs.
    if (Codes::isValidUtf8(bytes))
        return InputCode::Utf8;
    return sjisOrEuc(fitSjis(bytes), fitEuc(bytes));
}

QByteArray Iso2022JpToSjis(QByteArrayView bytes)
{
    // The shift state is kept apart from the mode, so SI returns to whatever mode the last escape
    // sequence set.
    enum Mode { Ascii, Kanji, Kana } mode = Ascii;
    bool shiftOut = false;  // SO ... SI: half-width katakana
    // Written through a pointer: no byte grows but half a pair, which becomes "〓".
    QByteArray out(bytes.size() * 2, Qt::Uninitialized);
    char *o = out.data();
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = p[i];
        // A sequence that matches none of the cases below falls through: its ESC is copied to the
        // output and the bytes after it are read in the current mode.
        if (c == 0x1B && i + 2 < n) {
            const uchar d = p[i + 1], e = p[i + 2];
            if (d == '$' && (e == 'B' || e == '@')) { mode = Kanji; i += 2; continue; }
            if (d == '(' && (e == 'B' || e == 'J' || e == 'H')) { mode = Ascii; i += 2; continue; }
            if (d == '(' && e == 'I') { mode = Kana; i += 2; continue; }
            if (d == '&' && e == '@') { i += 2; continue; }  // announces JIS X 0208-1990: nothing to show
            if (d == '$' && e == '(' && i + 3 < n && (p[i + 3] == 'B' || p[i + 3] == '@')) {
                mode = Kanji;
                i += 3;
                continue;
            }
        }
        if (c == 0x0E) { shiftOut = true; continue; }
        if (c == 0x0F) { shiftOut = false; continue; }
        if (c == '\r' || c == '\n') {
            // A line end ends a two-byte or a kana run: every line starts in ASCII.
            mode = Ascii;
            shiftOut = false;
            *o++ = char(c);
            continue;
        }
        // Seven-bit kana codes lie exactly 0x80 below their Shift_JIS bytes: 0x31 becomes 0xB1
        // (ｱ), and the range 0x21 to 0x5F becomes 0xA1 to 0xDF.
        if ((mode == Kana || shiftOut) && c >= 0x21 && c <= 0x5F) {
            *o++ = char(c + 0x80);
            continue;
        }
        if (mode == Kanji && c >= 0x21 && c <= 0x7E) {
            if (i + 1 < n && p[i + 1] >= 0x21 && p[i + 1] <= 0x7E) {
                int lead = c, trail = p[i + 1];
                // Rows Shift_JIS has no character in (one carrier's emoji) are one mark each.
                if (JisToSjis(lead, trail) && Codes::isSjisCharacter(uchar(lead), uchar(trail))) {
                    *o++ = char(lead);
                    *o++ = char(trail);
                } else {
                    putGeta(o);
                }
                // The second byte is consumed even when the pair became a mark; otherwise every
                // later pair in the run would be read one byte out of step.
                ++i;
            } else {
                // The byte after the half pair is left for the next round, so that a line end or
                // an ESC there still takes effect.
                putGeta(o);  // half a pair
            }
            continue;
        }
        *o++ = char(c);
    }
    // Escape sequences and shifts write nothing, so the buffer is cut back to what was really
    // written.
    out.truncate(o - out.constData());
    return out;
}

QByteArray EucJpToSjis(QByteArrayView bytes)
{
    QByteArray out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    const auto inRange = [&](qsizetype k) { return k < n && p[k] >= 0xA1 && p[k] <= 0xFE; };
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c < 0x80) {
            out.append(char(c));
        } else if (c == 0x8E && i + 1 < n && IsHalfWidthKana(p[i + 1])) {
            // Only the prefix is dropped, since the kana byte is the same in both codes: 0x8E 0xB1
            // becomes 0xB1.
            out.append(char(p[++i]));
        } else if (c == 0x8F && inRange(i + 1) && inRange(i + 2)) {
            // JIS X 0212: only the characters that CP932 also has survive.
            out.append(Codes::toSjis(Codes::decode("EUC-JP", bytes.sliced(i, 3))));
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE && inRange(i + 1)) {
            // An EUC-JP pair is the JIS pair with the high bits set, so 0xA4 0xA2 goes on as 0x24
            // 0x22.
            appendPair(out, c - 0x80, p[i + 1] - 0x80);
            ++i;
        } else {
            // Just this one byte is given up; the next one is read afresh, so a stray byte costs a
            // single mark and the text behind it can recover.
            appendGeta(out);
        }
    }
    return out;
}

QByteArray Utf8ToSjis(QByteArrayView bytes)
{
    return Codes::toSjis(QString::fromUtf8(bytes));
}

namespace {

QByteArray toSjisAs(InputCode code, QByteArrayView bytes)
{
    switch (code) {
    case InputCode::Iso2022Jp: return Iso2022JpToSjis(bytes);
    case InputCode::Utf8: return Utf8ToSjis(bytes);
    case InputCode::EucJp: return EucJpToSjis(bytes);
    case InputCode::Ascii:
    case InputCode::ShiftJis: break;
    }
    return bytes.toByteArray();
}

} // namespace

QByteArray ReceivedToSjis(QByteArrayView bytes)
{
    return toSjisAs(GuessInputCode(bytes), bytes);
}

namespace {

// EUC-JP to text as EucJpToSjis reads it, but a JIS X 0212 character that
// Shift_JIS lacks is kept. A 0x8F byte is never part of another character, so
// the text between two of them reads alone as it reads in the whole.
QString eucJpToText(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto inRange = [&](qsizetype k) { return k < bytes.size() && p[k] >= 0xA1 && p[k] <= 0xFE; };
    QString out;
    qsizetype start = 0;
    for (qsizetype at = bytes.indexOf('\x8f'); at >= 0; at = bytes.indexOf('\x8f', at + 1)) {
        // A 0x8F without two valid bytes behind it does not move start, so it stays in the pending
        // stretch and EucJpToSjis marks it there.
        if (!inRange(at + 1) || !inRange(at + 2))
            continue;
        out += Codes::fromSjis(EucJpToSjis(bytes.sliced(start, at - start)));
        out += Codes::throughSjis(Codes::decode("EUC-JP", bytes.sliced(at, 3)));
        start = at + 3;
        // The loop header adds the last step: for a character at 4, start becomes 7, at becomes 6,
        // and the next search begins at 7.
        at += 2;
    }
    out += Codes::fromSjis(EucJpToSjis(bytes.sliced(start)));
    return out;
}

// Text of one code as the screen reads it: what Shift_JIS holds as toSjisAs gives it.
QString toTextAs(InputCode code, QByteArrayView bytes)
{
    switch (code) {
    case InputCode::Utf8: return Codes::throughSjis(QString::fromUtf8(bytes));  // valid UTF-8: nothing to mark
    case InputCode::EucJp: return eucJpToText(bytes);
    case InputCode::Iso2022Jp: return Codes::fromSjis(Iso2022JpToSjis(bytes));
    case InputCode::Ascii:
    case InputCode::ShiftJis: break;
    }
    return Codes::fromSjis(bytes);
}

} // namespace

QString ReceivedToText(QByteArrayView bytes)
{
    return toTextAs(GuessInputCode(bytes), bytes);
}

InputCode ReceivedDecoder::lineCode(QByteArrayView line)
{
    if (sjisDeclared_ && std::any_of(line.begin(), line.end(), [](char c) { return uchar(c) >= 0x80; }))
        return InputCode::ShiftJis;  // what the other lines showed does not count against the declaration
    const Evidence e = look(line);
    if (e.jis)
        return InputCode::Iso2022Jp;
    if (!e.eightBit)
        return InputCode::Ascii;
    // One line that is not UTF-8 rules it out for the rest of the answer, and later lines are no
    // longer tested.
    utf8_ = utf8_ && Codes::isValidUtf8(line);
    // Both fits are gathered even while UTF-8 still holds. If a later line disproves it, the
    // choice between Shift_JIS and EUC-JP then rests on all the 8-bit lines judged so far, not on
    // that line alone.
    const Fit sjis = fitSjis(line), euc = fitEuc(line);
    sjisValid_ = sjisValid_ && sjis.valid;
    eucValid_ = eucValid_ && euc.valid;
    sjisDoubleBytes_ += sjis.doubleBytes;
    sjisHalfKana_ += sjis.halfKana;
    eucDoubleBytes_ += euc.doubleBytes;
    eucHalfKana_ += euc.halfKana;
    if (utf8_)
        return InputCode::Utf8;
    return sjisOrEuc({sjisValid_, sjisDoubleBytes_, sjisHalfKana_}, {eucValid_, eucDoubleBytes_, eucHalfKana_});
}

// Calls lineCode exactly once for each line, in order, because each call changes the state that
// the next one relies on. A last stretch without a line feed counts as a line too.
template <typename Group>
void ReceivedDecoder::eachGroup(QByteArrayView bytes, Group group)
{
    qsizetype groupStart = 0;
    InputCode groupCode = InputCode::Ascii;
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype end = lf < 0 ? bytes.size() : lf + 1;
        const InputCode code = lineCode(bytes.sliced(pos, end - pos));
        // The second condition fails only for the first line, where there is nothing yet to hand
        // over. ASCII, ASCII, UTF-8 gives two calls: the first two lines together, then the third.
        if (code != groupCode && pos > groupStart) {
            group(groupCode, bytes.sliced(groupStart, pos - groupStart));
            groupStart = pos;
        }
        groupCode = code;
        pos = end;
    }
    // This runs for empty input too, so group then gets one empty ASCII view.
    group(groupCode, bytes.sliced(groupStart));
}

namespace {

QByteArray groupToSjis(InputCode code, QByteArrayView group, ReceivedDecoder::JisStep jisStep)
{
    if (code != InputCode::Iso2022Jp || !jisStep)
        return toSjisAs(code, group);
    QByteArray out;
    for (qsizetype pos = 0; pos < group.size();) {
        const qsizetype lf = group.indexOf('\n', pos);
        const qsizetype lineEnd = lf < 0 ? group.size() : lf + 1;
        // The step needs a line of its own that it may change. Its length may change as well, so
        // pos moves on by the line's length in group.
        QByteArray line = group.sliced(pos, lineEnd - pos).toByteArray();
        jisStep(line);
        out += Iso2022JpToSjis(line);
        pos = lineEnd;
    }
    return out;
}

} // namespace

QByteArray ReceivedDecoder::ToSjis(QByteArrayView bytes, JisStep jisStep)
{
    // Neighbouring lines read in the same code are converted together.
    QByteArray out;
    out.reserve(bytes.size());
    eachGroup(bytes, [&](InputCode code, QByteArrayView group) { out += groupToSjis(code, group, jisStep); });
    return out;
}

QString ReceivedDecoder::ToText(QByteArrayView bytes, JisStep jisStep)
{
    // One group, the usual case, is returned as it is made: a long mail line is never copied.
    QString out;
    eachGroup(bytes, [&](InputCode code, QByteArrayView group) {
        // The step works on bytes, so ISO-2022-JP lines that have one go through Shift_JIS first
        // and become text afterwards.
        QString text = code == InputCode::Iso2022Jp && jisStep ? Codes::fromSjis(groupToSjis(code, group, jisStep))
                                                               : toTextAs(code, group);
        if (out.isEmpty())
            out = std::move(text);
        else
            out += text;
    });
    return out;
}

namespace {

enum class Charset { Unknown, Iso2022Jp, ShiftJis, EucJp, Utf8, Other };

bool isShiftJisName(const QByteArray &name)
{
    return name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis" || name == "cp932"
           || name == "windows-31j" || name == "ms_kanji" || name == "csshiftjis" || name == "x-ms-cp932";
}

// Sets *normalName on every path, even for an unknown charset, and IsShiftJisCharset relies on
// that. "ISO-2022-JP*ja" gives "iso-2022-jp".
Charset charsetNamed(const QByteArray &charset, QByteArray *normalName)
{
    QByteArray name = lower(charset);
    const qsizetype star = name.indexOf('*');  // RFC 2231 language suffix
    if (star >= 0)
        name.truncate(star);
    *normalName = name;
    if (name.startsWith("iso-2022-jp") || name == "csiso2022jp")
        return Charset::Iso2022Jp;
    if (isShiftJisName(name) || name == "us-ascii" || name == "ascii")
        return Charset::ShiftJis;
    if (name == "euc-jp" || name == "x-euc-jp" || name == "eucjp" || name == "euc-jp-ms" || name == "cp51932"
        || name == "cseucpkdfmtjapanese")
        return Charset::EucJp;
    if (name == "utf-8" || name == "utf8")
        return Charset::Utf8;
    // Asked last, so the names above reach this file's own converters even if Codes knows them
    // too.
    if (!name.isEmpty() && Codes::isKnown(name))
        return Charset::Other;
    return Charset::Unknown;
}

} // namespace

bool IsKnownCharset(const QByteArray &charset)
{
    QByteArray name;
    return charsetNamed(charset, &name) != Charset::Unknown;
}

bool IsShiftJisCharset(const QByteArray &charset)
{
    QByteArray name;
    charsetNamed(charset.trimmed(), &name);
    // The name is tested rather than the returned Charset, because Charset::ShiftJis also covers
    // us-ascii and ascii.
    return isShiftJisName(name);
}

// The named charset is followed without looking at the bytes. When the result is false, *out is
// left untouched.
bool CharsetToSjis(const QByteArray &charset, QByteArrayView bytes, QByteArray *out)
{
    QByteArray name;
    switch (charsetNamed(charset, &name)) {
    case Charset::Iso2022Jp: *out = Iso2022JpToSjis(bytes); return true;
    case Charset::ShiftJis: *out = bytes.toByteArray(); return true;
    case Charset::EucJp: *out = EucJpToSjis(bytes); return true;
    case Charset::Utf8: *out = Utf8ToSjis(bytes); return true;
    case Charset::Other: *out = Codes::toSjis(Codes::decode(name.constData(), bytes)); return true;
    case Charset::Unknown: break;
    }
    return false;
}

bool CharsetToText(const QByteArray &charset, QByteArrayView bytes, QString *out)
{
    QByteArray name;
    switch (charsetNamed(charset, &name)) {
    case Charset::Utf8: *out = Codes::throughSjis(Codes::decode("UTF-8", bytes)); return true;
    case Charset::Other: *out = Codes::throughSjis(Codes::decode(name.constData(), bytes)); return true;
    case Charset::Unknown: return false;
    case Charset::EucJp: *out = eucJpToText(bytes); return true;
    case Charset::Iso2022Jp:
    case Charset::ShiftJis: break;
    }
    QByteArray sjis;
    // The result can be ignored: only ISO-2022-JP and Shift_JIS get this far, and CharsetToSjis
    // returns true for both.
    CharsetToSjis(charset, bytes, &sjis);
    *out = Codes::fromSjis(sjis);
    return true;
}
