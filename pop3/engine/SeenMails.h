// The mails of the last listing of one mailbox (server and user), by unique id
// (UIDL, RFC 1939), with the header fields the list shows of each and whether
// the user has seen the mail in a listing.
//
// A mail is new until a listing the user saw has shown it: a timed check
// lists and caches headers but marks nothing seen. Every listing replaces the
// set, so the store holds only the mails the server listed last.
//
// One file a mailbox in the data folder, "Seen-" and 16 hexadecimal digits of
// the SHA-256 of "user@host" (FileName): a listing rewrites only its own
// mailbox's file, a damaged file costs only that mailbox its marks, and no
// character of a user or host name ever reaches a file name. The file names
// its mailbox on its second line, so a file that is not this mailbox's
// counts as empty. UTF-8, lines ending in CR LF:
//     OmbrixSeenMails 1
//     Mailbox<TAB>user@host
//     <flags><TAB>uid<TAB>instant<TAB>date<TAB>sender<TAB>subject
// flags: "s" seen, "h" header cached ("-" for neither); instant: seconds since
// 1970 UTC or empty; TAB, CR, LF and backslash in a text written \t \r \n \\.
// Reading is bounded: at most MaxFileBytes, MaxMails mails and MaxLine bytes a
// line; a line that breaks the format is skipped. Written whole through
// ReplaceFile: a full disk keeps the old file, a symlink is replaced.
#pragma once

#include "HeaderSummary.h"
#include "UidlListing.h"

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>
#include <vector>

class SeenMails {
public:
    static constexpr qint64 MaxFileBytes = qint64(64) << 20;
    static constexpr int MaxMails = UidlListing::MaxMails;
    static constexpr qsizetype MaxLine = 8192;

    struct Mail {
        QByteArray uid;
        bool seen = false;
        std::optional<HeaderSummary> header;
    };
    // One mail of a listing as the list shows it.
    struct Row {
        quint32 number;
        QByteArray uid;
        bool isNew;
        std::optional<HeaderSummary> header;  // cached: no TOP needed
    };

    // "user@host", the host without letter case or surrounding blanks.
    static QString MailboxKey(const QString &user, const QString &host);
    static QString FileName(const QString &mailboxKey);
    // The file of a mailbox in the data folder.
    static QString PathFor(const QString &mailboxKey);

    explicit SeenMails(QString mailboxKey = QString()) : key_(std::move(mailboxKey)) {}

    // The store of the file; empty when it is missing, another mailbox's or
    // unreadable (why in `problem`, when given; empty when it was read or missing).
    static SeenMails Load(const QString &path, const QString &mailboxKey, QString *problem = nullptr);
    static SeenMails Parse(const QByteArray &bytes, const QString &mailboxKey);
    QByteArray Serialise() const;
    // Throws FileError (the old file stays) when the file cannot be replaced.
    void Save(const QString &path) const;

    // Each mail of the listing: new or not, and its cached header.
    std::vector<Row> Classify(const std::vector<UidlListing::Entry> &listing) const;
    // The listing replaces the set: mails it does not list go, the others keep
    // what is known of them, new ones come in unseen. `userSaw`: the user saw
    // this listing, so every mail of it is seen from now on.
    void TakeListing(const std::vector<UidlListing::Entry> &listing, bool userSaw);
    // After the user saw the listing taken last: all its mails are seen.
    void MarkSeen();
    void SetHeader(const QByteArray &uid, const HeaderSummary &header);

    const std::vector<Mail> &Mails() const { return mails_; }
    const Mail *Find(const QByteArray &uid) const;
    int NewCount() const;
    const QString &Key() const { return key_; }

private:
    QString key_;
    std::vector<Mail> mails_;
    QHash<QByteArray, qsizetype> index_;
};
