// Qt's own Japanese texts (Debian's qt6-translations-l10n), so that the
// buttons of message boxes read はい, いいえ and キャンセル under the programs'
// Japanese messages, whatever the desktop's language.
#pragma once

class QCoreApplication;

// Installs qtbase_ja on the application; false when the translation is missing,
// and the buttons then keep Qt's English texts.
bool InstallQtJapanese(QCoreApplication &app);
