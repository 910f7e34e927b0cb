#include "EhloExtensions.h"

EhloExtensions ParseEhloReply(const QString &replyText)
{
    EhloExtensions ext;
    const QStringList lines = replyText.split(u'\n');
    // The first line greets; every further line is "250-KEYWORD params" or "250 KEYWORD params".
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QString line = lines[i].trimmed();
        if (line.size() < 5)
            continue;
        const QStringList words = line.mid(4).split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty())
            continue;
        QString keyword = words.first().toUpper();
        // Old servers wrote "AUTH=PLAIN LOGIN".
        QStringList params = words.mid(1);
        if (keyword.startsWith(QStringLiteral("AUTH="))) {
            params.prepend(keyword.mid(5));
            keyword = QStringLiteral("AUTH");
        }
        if (!ext.keywords.contains(keyword))
            ext.keywords << keyword;
        if (keyword == u"AUTH") {
            for (const QString &p : params)
                if (!ext.authMechanisms.contains(p.toUpper()))
                    ext.authMechanisms << p.toUpper();
        }
    }
    return ext;
}
