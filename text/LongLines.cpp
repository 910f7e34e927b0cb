/*
 * Cuts over-long lines while the text is still bytes, so that the dropped part never reaches the
 * converter. TextWithLongLinesCut walks the lines, lets the short ones gather in a run, and at a
 * long one converts the run, then the kept start, and adds the marker. LineCutPoint finds where
 * the kept start ends, stepping back from the limit for UTF-8 and walking forward with unitLength
 * for the double-byte codes.
 */
#include "LongLines.h"

#include "JisPairs.h"

namespace {

using uchar = unsigned char;

// The length of the character (or escape sequence) of `code` at p[i]; at least 1.
qsizetype unitLength(const uchar *p, qsizetype i, qsizetype n, InputCode code, bool &kanji)
{
    const uchar c = p[i];
    const auto has = [&](qsizetype k) { return i + k < n; };
    switch (code) {
    case InputCode::Utf8: {
        // The lead byte promises a length, but only continuation bytes that are there count: E3 81
        // followed by 41 gives 2, and a stray continuation byte gives 1.
        const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
        qsizetype k = 1;
        while (k < length && has(k) && (p[i + k] & 0xC0) == 0x80)
            ++k;
        return k;
    }
    case InputCode::ShiftJis:
        // A lead byte without a valid trail counts alone, so the next byte is read afresh.
        return IsSjisLead(c) && has(1) && IsSjisTrail(p[i + 1]) ? 2 : 1;
    case InputCode::EucJp: {
        const auto inRange = [&](qsizetype k) { return has(k) && p[i + k] >= 0xA1 && p[i + k] <= 0xFE; };
        if (c == 0x8E && has(1) && IsHalfWidthKana(p[i + 1]))
            return 2;
        if (c == 0x8F && inRange(1) && inRange(2))
            return 3;
        return c >= 0xA1 && c <= 0xFE && inRange(1) ? 2 : 1;
    }
    case InputCode::Iso2022Jp:
        if (c == 0x1B && has(2)) {
            const uchar d = p[i + 1], e = p[i + 2];
            if (d == '$' && (e == 'B' || e == '@')) { kanji = true; return 3; }
            if (d == '(' && (e == 'B' || e == 'J' || e == 'H' || e == 'I')) { kanji = false; return 3; }
            // This escape sets no character set here, so `kanji` keeps its value.
            if (d == '&' && e == '@')
                return 3;
            if (d == '$' && e == '(' && has(3) && (p[i + 3] == 'B' || p[i + 3] == '@')) { kanji = true; return 4; }
        }
        if (kanji && c >= 0x21 && c <= 0x7E && has(1) && p[i + 1] >= 0x21 && p[i + 1] <= 0x7E)
            return 2;
        return 1;
    case InputCode::Ascii:
        break;
    }
    return 1;
}

} // namespace

qsizetype LineCutPoint(QByteArrayView line, InputCode code, qsizetype limit)
{
    if (line.size() <= limit)
        return line.size();
    if (code == InputCode::Ascii)
        return limit;
    const auto *p = reinterpret_cast<const uchar *>(line.data());
    if (code == InputCode::Utf8) {
        // Back from the limit over continuation bytes to the start of their character.
        qsizetype at = limit;
        // p[limit] can be read because the line is longer than the limit. With limit 10 and a
        // three-byte character at 9, p[10] is a continuation byte and the cut moves to 9. If three
        // steps back find no lead byte, the bytes are not UTF-8 and the limit itself is used.
        while (at > 0 && limit - at < 3 && (p[at] & 0xC0) == 0x80)
            --at;
        return (p[at] & 0xC0) == 0x80 ? limit : at;
    }
    // Double-byte codes are read from the line's start: a byte alone cannot tell lead from trail.
    bool kanji = false;
    qsizetype i = 0;
    for (;;) {
        const qsizetype next = i + unitLength(p, i, line.size(), code, kanji);
        // A unit ending exactly at the limit is kept. With limit 5 and two-byte characters, i goes
        // 0, 2, 4, and the next end, 6, gives a cut at 4.
        if (next > limit)
            return i;
        i = next;
    }
}

QString LeftOutMarker(qint64 bytes)
{
    return QStringLiteral("…（以下 %1 バイト省略）").arg(bytes);
}

InputCode CharsetLineCode(const QByteArray &charset, QByteArrayView line)
{
    const QByteArray name = charset.toLower();
    if (name.startsWith("iso-2022-jp") || name == "csiso2022jp")
        return InputCode::Iso2022Jp;
    if (name == "utf-8" || name == "utf8")
        return InputCode::Utf8;
    if (name.contains("euc-jp") || name == "eucjp" || name == "cp51932")
        return InputCode::EucJp;
    if (name.contains("jis") || name == "cp932" || name == "windows-31j" || name == "ms_kanji")
        return InputCode::ShiftJis;
    return GuessInputCode(line);
}

QString TextWithLongLinesCut(QByteArrayView bytes, const std::function<InputCode(QByteArrayView)> &code,
                             const std::function<QString(QByteArrayView)> &convert)
{
    // No line can be longer than the whole, so one conversion does.
    if (bytes.size() <= MaxShownLine)
        return convert(bytes);
    QString text;
    qsizetype run = 0;  // the first byte not converted yet
    for (qsizetype pos = 0; pos < bytes.size();) {
        const qsizetype lf = bytes.indexOf('\n', pos);
        const qsizetype next = lf < 0 ? bytes.size() : lf + 1;
        // `end` leaves out the LF and a CR before it, while `next` is past both.
        qsizetype end = lf < 0 ? bytes.size() : lf;
        if (end > pos && bytes[end - 1] == '\r')
            --end;
        if (end - pos > MaxShownLine) {
            const QByteArrayView line = bytes.sliced(pos, end - pos);
            // The code is told from the line's start without a UTF-8 character cut short at its end.
            const qsizetype cut = LineCutPoint(line, code(line.first(LineCutPoint(line, InputCode::Utf8))));
            // The run is empty when two cut lines follow each other, so `convert` must accept an
            // empty view.
            text += convert(bytes.sliced(run, pos - run));
            text += convert(line.first(cut));
            text += LeftOutMarker(line.size() - cut);
            // The line end is copied as it was, CR LF or LF, and is not counted as left out.
            text += QString::fromLatin1(bytes.sliced(end, next - end));
            run = next;
        }
        pos = next;
    }
    text += convert(bytes.sliced(run));
    return text;
}
