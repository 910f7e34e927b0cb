/*
 * Keeps the seen marks and cached headers of one mailbox between runs, as lines of escaped text.
 * Load reads the bytes and Parse turns them into mails_, with index_ giving the position of each
 * uid in it; Serialise writes the same fields back for Save. In between, Classify compares a fresh
 * listing with the store and TakeListing then makes it the new set. When the user sees the
 * listing, Classify has to come first, since TakeListing marks those mails seen.
 */
#include "SeenMails.h"

#include "Codes.h"
#include "DataFolder.h"
#include "ReplaceFile.h"
#include "TextFile.h"

#include <QCryptographicHash>
#include <QFile>

namespace {

const QByteArray Magic = "OmbrixSeenMails 1";

// Works on the UTF-8 bytes: the bytes of a multi-byte character are 0x80 or above, so none is
// mistaken for one of the four escaped here. With TAB and LF gone, Parse can split before it
// unescapes.
QByteArray escaped(const QString &text)
{
    QByteArray out;
    const QByteArray bytes = text.toUtf8();
    out.reserve(bytes.size());
    for (const char c : bytes) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '\t': out += "\\t"; break;
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        default: out += c;
        }
    }
    return out;
}

// False when the escapes are broken or the bytes are not UTF-8.
bool unescaped(QByteArrayView field, QString *text)
{
    QByteArray bytes;
    bytes.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        if (field[i] != '\\') {
            bytes += field[i];
            continue;
        }
        if (++i == field.size())
            return false;
        switch (field[i]) {
        case '\\': bytes += '\\'; break;
        case 't': bytes += '\t'; break;
        case 'r': bytes += '\r'; break;
        case 'n': bytes += '\n'; break;
        default: return false;
        }
    }
    // Checked before decoding, because fromUtf8 would quietly put replacement characters in place
    // of bad bytes.
    if (!Codes::isValidUtf8(bytes))
        return false;
    *text = QString::fromUtf8(bytes);
    // A longer text is cut, not refused. If the cut would fall inside a surrogate pair, the first
    // half goes too.
    if (text->size() > HeaderSummary::MaxFieldChars)
        text->truncate(HeaderSummary::MaxFieldChars - (text->at(HeaderSummary::MaxFieldChars - 1).isHighSurrogate() ? 1 : 0));
    return true;
}

} // namespace

QString SeenMails::MailboxKey(const QString &user, const QString &host)
{
    return user + u'@' + host.trimmed().toLower();
}

QString SeenMails::FileName(const QString &mailboxKey)
{
    const QByteArray hash = QCryptographicHash::hash(mailboxKey.toUtf8(), QCryptographicHash::Sha256).toHex();
    return QStringLiteral("Seen-") + QString::fromLatin1(hash.left(16)) + QStringLiteral(".Txt");
}

QString SeenMails::PathFor(const QString &mailboxKey)
{
    return DataPath(FileName(mailboxKey));
}

SeenMails SeenMails::Load(const QString &path, const QString &mailboxKey, QString *problem)
{
    if (problem)
        problem->clear();
    QFile file(path);
    if (!file.exists())
        return SeenMails(mailboxKey);
    if (!file.open(QIODevice::ReadOnly)) {
        if (problem)
            *problem = path + QStringLiteral(" を読めません: ") + file.errorString();
        return SeenMails(mailboxKey);
    }
    // A file past MaxFileBytes is read up to that size; a line cut there has no LF, so Parse drops
    // it.
    const QByteArray bytes = file.read(MaxFileBytes);
    if (file.error() != QFileDevice::NoError) {
        if (problem)
            *problem = path + QStringLiteral(" を読めません: ") + file.errorString();
        return SeenMails(mailboxKey);
    }
    return Parse(bytes, mailboxKey);
}

// `rest` and the fields are views into `bytes`. A wrong first or second line gives an empty store;
// a bad mail line loses that mail alone, which Classify then reports as new.
SeenMails SeenMails::Parse(const QByteArray &bytes, const QString &mailboxKey)
{
    SeenMails store(mailboxKey);
    QByteArrayView rest(bytes);
    int lineNumber = 0;
    while (!rest.isEmpty() && int(store.mails_.size()) < MaxMails) {
        const qsizetype lf = rest.indexOf('\n');
        QByteArrayView line = lf < 0 ? rest : rest.first(lf);
        rest = lf < 0 ? QByteArrayView() : rest.sliced(lf + 1);
        if (lf < 0)
            break;  // a last line without its end was cut off in writing or reading
        if (line.endsWith('\r'))
            line.chop(1);
        ++lineNumber;
        if (lineNumber == 1) {
            if (line != Magic)
                return store;  // not this file's format: nothing is known
            continue;
        }
        if (lineNumber == 2) {
            QString key;
            if (!line.startsWith("Mailbox\t") || !unescaped(line.sliced(8), &key) || key != mailboxKey)
                return store;  // another mailbox's file
            continue;
        }
        if (line.size() > MaxLine)
            continue;
        // Splits at five TABs at most; the sixth field takes the rest, and a TAB left in it means
        // a field too many. "s", TAB, "A1" and four more TABs give six fields, the last four
        // empty.
        QByteArrayView fields[6];
        int count = 0;
        for (QByteArrayView f = line; count < 6;) {
            const qsizetype tab = f.indexOf('\t');
            if (tab < 0 || count == 5) {
                fields[count++] = f;
                break;
            }
            fields[count++] = f.first(tab);
            f = f.sliced(tab + 1);
        }
        if (count != 6 || fields[5].contains('\t'))
            continue;
        const QByteArrayView flags = fields[0];
        if (flags.isEmpty() || flags.size() > 2)
            continue;
        // Each letter may stand once and "-" only by itself: "sh" and "hs" pass, "ss" and "-s" do
        // not.
        bool seen = false, cached = false, flagsOk = true;
        for (const char c : flags) {
            if (c == 's' && !seen)
                seen = true;
            else if (c == 'h' && !cached)
                cached = true;
            else if (!(c == '-' && flags.size() == 1))
                flagsOk = false;
        }
        const QByteArray uid = fields[1].toByteArray();
        if (!flagsOk || !UidlListing::IsValidUid(uid) || store.index_.contains(uid))
            continue;
        Mail mail{uid, seen, std::nullopt};
        if (cached) {
            HeaderSummary header;
            // An empty instant stays an invalid QDateTime, which Serialise writes as empty again.
            // A bad number drops the whole line, not just the time.
            if (!fields[2].isEmpty()) {
                bool ok = false;
                const qint64 seconds = fields[2].toByteArray().toLongLong(&ok);
                if (!ok || seconds < -62135596800LL || seconds > 253402300799LL)
                    continue;
                header.instant = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
            }
            if (!unescaped(fields[3], &header.date) || !unescaped(fields[4], &header.sender)
                || !unescaped(fields[5], &header.subject))
                continue;
            mail.header = header;
        }
        store.index_.insert(uid, qsizetype(store.mails_.size()));
        store.mails_.push_back(std::move(mail));
    }
    return store;
}

// The uid needs no escaping, as IsValidUid admits neither blanks nor control characters. With or
// without a header, a mail line gets the five TABs that Parse asks for.
QByteArray SeenMails::Serialise() const
{
    QByteArray out = Magic + "\r\nMailbox\t" + escaped(key_) + "\r\n";
    for (const Mail &mail : mails_) {
        QByteArray flags = QByteArray(mail.seen ? "s" : "") + (mail.header ? "h" : "");
        if (flags.isEmpty())
            flags = "-";
        out += flags + '\t' + mail.uid + '\t';
        if (mail.header) {
            if (mail.header->instant.isValid())
                out += QByteArray::number(mail.header->instant.toSecsSinceEpoch());
            out += '\t' + escaped(mail.header->date) + '\t' + escaped(mail.header->sender) + '\t'
                   + escaped(mail.header->subject);
        } else {
            out += "\t\t\t";
        }
        out += "\r\n";
    }
    return out;
}

void SeenMails::Save(const QString &path) const
{
    ReplaceFile(path, Serialise());
}

std::vector<SeenMails::Row> SeenMails::Classify(const std::vector<UidlListing::Entry> &listing) const
{
    std::vector<Row> rows;
    rows.reserve(listing.size());
    for (const UidlListing::Entry &entry : listing) {
        const Mail *known = Find(entry.uid);
        rows.push_back(Row{entry.number, entry.uid, !known || !known->seen,
                           known ? known->header : std::nullopt});
    }
    return rows;
}

// Builds the new set in listing order, moving known mails over with their marks and headers. If
// the store holds A seen and B unseen, a listing of B and C without `userSaw` leaves B and C, both
// unseen.
void SeenMails::TakeListing(const std::vector<UidlListing::Entry> &listing, bool userSaw)
{
    std::vector<Mail> mails;
    QHash<QByteArray, qsizetype> index;
    mails.reserve(std::min(listing.size(), size_t(MaxMails)));
    for (const UidlListing::Entry &entry : listing) {
        if (int(mails.size()) >= MaxMails)
            break;
        // Has to come before the move below: a second entry with this uid would take a mail
        // already moved out.
        if (index.contains(entry.uid))
            continue;
        const auto known = index_.constFind(entry.uid);
        Mail mail = known == index_.cend() ? Mail{entry.uid, false, std::nullopt} : std::move(mails_[size_t(*known)]);
        if (userSaw)
            mail.seen = true;
        index.insert(entry.uid, qsizetype(mails.size()));
        mails.push_back(std::move(mail));
    }
    // Replaced together, since the positions in index_ fit the new vector alone.
    mails_ = std::move(mails);
    index_ = std::move(index);
}

void SeenMails::MarkSeen()
{
    for (Mail &mail : mails_)
        mail.seen = true;
}

// A uid outside the set is ignored, so a late header does not bring back a dropped mail.
void SeenMails::SetHeader(const QByteArray &uid, const HeaderSummary &header)
{
    const auto known = index_.constFind(uid);
    if (known != index_.cend())
        mails_[size_t(*known)].header = header;
}

// Points into mails_: do not keep the result past a TakeListing, which replaces the vector.
const SeenMails::Mail *SeenMails::Find(const QByteArray &uid) const
{
    const auto known = index_.constFind(uid);
    return known == index_.cend() ? nullptr : &mails_[size_t(*known)];
}

int SeenMails::NewCount() const
{
    int count = 0;
    for (const Mail &mail : mails_)
        count += mail.seen ? 0 : 1;
    return count;
}
