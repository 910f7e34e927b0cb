/*
 * Shows a desktop notice through asynchronous D-Bus calls, so the window does not wait for the
 * service. Show first asks what the service can do; the answer decides how the body is written,
 * and notify then sends it. The id that comes back in lastId_ lets the next notice replace this
 * one and lets actionInvoked recognise a click on it.
 */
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
    // Without a session bus the notice is dropped silently; the next Show tries again.
    if (!bus.isConnected())
        return;
    if (!listening_)  // the bus is reached only once there is something to show
        listening_ = bus.connect(Service, Path, Service, QStringLiteral("ActionInvoked"), this,
                                 SLOT(actionInvoked(uint, QString)));
    // A service that reads markup in the body would take a sender's "<a href=…>"
    // in a subject for a link of ours: there the body is escaped. The summary
    // is plain text to every service.
    QDBusMessage ask = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("GetCapabilities"));
    // Show has returned by the time the answer comes, so the handler holds its own copies of the
    // texts. As a child of this object, the watcher goes when it does.
    auto *asked = new QDBusPendingCallWatcher(bus.asyncCall(ask), this);
    connect(asked, &QDBusPendingCallWatcher::finished, this, [this, summary, lines](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<QStringList> capabilities = *w;
        // An error counts as no markup, and the notice is still sent, with its body unescaped.
        const bool markup = !capabilities.isError() && capabilities.value().contains(u"body-markup"_qs);
        const QString body = lines.join(u'\n');
        notify(summary, markup ? body.toHtmlEscaped() : body);
        w->deleteLater();
    });
}

void DesktopNotice::notify(const QString &summary, const QString &body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusMessage call = QDBusMessage::createMethodCall(Service, Path, Service, QStringLiteral("Notify"));
    QVariantMap hints;
    hints.insert(QStringLiteral("category"), QStringLiteral("email.arrived"));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("ombrix-pop3"));
    // lastId_ names the notice to replace, 0 meaning a new one. The actions are pairs of key and
    // label, and the key "default" is what actionInvoked looks for; -1 leaves the display time to
    // the service.
    call << QStringLiteral("POP3") << lastId_ << QStringLiteral("mail-unread") << summary << body
         << QStringList{QStringLiteral("default"), QStringLiteral("開く")} << hints << int(-1);
    auto *watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher *w) {
        const QDBusPendingReply<uint> reply = *w;
        if (!reply.isError())
            lastId_ = reply.value();
        w->deleteLater();
    });
}

// The service's signal can also concern other programs' notices, so the id has to match. Until a
// first id is known, nothing matches.
void DesktopNotice::actionInvoked(uint id, const QString &action)
{
    if (id != 0 && id == lastId_ && action == u"default")
        emit Activated();
}
