// The sending program: type a Japanese mail and send it through an SMTP server.
// Started by the mailbox program with arguments, it sends that reply and ends.
#include "DataFolder.h"
#include "FrmSMTP.h"
#include "HandOffText.h"
#include "ModSMTP.h"
#include "ProgramOptions.h"
#include "QtJapanese.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const int answered = AnswerProgramOption(argc, argv, {QStringLiteral("SMTP"), QStringLiteral("ombrix-smtp"),
        QStringLiteral("The sending program: sends a typed Japanese mail through an SMTP server as ISO-2022-JP."),
        QStringLiteral("Settings files there: SMTP.Ini (server, HELO name, addresses), Sig.Txt, NiniHead.Txt.")});
    if (answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SMTP"));
    QApplication::setApplicationVersion(QStringLiteral(OMBRIX_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtJapanese(app);
    if (const QString failed = MakeDataFolder(); !failed.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(failed));
    ModSMTP::ArgumentText = JoinArguments(QApplication::arguments().mid(1));
    FrmSMTP window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &FrmSMTP::Form_Terminate);
    window.show();
    return app.exec();
}
