// The mailbox program: log in to a POP3 server, list, read, delete and answer mails.
#include "FrmPOP3.h"
#include "QtJapanese.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("POP3"));
    QApplication::setApplicationVersion(QStringLiteral(OMBRIX_VERSION));
    // The program ends when its main window is unloaded, not when its windows are hidden.
    QApplication::setQuitOnLastWindowClosed(false);
    InstallQtJapanese(app);
    FrmPOP3 window;
    QObject::connect(&app, &QApplication::aboutToQuit, &window, &FrmPOP3::Form_Terminate);
    window.show();
    return app.exec();
}
