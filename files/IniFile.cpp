#include "IniFile.h"

#include "Codes.h"
#include "TextFile.h"

#include <QHash>
#include <QList>

#include <utility>

struct IniFile::Document {
    struct Line {
        QByteArray bytes;  // as in the file, without its line end
        QByteArray end;    // "\r\n", "\n", "\r", or nothing on a last line without one
        QString text;
    };
    struct Section {
        qsizetype header = 0;
        qsizetype end = 0;               // one past its last line
        QHash<QString, qsizetype> keys;  // case-folded key -> the line of its first occurrence
    };
    QByteArray bom;           // a UTF-8 byte-order mark: every line is UTF-8
    QList<Line> lines;
    bool utf8Lines = false;  // some line reads as UTF-8: lines written are UTF-8 too
    QList<Section> sections;
    QHash<QString, qsizetype> sectionIndex;  // case-folded name -> its first section
};

namespace {

using Document = IniFile::Document;

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t' || c == u'\v' || c == u'\f';
}

QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.sliced(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

QString folded(QStringView name)
{
    return name.toString().toCaseFolded();
}

bool sectionName(const QString &line, QStringView *name)
{
    const QStringView t = trimBlanks(line);
    if (t.size() < 2 || t.front() != u'[' || t.back() != u']')
        return false;
    *name = trimBlanks(t.sliced(1, t.size() - 2));
    return true;
}

// Splits at the first "=", so "a=b=c" gives the key "a" and the value "b=c". The results are views
// into the line and last no longer than it does.
bool keyLine(const QString &line, QStringView *key, QStringView *value)
{
    if (trimBlanks(line).startsWith(u';'))
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0)
        return false;
    *key = trimBlanks(QStringView(line).first(eq));
    *value = trimBlanks(QStringView(line).sliced(eq + 1));
    return true;
}

// A value as the profile reader gives it: one pair of matching quotation marks dropped.
QStringView unquoted(QStringView value)
{
    if (value.size() >= 2 && value.front() == value.back() && (value.front() == u'"' || value.front() == u'\''))
        return value.sliced(1, value.size() - 2);
    return value;
}

void buildIndex(Document &doc)
{
    doc.sections.clear();
    doc.sectionIndex.clear();
    qsizetype current = -1;  // the section whose keys count, or -1 (before any, or a repeated one)
    const auto close = [&](qsizetype at) {
        if (current >= 0)
            doc.sections[current].end = at;
    };
    for (qsizetype i = 0; i < doc.lines.size(); ++i) {
        const QString &text = doc.lines[i].text;
        QStringView name, key, value;
        // Tested before keyLine, so a line such as "[a=b]" is a header and not a key.
        if (sectionName(text, &name)) {
            close(i);
            current = -1;
            const QString id = folded(name);
            if (!doc.sectionIndex.contains(id)) {
                current = doc.sections.size();
                doc.sectionIndex.insert(id, current);
                doc.sections.append({i, i + 1, {}});
            }
        } else if (current >= 0 && keyLine(text, &key, &value)) {
            QHash<QString, qsizetype> &keys = doc.sections[current].keys;
            const QString id = folded(key);
            if (!keys.contains(id))
                keys.insert(id, i);
        }
    }
    close(doc.lines.size());
}

// Each line of a file without a byte-order mark is read by its own bytes alone,
// so deleting or rewriting a line never changes how another reads: as UTF-8 when
// it is valid UTF-8 with a byte that half-width katakana of Shift_JIS never are
// (A1 to DF), else as Shift_JIS. Kanji and kana of Shift_JIS almost never form
// valid UTF-8, but runs of half-width katakana can (ﾐｷ is the bytes of "з"), and
// those read as the katakana.
bool readsAsUtf8(QByteArrayView bytes)
{
    for (const char c : bytes)
        if (uchar(c) >= 0x80 && (uchar(c) < 0xA1 || uchar(c) > 0xDF))
            return Codes::isValidUtf8(bytes);
    return false;
}

QString decode(QByteArrayView bytes, const Document &doc)
{
    return !doc.bom.isEmpty() || readsAsUtf8(bytes) ? QString::fromUtf8(bytes) : Codes::fromSjis(bytes);
}

// A line the program writes is Shift_JIS, UTF-8 in a file of UTF-8 lines; either
// way in the encoding in which it reads back as written.
QByteArray encode(const QString &text, const Document &doc)
{
    QByteArray first = Codes::toSjis(text), second = text.toUtf8();
    if (doc.utf8Lines || !doc.bom.isEmpty())
        std::swap(first, second);
    return decode(first, doc) == text ? first : second;
}

std::shared_ptr<Document> parse(const QByteArray &all)
{
    auto doc = std::make_shared<Document>();
    QByteArrayView body = all;
    if (all.startsWith("\xEF\xBB\xBF")) {
        doc->bom = all.first(3);
        body = body.sliced(3);
    }
    qsizetype start = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c != '\r' && c != '\n')
            continue;
        const qsizetype endSize = (c == '\r' && i + 1 < body.size() && body[i + 1] == '\n') ? 2 : 1;
        doc->lines.append({body.sliced(start, i - start).toByteArray(), body.sliced(i, endSize).toByteArray(), {}});
        i += endSize - 1;
        start = i + 1;
    }
    if (start < body.size())
        doc->lines.append({body.sliced(start).toByteArray(), {}, {}});
    for (Document::Line &line : doc->lines) {
        line.text = decode(line.bytes, *doc);
        doc->utf8Lines = doc->utf8Lines || readsAsUtf8(line.bytes);
    }
    buildIndex(*doc);
    return doc;
}

std::shared_ptr<Document> readDocument(const QString &path)
{
    // A missing file is an empty Shift_JIS document, which lets a first write create the file; one
    // that exists but cannot be read throws from ReadBytes.
    if (!TextFile::Exists(path))
        return std::make_shared<Document>();
    return parse(TextFile::ReadBytes(path));
}

// The line end of lines the program adds: the file's own, CR LF in a new file.
QByteArray lineEnd(const Document &doc)
{
    for (const Document::Line &line : doc.lines)
        if (!line.end.isEmpty())
            return line.end;
    return QByteArrayLiteral("\r\n");
}

void insertLine(Document &doc, qsizetype at, const QString &text, const QByteArray &end)
{
    if (at > 0 && doc.lines[at - 1].end.isEmpty())
        doc.lines[at - 1].end = end;
    const QByteArray bytes = encode(text, doc);
    doc.lines.insert(at, {bytes, end, decode(bytes, doc)});
}

void save(const QString &path, const Document &doc)
{
    QByteArray bytes = doc.bom;
    for (const Document::Line &line : doc.lines)
        bytes += line.bytes + line.end;
    TextFile::WriteBytes(path, bytes);
}

const Document::Section *findSection(const Document &doc, const QString &section)
{
    const auto it = doc.sectionIndex.constFind(folded(section));
    return it == doc.sectionIndex.cend() ? nullptr : &doc.sections[*it];
}

} // namespace

// The limit counts Shift_JIS bytes, not characters. For "あいう" and a size of 4, keep is 3: the
// first character takes 2 bytes, the second would reach 4, so "あ" is returned. A size of 1 or less
// gives an empty text.
QString CutProfileValue(const QString &value, int sizePassed)
{
    QString v = value;
    const qsizetype nul = v.indexOf(QChar(0));
    if (nul >= 0)
        v.truncate(nul);
    const qsizetype keep = std::max(sizePassed - 1, 0);
    const QByteArray bytes = Codes::toSjis(v);
    if (bytes.size() <= keep)
        return v;
    qsizetype cut = 0;
    while (cut < bytes.size()) {
        const auto lead = static_cast<unsigned char>(bytes[cut]);
        // These lead bytes start a two-byte character; any other byte stands alone. Walking from
        // the start is needed because a trailing byte can have the same value as a lead byte.
        const qsizetype width = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
        if (cut + width > keep)
            break;
        cut += width;
    }
    return Codes::fromSjis(QByteArrayView(bytes).first(cut));
}

QString IniFile::Load()
{
    try {
        loaded_ = readDocument(path_);
        return QString();
    } catch (const FileError &e) {
        // An empty document, not a null pointer, keeps later reads from going back to the file and
        // throwing.
        loaded_ = std::make_shared<Document>();
        return QString::fromStdString(e.what());
    }
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue,
                            int sizePassed) const
{
    const std::shared_ptr<const Document> doc = loaded_ ? loaded_ : readDocument(path_);
    if (const Document::Section *s = findSection(*doc, section)) {
        const auto at = s->keys.constFind(folded(key));
        QStringView name, value;
        // The index stores only the line number, so the line is split again here to get its value.
        if (at != s->keys.cend() && keyLine(doc->lines[*at].text, &name, &value))
            return CutProfileValue(unquoted(value).toString(), sizePassed);
    }
    // The default passes through the same cut as a stored value.
    return CutProfileValue(defaultValue, sizePassed);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) const
{
    const std::shared_ptr<Document> doc = readDocument(path_);
    const QByteArray end = lineEnd(*doc);
    const QString line = key + u'=' + value;
    if (const Document::Section *s = findSection(*doc, section)) {
        const auto at = s->keys.constFind(folded(key));
        if (at != s->keys.cend()) {
            Document::Line &old = doc->lines[*at];
            old.bytes = encode(line, *doc);
            old.text = decode(old.bytes, *doc);
        } else {
            // After the section's last non-empty line, so blank separators stay between sections.
            qsizetype insertAt = s->end;
            while (insertAt > s->header + 1 && trimBlanks(doc->lines[insertAt - 1].text).isEmpty())
                --insertAt;
            insertLine(*doc, insertAt, line, end);
        }
    } else {
        insertLine(*doc, doc->lines.size(), u'[' + section + u']', end);
        insertLine(*doc, doc->lines.size(), line, end);
    }
    buildIndex(*doc);
    save(path_, *doc);
    if (loaded_)
        loaded_ = doc;
}

void IniFile::DeleteSection(const QString &section) const
{
    const std::shared_ptr<Document> doc = readDocument(path_);
    const Document::Section *s = findSection(*doc, section);
    if (!s)
        return;
    const QByteArray end = lineEnd(*doc);
    doc->lines.remove(s->header, s->end - s->header);
    // A line that begins with a byte-order mark would make the whole file UTF-8
    // at its start: an empty line keeps it where it was.
    if (doc->bom.isEmpty() && !doc->lines.isEmpty() && doc->lines.first().bytes.startsWith("\xEF\xBB\xBF"))
        doc->lines.prepend({QByteArray(), end, QString()});
    buildIndex(*doc);
    save(path_, *doc);
    if (loaded_)
        loaded_ = doc;
}
