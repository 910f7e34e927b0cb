// Small text rules of the sending program: mailing-list tags and reply
// prefixes of a subject, and the value of a command-line argument. "Trim"
// removes spaces only; other blanks, the full-width space among them, stay.
#pragma once

#include "Trim.h"

#include <QString>

// Removes bracketed tags from the left as long as the first "]" closes the first "[".
QString CutML(const QString &subject);
// Removes leading "Re:" prefixes in any letter case; puts one "Re: " back in
// front when the program sends for the mailbox program (interactive false).
QString CutRE(const QString &subject, bool interactive);
// The text up to the first space outside double quotes, quotes kept, trimmed.
QString GetSpaceMade(const QString &text);
