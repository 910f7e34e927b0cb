#include "Codes.h"

#include <iconv.h>

#include <QHash>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <memory>
#include <vector>
#include <stdexcept>

namespace {

constexpr char16_t GetaMark = u'\u3013';
const iconv_t NoConverter = reinterpret_cast<iconv_t>(-1);

// Open converters, one per pair of codes, kept for the run of the program:
// opening one costs far more than converting a short encoded-word, and received
// text converts many of them. A converter is reset to its initial state before
// each use.
class OpenConverters {
public:
    ~OpenConverters() { closeAll(); }

    iconv_t get(const char *to, const char *from)
    {
        const QByteArray key = QByteArray(to) + '\0' + from;
        if (auto it = open_.constFind(key); it != open_.constEnd()) {
            if (it.value() != NoConverter)
                iconv(it.value(), nullptr, nullptr, nullptr, nullptr);
            return it.value();
        }
        if (open_.size() >= 64)  // charset names come from mail: keep the cache bounded
            closeAll();
        const iconv_t cd = iconv_open(to, from);
        open_.insert(key, cd);
        return cd;
    }

private:
    void closeAll()
    {
        for (iconv_t cd : std::as_const(open_))
            if (cd != NoConverter)
                iconv_close(cd);
        open_.clear();
    }

    QHash<QByteArray, iconv_t> open_;
};

iconv_t converter(const char *to, const char *from)
{
    thread_local OpenConverters open;
    return open.get(to, from);
}

[[noreturn]] void unknownCode(const char *code)
{
    throw std::runtime_error(std::string("文字コード ") + code + " は変換出来ません");
}

// Characters found missing from a code, one bit per code point. Text that holds
// many of them (UTF-8 mail in scripts Shift_JIS lacks) then costs one bit test
// per character instead of one failed converter call each.
class LackingCharacters {
public:
    bool has(char32_t c) const { return c < bits_.size() && bits_[c]; }
    void add(char32_t c) { if (c < bits_.size()) bits_[c] = true; }
private:
    std::vector<bool> bits_ = std::vector<bool>(0x110000);
};

// The code point at text[i] and the number of UTF-16 units it takes.
char32_t codePointAt(QStringView text, qsizetype i, qsizetype *units)
{
    const char16_t c = text[i].unicode();
    if (QChar::isHighSurrogate(c) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
        *units = 2;
        return QChar::surrogateToUcs4(c, text[i + 1].unicode());
    }
    *units = 1;
    return c;
}

// The converter is given the input a slice at a time: a checked build checks
// the whole input it is handed at every call, and a text with many bad bytes
// calls it once per bad byte.
constexpr size_t SliceBytes = 4096;

size_t convertSlice(iconv_t cd, char **in, size_t *inLeft, char **out, size_t *outLeft)
{
    size_t slice = std::min(*inLeft, SliceBytes);
    const size_t rest = *inLeft - slice;
    const size_t r = iconv(cd, in, &slice, out, outLeft);
    const int error = errno;
    *inLeft = slice + rest;
    errno = error;
    return r;
}

// Whether an EINVAL only means that the slice ended inside a sequence: more
// input follows, and the call got somewhere, so the next slice completes it.
bool cutBySlice(bool lastSlice, bool progressed)
{
    return errno == EINVAL && !lastSlice && progressed;
}

} // namespace

namespace Codes {

QString decode(const char *code, QByteArrayView bytes)
{
    const iconv_t cd = converter("UTF-16LE", code);
    if (cd == NoConverter)
        unknownCode(code);
    QString out;
    out.reserve(bytes.size());
    char *in = const_cast<char *>(bytes.data());
    size_t inLeft = size_t(bytes.size());
    char buffer[8192];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const char *before = in;
        const bool last = inLeft <= SliceBytes;
        size_t r = convertSlice(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(reinterpret_cast<const QChar *>(buffer), (outPtr - buffer) / 2);
        if (r == size_t(-1) && errno != E2BIG && !cutBySlice(last, in != before)) {
            // EILSEQ, or EINVAL for a sequence cut at the end: mark one byte and go on.
            out.append(QChar(GetaMark));
            ++in;
            --inLeft;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
    return out;
}

namespace {

// Shift_JIS (CP932) as iconv reads it, taken from iconv itself once per run: what
// each byte is on its own, and what each lead byte makes with each byte after it.
// Decoding through them is a load or two per character instead of two gconv
// steps, and gives iconv's own text by construction (NEC and IBM rows,
// user-defined area, the bytes it refuses).
class SjisTables {
public:
    // A byte on its own: its UTF-16 unit, or one of these.
    enum : char32_t { LeadByte = 0x10000, RefusedByte, UnevenByte };
    // A lead byte with the byte after it: the pair's UTF-16 unit, or one of these.
    static constexpr char16_t RefusedPair = 0xFFFF, UnevenPair = 0xFFFE;

    static const SjisTables &get()
    {
        static const SjisTables tables;
        return tables;
    }

    // False when iconv has no CP932: decode() reports it.
    bool usable() const { return usable_; }
    char32_t byte(unsigned char b) const { return single_[b]; }
    char16_t pair(unsigned char lead, unsigned char next) const { return rows_[rowOf_[lead]][next]; }

private:
    struct Reading {
        bool whole = false;     // every byte given was taken
        bool refused = false;   // EILSEQ at the first byte, nothing taken
        bool needsMore = false; // EINVAL at the first byte, nothing taken
        int units = 0;
        char16_t unit = 0;
    };

    static Reading read(iconv_t cd, const unsigned char *bytes, size_t size)
    {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char *in = reinterpret_cast<char *>(const_cast<unsigned char *>(bytes));
        size_t inLeft = size;
        char16_t out[8];
        char *outPtr = reinterpret_cast<char *>(out);
        size_t outLeft = sizeof out;
        const size_t r = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
        const int error = errno;
        Reading reading;
        reading.units = int((sizeof out - outLeft) / 2);
        reading.unit = out[0];
        const bool untouched = inLeft == size && reading.units == 0;
        reading.whole = r != size_t(-1) && inLeft == 0;
        reading.refused = r == size_t(-1) && error == EILSEQ && untouched;
        reading.needsMore = r == size_t(-1) && error == EINVAL && untouched;
        return reading;
    }

    SjisTables()
    {
        const iconv_t cd = iconv_open("UTF-16LE", Codes::ShiftJis);
        if (cd == NoConverter)
            return;
        rows_.push_back({});  // row 0: not a lead byte
        rows_[0].fill(UnevenPair);
        for (int b = 0; b < 256; ++b) {
            const unsigned char alone = static_cast<unsigned char>(b);
            const Reading r = read(cd, &alone, 1);
            if (r.whole && r.units == 1)
                single_[b] = r.unit;
            else if (r.refused)
                single_[b] = RefusedByte;
            else if (r.needsMore)
                single_[b] = LeadByte;
            else
                single_[b] = UnevenByte;  // no unit, or more than one: left to iconv
            if (single_[b] != LeadByte)
                continue;
            rowOf_[b] = std::uint16_t(rows_.size());
            auto &row = rows_.emplace_back();
            for (int next = 0; next < 256; ++next) {
                const unsigned char two[2] = {alone, static_cast<unsigned char>(next)};
                const Reading p = read(cd, two, 2);
                if (p.whole && p.units == 1 && p.unit != RefusedPair && p.unit != UnevenPair)
                    row[next] = p.unit;
                else if (p.refused)  // iconv stops at the lead byte, which alone is then marked
                    row[next] = RefusedPair;
                else
                    row[next] = UnevenPair;
            }
        }
        iconv_close(cd);
        usable_ = true;
    }

    bool usable_ = false;
    char32_t single_[256] = {};
    std::uint16_t rowOf_[256] = {};
    std::vector<std::array<char16_t, 256>> rows_;
};

} // namespace

bool isSjisCharacter(unsigned char lead, unsigned char trail)
{
    const SjisTables &tables = SjisTables::get();
    if (tables.usable() && tables.byte(lead) == SjisTables::LeadByte) {
        const char16_t pair = tables.pair(lead, trail);
        if (pair != SjisTables::UnevenPair)
            return pair != SjisTables::RefusedPair;
    }
    // Refused bytes read as one mark each: a character is one unit.
    const char two[2] = {char(lead), char(trail)};
    return decode(ShiftJis, QByteArrayView(two, 2)).size() == 1;
}

QString fromSjis(QByteArrayView bytes)
{
    const SjisTables &tables = SjisTables::get();
    if (!tables.usable())
        return decode(ShiftJis, bytes);
    // Every input byte makes at most one unit: one allocation, then a cut.
    QString out(bytes.size(), Qt::Uninitialized);
    char16_t *const begin = reinterpret_cast<char16_t *>(out.data());
    char16_t *o = begin;
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const char32_t single = tables.byte(*p);
        if (single < SjisTables::LeadByte) {
            *o++ = char16_t(single);
            ++p;
        } else if (single == SjisTables::LeadByte) {
            const char16_t pair = p + 1 < end ? tables.pair(p[0], p[1]) : SjisTables::RefusedPair;
            if (pair == SjisTables::UnevenPair)
                return decode(ShiftJis, bytes);
            if (pair == SjisTables::RefusedPair) {  // a bad pair, or a lead byte at the end
                *o++ = GetaMark;
                ++p;
            } else {
                *o++ = pair;
                p += 2;
            }
        } else if (single == SjisTables::RefusedByte) {
            *o++ = GetaMark;
            ++p;
        } else {
            return decode(ShiftJis, bytes);
        }
    }
    out.truncate(o - begin);
    return out;
}

namespace {

// Converts a run of text in one go; a character the code lacks becomes `geta`
// and is remembered, so that the caller can step around it next time.
void encodeRun(iconv_t cd, QStringView run, const QByteArray &geta, LackingCharacters &lacking, QByteArray &out)
{
    char *in = reinterpret_cast<char *>(const_cast<QChar *>(run.data()));
    size_t inLeft = size_t(run.size()) * 2;
    char buffer[8192];
    while (inLeft > 0) {
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const char *before = in;
        const bool last = inLeft <= SliceBytes;
        size_t r = convertSlice(cd, &in, &inLeft, &outPtr, &outLeft);
        out.append(buffer, outPtr - buffer);
        if (r == size_t(-1) && errno != E2BIG && !cutBySlice(last, in != before)) {
            out.append(geta);
            qsizetype at = run.size() - qsizetype(inLeft / 2);
            qsizetype units = 1;
            const char32_t c = codePointAt(run, at, &units);
            if (errno == EILSEQ)
                lacking.add(c);
            at += units;
            // Step over the lacking characters that follow without asking iconv again.
            while (at < run.size() && lacking.has(codePointAt(run, at, &units))) {
                out.append(geta);
                at += units;
            }
            in = reinterpret_cast<char *>(const_cast<QChar *>(run.data() + at));
            inLeft = size_t(run.size() - at) * 2;
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
        }
    }
}

} // namespace

namespace {

// What encoding into one code needs besides its converter: its own "〓" (or "?"
// where it has none), and the characters found missing from it so far.
struct EncodingTarget {
    QByteArray geta;
    LackingCharacters lacking;
};

EncodingTarget &targetOf(const char *code, iconv_t cd)
{
    thread_local QHash<QByteArray, std::shared_ptr<EncodingTarget>> known;
    auto &entry = known[QByteArray(code)];
    if (!entry) {
        entry = std::make_shared<EncodingTarget>();
        char16_t mark = GetaMark;
        char *in = reinterpret_cast<char *>(&mark);
        size_t inLeft = sizeof mark;
        char buffer[16];
        char *outPtr = buffer;
        size_t outLeft = sizeof buffer;
        const bool ok = iconv(cd, &in, &inLeft, &outPtr, &outLeft) != size_t(-1) && inLeft == 0;
        entry->geta = ok ? QByteArray(buffer, outPtr - buffer) : QByteArray("?");
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
    return *entry;
}

} // namespace

QByteArray encode(const char *code, QStringView text)
{
    const iconv_t cd = converter(code, "UTF-16LE");
    if (cd == NoConverter)
        unknownCode(code);
    EncodingTarget &target = targetOf(code, cd);
    QByteArray out;
    out.reserve(text.size() * 2);
    qsizetype runStart = 0;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype units = 1;
        const char32_t c = codePointAt(text, i, &units);
        if (target.lacking.has(c)) {
            encodeRun(cd, text.sliced(runStart, i - runStart), target.geta, target.lacking, out);
            out.append(target.geta);
            runStart = i + units;
        }
        i += units;
    }
    encodeRun(cd, text.sliced(runStart), target.geta, target.lacking, out);
    return out;
}

QString throughSjis(QString text)
{
    qsizetype first = 0;
    while (first < text.size() && text[first].unicode() < 0x80)
        ++first;
    if (first == text.size())
        return text;
    // What each BMP character reads as after the trip, found once per run: itself for
    // nearly all that Shift_JIS holds, one of nine others for a few, 0 where it lacks it.
    constexpr char16_t NotYet = 0xFFFF;
    thread_local std::vector<char16_t> trip(0x10000, NotYet);
    QString out;
    out.reserve(text.size());
    out.append(QStringView(text).first(first));
    for (qsizetype i = first; i < text.size();) {
        qsizetype units = 1;
        const char32_t c = codePointAt(text, i, &units);
        char16_t read = 0;  // outside the BMP Shift_JIS holds nothing
        if (c < 0x80) {
            read = char16_t(c);
        } else if (c < 0x10000 && !QChar::isSurrogate(c)) {
            if (trip[c] == NotYet) {
                const char16_t one = char16_t(c);
                const QString back = fromSjis(encode(ShiftJis, QStringView(&one, 1)));
                const bool held = back.size() == 1 && back[0].unicode() >= 0x80 && (back[0] != QChar(GetaMark) || c == GetaMark);
                trip[c] = held ? back[0].unicode() : 0;
            }
            read = trip[c];
        }
        if (read)
            out.append(QChar(read));
        else
            out.append(QStringView(text).sliced(i, units));
        i += units;
    }
    return out;
}

bool isValidUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const unsigned char *>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        const unsigned char c = p[i];
        if (c < 0x80) { ++i; continue; }
        int follow;
        if (c >= 0xC2 && c <= 0xDF) follow = 1;
        else if (c >= 0xE0 && c <= 0xEF) follow = 2;
        else if (c >= 0xF0 && c <= 0xF4) follow = 3;
        else return false;
        for (int k = 1; k <= follow; ++k)
            if (i + k >= n || (p[i + k] & 0xC0) != 0x80)
                return false;
        // Overlong three- and four-byte forms and surrogates.
        if ((c == 0xE0 && p[i + 1] < 0xA0) || (c == 0xED && p[i + 1] >= 0xA0)
            || (c == 0xF0 && p[i + 1] < 0x90) || (c == 0xF4 && p[i + 1] >= 0x90))
            return false;
        i += follow + 1;
    }
    return true;
}

bool isKnown(const QByteArray &code)
{
    return converter("UTF-16LE", code.constData()) != NoConverter;
}

} // namespace Codes
