// A text/enriched part (RFC 1896) reduced to plain text for the body box: the
// formatting commands dropped with what <param> holds, "<<" read as "<", and
// line ends read as the format means them (one is a blank, n are n - 1 line
// breaks, each one inside <nofill>). One pass with a bounded look-ahead.
#pragma once

#include <QString>

// The readable text, lines ending in CR LF.
QString EnrichedToText(QStringView enriched);
