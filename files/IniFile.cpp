#include "IniFile.h"

#include "Codes.h"
#include "TextFile.h"

#include <QStringList>

namespace {

struct Document {
    QStringList lines;
    TextFile::Encoding encoding = TextFile::Encoding::ShiftJis;
};

Document load(const QString &path)
{
    Document doc;
    if (TextFile::Exists(path))
        doc.lines = TextFile::SplitLines(TextFile::Decode(TextFile::ReadBytes(path), &doc.encoding));
    return doc;
}

void save(const QString &path, const Document &doc)
{
    QString text;
    for (const QString &line : doc.lines)
        text += line + QStringLiteral("\r\n");
    TextFile::WriteBytes(path, TextFile::Encode(text, doc.encoding));
}

// The section name of a "[name]" line, or a null string for any other line.
QString sectionName(const QString &line)
{
    const QString t = line.trimmed();
    if (t.startsWith(u'[') && t.endsWith(u']'))
        return t.mid(1, t.size() - 2).trimmed();
    return {};
}

bool isKeyLine(const QString &line, const QString &key, QString *value = nullptr)
{
    if (line.trimmed().startsWith(u';'))
        return false;
    const qsizetype eq = line.indexOf(u'=');
    if (eq < 0 || line.left(eq).trimmed().compare(key, Qt::CaseInsensitive) != 0)
        return false;
    if (value)
        *value = line.mid(eq + 1).trimmed();
    return true;
}

// Index of the section's header line, or -1.
qsizetype findSection(const QStringList &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString name = sectionName(lines[i]);
        if (!name.isNull() && name.compare(section, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// One past the last line that belongs to the section whose header is at `header`.
qsizetype sectionEnd(const QStringList &lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && sectionName(lines[i]).isNull())
        ++i;
    return i;
}

} // namespace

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
        const qsizetype width = ((lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC)) ? 2 : 1;
        if (cut + width > keep)
            break;
        cut += width;
    }
    return Codes::fromSjis(QByteArrayView(bytes).first(cut));
}

QString IniFile::ReadString(const QString &section, const QString &key, const QString &defaultValue,
                            int sizePassed) const
{
    const Document doc = load(path_);
    const qsizetype header = findSection(doc.lines, section);
    if (header >= 0) {
        const qsizetype end = sectionEnd(doc.lines, header);
        QString value;
        for (qsizetype i = header + 1; i < end; ++i)
            if (isKeyLine(doc.lines[i], key, &value))
                return CutProfileValue(value, sizePassed);
    }
    return CutProfileValue(defaultValue, sizePassed);
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value) const
{
    Document doc = load(path_);
    const QString line = key + u'=' + value;
    qsizetype header = findSection(doc.lines, section);
    if (header < 0) {
        doc.lines.append(u'[' + section + u']');
        doc.lines.append(line);
    } else {
        const qsizetype end = sectionEnd(doc.lines, header);
        qsizetype at = -1;
        for (qsizetype i = header + 1; i < end && at < 0; ++i)
            if (isKeyLine(doc.lines[i], key))
                at = i;
        if (at >= 0) {
            doc.lines[at] = line;
        } else {
            // After the section's last non-empty line, so blank separators stay between sections.
            qsizetype insertAt = end;
            while (insertAt > header + 1 && doc.lines[insertAt - 1].trimmed().isEmpty())
                --insertAt;
            doc.lines.insert(insertAt, line);
        }
    }
    save(path_, doc);
}

void IniFile::DeleteSection(const QString &section) const
{
    if (!TextFile::Exists(path_))
        return;
    Document doc = load(path_);
    const qsizetype header = findSection(doc.lines, section);
    if (header < 0)
        return;
    doc.lines.remove(header, sectionEnd(doc.lines, header) - header);
    save(path_, doc);
}
