// The sending program: type a Japanese mail and send it through an SMTP server.
// Started by the mailbox program with arguments, it sends that reply and ends.
#include "FrmSMTP.h"
#include "HandOffText.h"
#include "ModSMTP.h"
#include "QtJapanese.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("SMTP"));
    QApplication::setApplicationVersion(QStringLiteral(OMBRIX_VERSION));
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtJapanese(app);
    ModSMTP::ArgumentText = JoinArguments(QApplication::arguments().mid(1));
    FrmSMTP window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &FrmSMTP::Form_Terminate);
    window.show();
    return app.exec();
}
