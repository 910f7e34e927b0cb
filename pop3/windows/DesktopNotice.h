// A notice on the desktop through the freedesktop notification service
// (org.freedesktop.Notifications on the session bus, over QtDBus). The call
// never waits: where no service runs, nothing shows and nothing stops. A
// click on the notice (its "default" action) is reported by Activated. A new
// notice replaces the last one of the program instead of piling up.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

class DesktopNotice : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotice(QObject *parent = nullptr);

    void Show(const QString &summary, const QStringList &lines);
    // The id the service gave the last notice; 0 while none is known.
    uint LastId() const { return lastId_; }

signals:
    void Activated();

private Q_SLOTS:
    void actionInvoked(uint id, const QString &action);

private:
    void notify(const QString &summary, const QString &body);

    uint lastId_ = 0;
    bool listening_ = false;
};
