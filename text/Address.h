// The bare address and the display name of an address field.
//
// An "@" outside double quotes marks an address; the address runs from the
// "@" towards the start up to a double quote, "(", "<" or blank, and towards
// the end up to a double quote, ")", ">" or blank. Tabs, commas, colons and
// semicolons do not end an address. Every "@" outside quotes starts a new
// result, so the last address of a field decides.
#pragma once

#include <QString>

// The bare address, or the empty text when the field has no "@" outside double quotes.
QString ExtractAddress(const QString &field);
// The field without its addresses, brackets and parentheses, trimmed; double quotes stay.
QString ExtractDisplayName(const QString &field);
