// The mailbox program: log in to a POP3 server, list, read, delete and answer mails.
#include "DataFolder.h"
#include "FrmPOP3.h"
#include "ProgramOptions.h"
#include "QtJapanese.h"

#include <QApplication>

#include <cstdio>

int main(int argc, char *argv[])
{
    const int answered = AnswerProgramOption(argc, argv, {QStringLiteral("POP3"), QStringLiteral("ombrix-pop3"),
        QStringLiteral("The mailbox program: logs in to a POP3 server, lists, reads, deletes and answers Japanese mails."),
        QStringLiteral("Settings files there: POP3.Ini (servers, users, your address), SMTP.Ini and Sig.Txt\n"
                       "(for replies, shared with ombrix-smtp); it writes Cc.Txt and Mail.Tmp.")});
    if (answered >= 0)
        return answered;
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("POP3"));
    QApplication::setApplicationVersion(QStringLiteral(OMBRIX_VERSION));
    // The program ends when its main window is unloaded, not when its windows are hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtJapanese(app);
    if (const QString failed = MakeDataFolder(); !failed.isEmpty())
        std::fprintf(stderr, "%s\n", qPrintable(failed));
    FrmPOP3 window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &FrmPOP3::Form_Terminate);
    window.show();
    return app.exec();
}
