#include "DesktopNotice.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace {

const QString Service = QStringLiteral("org.freedesktop.Notifications");
const QString Path = QStringLiteral("/org/freedesktop/Notifications");

} // namespace

DesktopNotice::DesktopNotice(QObject *parent) : QObject(parent) {}

void DesktopNotice::Show(const QString &summary, const QStringList &lines)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    if (!listening_)  // the bus is reached only once there is something to show
        listening_ = bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                                 SLOT(actionInvoked(uint, QString)));
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ombrix-pop3"));
    call << QStringLiteral("POP3") << lastId_ << QStringLiteral("mail-unread") << summary << lines.join(u'\n')
         << QStringList{QStringLiteral("default"), QStringLiteral("開く")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            lastId_ = reply.value();
        w->deleteLater();
    });
}

void DesktopNotice::actionInvoked(uint id, const QString &action)
{
    if (id != 0 && id == lastId_ && action == u"default")
        emit Activated();
}
