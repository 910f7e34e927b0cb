// RFC 2047 encoded-words in received text, decoded to Shift_JIS.
//
// "=?charset?B?...?=" and "=?charset?Q?...?=" in any charset that the converter
// knows, letter case of charset and encoding ignored. Adjacent encoded-words
// separated only by white space (line folding included) are joined without it
// (RFC 2047 section 6.2); the bytes of adjacent words in the same charset are
// joined before conversion, so a character split across two words still
// decodes. A word glued to other text is decoded too; a malformed word, or one
// in a charset nobody knows, stays as it stands.
#pragma once

#include <QByteArray>
#include <QString>

// The code of the text around the words, which the decoded words are given in.
enum class WordsIn { ShiftJis, Utf8 };

// Decodes the encoded-words of a Shift_JIS text; everything else is kept as it is.
// Decoded text never holds a control character but TAB (each becomes a blank).
// With `joinAcrossLines` false, words on different lines are never joined: text
// read line by line then decodes as it does whole. With WordsIn::Utf8 the text is
// UTF-8 and so are the decoded words, in whatever charset they came. `examined`,
// when given, grows by the characters the scans for words looked at (to check
// that they stay linear).
QByteArray DecodeEncodedWords(const QByteArray &sjis, bool joinAcrossLines = true, WordsIn code = WordsIn::ShiftJis,
                              qsizetype *examined = nullptr);

// The same on text: every character of every word is kept.
QString DecodeEncodedWordsInText(const QString &text, bool joinAcrossLines);
