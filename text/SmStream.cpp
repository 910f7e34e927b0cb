#include "SmStream.h"

#include "EncodedWords.h"
#include "JapaneseDecode.h"
#include "KanjiConverter.h"

#include <algorithm>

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

qsizetype SmStream::cutPoint(qsizetype limit, qsizetype end) const
{
    const qsizetype n = pending_.size();
    const char *p = pending_.constData();
    // The last good cut up to the limit, else the first after it; never past `end`.
    qsizetype best = -1;
    for (qsizetype i = pending_.indexOf('\n'); i >= 0 && i + 1 < n && i + 1 <= end; i = pending_.indexOf('\n', i + 1)) {
        const char next = p[i + 1];
        if (next == ' ' || next == '\t' || next == '\r' || next == '\n' || next == '=')
            continue;
        if (i + 1 > limit && best >= 0)
            break;
        best = i + 1;
        if (best > limit)
            break;
    }
    return best;
}

void SmStream::writeDecoded(const QByteArray &sjis)
{
    const QByteArray out = DecodeEncodedWords(sjis);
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
        for (; scanned_ < n && (atEnd || scanned_ + 2 < n); ++scanned_)
            if (decidesJis(p, scanned_, n)) {
                jis_ = true;
                break;
            }
    }
    if (!jis_) {
        // Clear 7-bit lines before the first unclear byte go out as they are.
        qsizetype clear = 0;
        while (clear < scanned_ && !unclear(pending_[clear]))
            ++clear;
        if (atEnd && clear == pending_.size()) {
            writeDecoded(pending_);
        } else if (atEnd) {
            writeDecoded(NkfConvert(pending_));  // the code is told from all of it
        } else if (const qsizetype cut = cutPoint(clear, clear); cut > 0) {
            writeDecoded(pending_.first(cut));
            pending_.remove(0, cut);
            scanned_ -= cut;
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
        const qsizetype cut = cutPoint(pieceSize_, pending_.size());
        if (cut <= 0)
            return;  // one long line: it waits for its end
        convertJis(QByteArrayView(pending_).first(cut));
        pending_.remove(0, cut);
    }
}
