// The header lines at the top of a reply handed to the sending program.
//
// The mailbox program begins a reply with header lines of its own (a mailer
// line, In-Reply-To, References with its continuation lines) and an empty line;
// the user may edit all of it. Only lines shaped like header lines continue
// the sent mail's header block: a name of printable ASCII without blank or
// colon, a colon and any value, or, after such a line, a continuation line
// that begins with blanks and holds more than blanks. The first other line
// ends them: an empty line is the one that ends the header, any other line is
// the first line of the body, so text typed anywhere that does not look like
// a header line is never sent inside the header.
#pragma once

#include <QString>

struct ReplyHeader {
    QString lines;  // the header lines, each ending in CR LF; empty when there are none
    QString body;   // the rest of the text as it came, from the line after the header's end
};

// Splits a text whose lines end at CR LF, at a CR alone or at a LF alone.
// The mail is `lines`, an empty line, and `body`: nothing of the text is lost,
// and a text that begins with header lines and an empty line gives them back
// as they were.
ReplyHeader SplitReplyHeader(const QString &text);
