// The argument text with which the mailbox program starts the sending program:
//
//   -FROM:<address> -TO:<address>[ -FROMNAME:"<name>"][ -TONAME:"<name>"] -SUBJECT:<subject>
//
// A key is found at its first occurrence; an address or a name runs to the
// first blank outside double quotes, the subject to the end. The writer keeps
// every value in its own field: inside a value, "%" becomes "%25", a double
// quote "%22", the "-" that would begin a key text "%2D", CR, LF and NUL
// "%0D", "%0A" and "%00", a blank in an address (and one ending the subject)
// "%20". The reader undoes exactly these; any other text, such as an argument
// text typed by hand, reads as it is. Names travel in double quotes so their
// blanks survive; the reader drops one pair of surrounding quotes from a name.
#pragma once

#include <QString>
#include <QStringList>

struct HandOffArguments {
    QString fromAddress, toAddress;
    QString fromName, toName;  // an empty name is left out of the text
    QString subject;
    bool hasFrom = false, hasTo = false, hasSubject = false;  // which keys the text holds
};

// The argument text of the values, each of which reads back whole.
QString WriteArgumentText(const HandOffArguments &values);
// The values of an argument text; keys that are missing leave their values empty.
HandOffArguments ReadArgumentText(const QString &text);

// The value at the start of a text: up to the first blank outside double
// quotes, quotes kept, blanks trimmed.
QString ArgumentValue(const QString &text);
// A name without one pair of double quotes around the whole of it.
QString WithoutSurroundingQuotes(const QString &name);

// The argument text of a program's arguments. The mailbox program passes one
// argument; typed in a terminal, the shell splits the text at blanks and takes
// the quotes away, so the arguments are joined by blanks and a name argument
// whose value holds a blank gets its quotes back.
QString JoinArguments(const QStringList &arguments);
