// What screen readers read of a multi-line box.
//
// The boxes keep many lines in one block of the document, separated by
// U+2028 (LineBlockLayout says why). Qt's own accessible text of a plain text
// box turns only the separators between blocks into line feeds, so a screen
// reader would get a line separator for most line ends. This interface gives
// the same text with a line feed for every line end; offsets stay the
// document's positions, one character for one character.
#pragma once

class QAccessibleInterface;
class QObject;
class QString;

// The accessibility factory for MultiLineBox, installed once by its first box.
QAccessibleInterface *MultiLineBoxAccessibleFactory(const QString &className, QObject *object);
