// An HTML part reduced to plain text for the body box: tags removed, the
// contents of script, style and title dropped, line-breaking elements turned into
// line ends, runs of blanks joined as a browser would, and character
// references decoded. One pass over the text, so hostile input costs time in
// proportion to its length only.
#pragma once

#include <QString>

// The readable text of an HTML document or fragment, lines ending in CR LF.
QString HtmlToText(QStringView html);
