#include "SmStream.h"

#include "EncodedWords.h"
#include "JapaneseDecode.h"
#include "KanjiConverter.h"

#include <algorithm>
#include <optional>

namespace {

// An escape or shift at p[i] that makes the whole read as ISO-2022-JP: the
// converter's own guess is asked about the few bytes from there.
bool decidesJis(const char *p, qsizetype i, qsizetype n)
{
    if (p[i] != 0x1B && p[i] != 0x0E && p[i] != 0x0F)
        return false;
    return GuessInputCode(QByteArrayView(p + i, std::min<qsizetype>(4, n - i))) == InputCode::Iso2022Jp;
}

// A byte that some reading treats otherwise than as itself.
bool unclear(char c)
{
    return uchar(c) >= 0x80 || c == 0x1B || c == 0x0E || c == 0x0F;
}

// Where the last escape that sets the ISO-2022-JP mode starts, or -1.
qsizetype lastModeEscape(QByteArrayView piece)
{
    for (qsizetype i = piece.size() - 3; i >= 0; --i) {
        if (piece[i] != 0x1B)
            continue;
        const char d = piece[i + 1], e = piece[i + 2];
        if ((d == '$' && (e == 'B' || e == '@' || e == '(')) || (d == '(' && (e == 'B' || e == 'J' || e == 'H' || e == 'I')))
            return i;
    }
    return -1;
}

const QByteArray KanaEscape("\x1b(I");

} // namespace

SmStream::SmStream(Writer write, qsizetype pieceSize) : write_(std::move(write)), pieceSize_(pieceSize)
{
    SetNkfOption("sm");
}

void SmStream::Add(QByteArrayView bytes)
{
    pending_.append(bytes);
    flush(false);
}

void SmStream::Finish()
{
    flush(true);
}

// Whether no run of encoded-words crosses the line end at `lf`. The decoder joins
// words over a line end only where the line ends in "?=" and blanks and the next
// begins with white space; it reads the converted text, from which escapes and
// shifts are gone, so the bytes they may be made of are passed over (a letter
// passed over that was text only keeps a line end that could have been cut).
// Nothing when what follows is not known yet.
std::optional<bool> SmStream::mayCutAfter(qsizetype lf)
{
    const auto hidden = [](char c) {
        return c == 0x1B || c == 0x0E || c == 0x0F || c == '$' || c == '(' || c == '&' || c == '@' || c == 'B'
            || c == 'J' || c == 'H' || c == 'I';
    };
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r'; };
    const char *p = pending_.constData();
    const qsizetype n = pending_.size();
    // The UTF-8 reading drops a byte-order mark that begins what it converts, so
    // no piece begins with one.
    if (p[lf + 1] == '\xEF') {
        if (lf + 3 >= n)
            return std::nullopt;
        if (p[lf + 2] == '\xBB' && p[lf + 3] == '\xBF')
            return false;
    }
    qsizetype next = lf == hiddenAfter_ ? hiddenTo_ : lf + 1;  // go on where the last look stopped
    examined_ += 1;
    for (; next < n && hidden(p[next]); ++next)
        ++examined_;
    if (next == n) {
        hiddenAfter_ = lf;
        hiddenTo_ = n;
        return std::nullopt;
    }
    if (!blank(p[next]) && uchar(p[next]) < 0x80)
        return true;  // no fold
    qsizetype i = lf;
    while (i > 0 && (blank(p[i - 1]) || hidden(p[i - 1])))
        --i;
    const qsizetype equals = i - 1;
    if (equals < 0 || p[equals] != '=') {
        examined_ += lf - i + 1;
        return true;
    }
    i = equals;
    while (i > 0 && hidden(p[i - 1]))
        --i;
    examined_ += lf - i + 1;
    return i == 0 || p[i - 1] != '?';
}

qsizetype SmStream::cutPoint(qsizetype limit, qsizetype end)
{
    const qsizetype n = pending_.size();
    // The last good cut up to the limit, else the first after it; never past `end`.
    // Line ends before noCutBefore_ were looked at already: none was good.
    qsizetype best = -1, from = noCutBefore_;
    for (;;) {
        const qsizetype lf = pending_.indexOf('\n', from);
        examined_ += (lf < 0 ? n : lf + 1) - from;
        const std::optional<bool> good = lf < 0 || lf + 1 > end ? std::nullopt : mayCutAfter(lf);
        if (!good) {
            from = lf < 0 ? n : lf;  // looked at again once more has come
            break;
        }
        if (*good) {
            if (lf + 1 > limit && best >= 0) {
                from = lf;
                break;
            }
            best = lf + 1;
            if (best > limit) {
                from = best;
                break;
            }
        }
        from = lf + 1;
    }
    // A cut is always made where one is found, so the line ends between it and
    // `from` (none good) stay looked at.
    noCutBefore_ = from;
    return best;
}

void SmStream::cut(qsizetype at)
{
    pending_.remove(0, at);
    scanned_ = std::max<qsizetype>(scanned_ - at, 0);
    clear_ = std::max<qsizetype>(clear_ - at, 0);
    noCutBefore_ -= at;
    hiddenAfter_ -= at;
    hiddenTo_ -= at;
}

void SmStream::writeDecoded(const QByteArray &sjis)
{
    const QByteArray out = DecodeEncodedWords(sjis, true, WordsIn::ShiftJis, &examined_);
    write_(out);
}

void SmStream::convertJis(QByteArrayView piece)
{
    QByteArray input;
    input.reserve(piece.size() + 3);
    if (kanaOpen_)
        input += KanaEscape;
    input += piece;
    writeDecoded(Iso2022JpToSjis(input));
    // Whether a half-width kana run is open at the end: the converter itself
    // is asked, with a "!" after the last escape that sets a mode.
    const qsizetype at = lastModeEscape(input);
    kanaOpen_ = at >= 0 && Iso2022JpToSjis(input.sliced(at) + '!').endsWith('\xA1');
}

void SmStream::flush(bool atEnd)
{
    if (!jis_) {
        const char *p = pending_.constData();
        const qsizetype n = pending_.size();
        // At the end, an escape's last bytes may be all that is left to see.
        for (; scanned_ < n && (atEnd || scanned_ + 2 < n); ++scanned_, ++examined_)
            if (decidesJis(p, scanned_, n)) {
                jis_ = true;
                break;
            }
    }
    if (!jis_) {
        // Clear 7-bit lines before the first unclear byte go out as they are.
        for (; clear_ < scanned_ && !unclear(pending_[clear_]); ++clear_)
            ++examined_;
        if (atEnd && clear_ == pending_.size()) {
            writeDecoded(pending_);
        } else if (atEnd) {
            write_(NkfConvert(pending_));  // the code is told from all of it; its words are decoded
        } else if (const qsizetype at = cutPoint(clear_, clear_); at > 0) {
            writeDecoded(pending_.first(at));
            cut(at);
        }
        if (atEnd)
            pending_.clear();
        return;
    }
    if (atEnd) {
        convertJis(pending_);
        pending_.clear();
        return;
    }
    while (pending_.size() >= pieceSize_) {
        const qsizetype at = cutPoint(pieceSize_, pending_.size());
        if (at <= 0)
            return;  // one long line: it waits for its end
        convertJis(QByteArrayView(pending_).first(at));
        cut(at);
    }
}
