// The raw text of the mail being fetched (byte-stuffing undone), kept for the
// MIME view and for nothing else.
//
// Everything is kept until the header block has come whole, up to its first
// empty line, however the data was cut. Then MimeViewApplies decides from the
// header alone: a mail that reads the same without MIME decoding drops what
// was kept and keeps nothing more, so a large plain mail costs no copy of
// itself. A mail whose header never ends is kept whole, for the MIME view to
// judge at the end. Past MaxMimeMailBytes nothing is kept either way.
#pragma once

#include <QByteArray>
#include <QByteArrayView>

class RawMail {
public:
    // Answer data in pieces that may end anywhere.
    void Add(QByteArrayView data);
    // The mail as far as it came; empty once it was found plain or too large.
    const QByteArray &Bytes() const { return bytes_; }
    // The header block ended and shows that the MIME view cannot apply.
    bool Plain() const { return state_ == State::Plain; }
    bool TooLarge() const { return state_ == State::TooLarge; }

private:
    enum class State { Header, Mime, Plain, TooLarge };
    // Takes header lines up to the end of the header block; returns what follows it.
    QByteArrayView takeHeader(QByteArrayView data);
    bool keep(QByteArrayView data);

    State state_ = State::Header;
    QByteArray bytes_;
    qsizetype lineStart_ = 0;  // where the header line being read begins in bytes_
};
