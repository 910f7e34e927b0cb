#include "JapaneseDecode.h"

#include "Codes.h"
#include "JisPairs.h"

namespace {

using uchar = unsigned char;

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
        if (c == 0x8E && i + 1 < n && IsHalfWidthKana(p[i + 1])) { ++f.halfKana; ++i; continue; }
        if (c == 0x8F && inRange(i + 1) && inRange(i + 2)) { ++f.doubleBytes; i += 2; continue; }
        if (c >= 0xA1 && c <= 0xFE && inRange(i + 1)) { ++f.doubleBytes; ++i; continue; }
        f.valid = false;
    }
    return f;
}

void appendGeta(QByteArray &out) { out.append(GetaSjis, 2); }

void appendPair(QByteArray &out, int lead, int trail)
{
    if (JisToSjis(lead, trail)) {
        out.append(char(lead));
        out.append(char(trail));
    } else {
        appendGeta(out);
    }
}

QByteArray lower(const QByteArray &s) { return s.toLower(); }

} // namespace

InputCode GuessInputCode(QByteArrayView bytes)
{
    bool eightBit = false;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const uchar c = uchar(bytes[i]);
        if (c == 0x1B && i + 2 < bytes.size()
            && ((bytes[i + 1] == '$' && (bytes[i + 2] == 'B' || bytes[i + 2] == '@'))
                || (bytes[i + 1] == '(' && bytes[i + 2] == 'I')))
            return InputCode::Iso2022Jp;
        if (c == 0x0E)
            return InputCode::Iso2022Jp;
        eightBit = eightBit || c >= 0x80;
    }
    if (!eightBit)
        return InputCode::Ascii;
    if (Codes::isValidUtf8(bytes))
        return InputCode::Utf8;
    const Fit sjis = fitSjis(bytes);
    const Fit euc = fitEuc(bytes);
    if (sjis.valid != euc.valid)
        return sjis.valid ? InputCode::ShiftJis : InputCode::EucJp;
    // Both fit (or neither): Japanese prose is mostly double-byte characters, so the
    // reading that needs fewer half-width kana to explain the bytes is the likelier one.
    if (euc.doubleBytes > sjis.doubleBytes && sjis.halfKana > euc.halfKana)
        return InputCode::EucJp;
    return InputCode::ShiftJis;
}

QByteArray Iso2022JpToSjis(QByteArrayView bytes)
{
    enum Mode { Ascii, Kanji, Kana } mode = Ascii;
    bool shiftOut = false;  // SO ... SI: half-width katakana
    QByteArray out;
    out.reserve(bytes.size());
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n; ++i) {
        const uchar c = p[i];
        if (c == 0x1B && i + 2 < n) {
            const uchar d = p[i + 1], e = p[i + 2];
            if (d == '$' && (e == 'B' || e == '@')) { mode = Kanji; i += 2; continue; }
            if (d == '(' && (e == 'B' || e == 'J' || e == 'H')) { mode = Ascii; i += 2; continue; }
            if (d == '(' && e == 'I') { mode = Kana; i += 2; continue; }
            if (d == '$' && e == '(' && i + 3 < n && (p[i + 3] == 'B' || p[i + 3] == '@')) {
                mode = Kanji;
                i += 3;
                continue;
            }
        }
        if (c == 0x0E) { shiftOut = true; continue; }
        if (c == 0x0F) { shiftOut = false; continue; }
        if (c == '\r' || c == '\n') {
            // A line end inside a two-byte run ends the run.
            if (mode == Kanji)
                mode = Ascii;
            shiftOut = false;
            out.append(char(c));
            continue;
        }
        if ((mode == Kana || shiftOut) && c >= 0x21 && c <= 0x5F) {
            out.append(char(c + 0x80));
            continue;
        }
        if (mode == Kanji && c >= 0x21 && c <= 0x7E) {
            if (i + 1 < n && p[i + 1] >= 0x21 && p[i + 1] <= 0x7E) {
                appendPair(out, c, p[i + 1]);
                ++i;
            } else {
                appendGeta(out);  // half a pair
            }
            continue;
        }
        out.append(char(c));
    }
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
            out.append(char(p[++i]));
        } else if (c == 0x8F && inRange(i + 1) && inRange(i + 2)) {
            // JIS X 0212: only the characters that CP932 also has survive.
            out.append(Codes::toSjis(Codes::decode("EUC-JP", bytes.sliced(i, 3))));
            i += 2;
        } else if (c >= 0xA1 && c <= 0xFE && inRange(i + 1)) {
            appendPair(out, c - 0x80, p[i + 1] - 0x80);
            ++i;
        } else {
            appendGeta(out);
        }
    }
    return out;
}

QByteArray Utf8ToSjis(QByteArrayView bytes)
{
    return Codes::toSjis(QString::fromUtf8(bytes));
}

QByteArray ReceivedToSjis(QByteArrayView bytes)
{
    switch (GuessInputCode(bytes)) {
    case InputCode::Iso2022Jp: return Iso2022JpToSjis(bytes);
    case InputCode::Utf8: return Utf8ToSjis(bytes);
    case InputCode::EucJp: return EucJpToSjis(bytes);
    case InputCode::Ascii:
    case InputCode::ShiftJis: break;
    }
    return bytes.toByteArray();
}

bool CharsetToSjis(const QByteArray &charset, QByteArrayView bytes, QByteArray *out)
{
    QByteArray name = lower(charset);
    const qsizetype star = name.indexOf('*');  // RFC 2231 language suffix
    if (star >= 0)
        name.truncate(star);
    if (name.startsWith("iso-2022-jp") || name == "csiso2022jp") {
        *out = Iso2022JpToSjis(bytes);
    } else if (name == "shift_jis" || name == "shift-jis" || name == "sjis" || name == "x-sjis"
               || name == "cp932" || name == "windows-31j" || name == "ms_kanji" || name == "csshiftjis"
               || name == "x-ms-cp932" || name == "us-ascii" || name == "ascii") {
        *out = bytes.toByteArray();
    } else if (name == "euc-jp" || name == "x-euc-jp" || name == "eucjp" || name == "euc-jp-ms"
               || name == "cp51932" || name == "cseucpkdfmtjapanese") {
        *out = EucJpToSjis(bytes);
    } else if (name == "utf-8" || name == "utf8") {
        *out = Utf8ToSjis(bytes);
    } else if (!name.isEmpty() && Codes::isKnown(name)) {
        *out = Codes::toSjis(Codes::decode(name.constData(), bytes));
    } else {
        return false;
    }
    return true;
}
