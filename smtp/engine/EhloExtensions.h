// The service extensions a server names in its multi-line EHLO reply
// (RFC 5321 4.1.1.1): one keyword and its parameters on each line after the first.
#pragma once

#include <QString>
#include <QStringList>

struct EhloExtensions {
    QStringList keywords;        // upper case: "STARTTLS", "AUTH", "8BITMIME", ...
    QStringList authMechanisms;  // upper case, from the AUTH line(s)

    bool Has(const QString &keyword) const { return keywords.contains(keyword); }
};

// The extensions of the whole reply text, line ends included.
EhloExtensions ParseEhloReply(const QString &replyText);
