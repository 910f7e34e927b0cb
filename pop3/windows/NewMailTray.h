// What the timed check found, out of the window: a system tray icon with the
// number of new mails ("新着 N 通" in its tooltip, the number on the icon),
// a desktop notice naming up to three newly arrived mails ("sender: subject"),
// and a failed check in the tooltip only, never in a message box. A click on
// the icon or the notice brings the window up (Activated).
//
// The state is kept whether or not the desktop has a system tray: where it
// has none (QSystemTrayIcon::isSystemTrayAvailable), only the notice shows.
#pragma once

#include "DesktopNotice.h"
#include "MailCheck.h"

#include <QObject>
#include <QSystemTrayIcon>

class NewMailTray : public QObject {
    Q_OBJECT
public:
    explicit NewMailTray(QObject *parent = nullptr);

    static constexpr int MaxNamed = 3;

    // The end of a timed check.
    void CheckEnded(const MailCheck::Result &result);
    // The user saw the mails (a listing): no new mail any more.
    void Clear();
    // The timed check was switched off: the icon goes.
    void Hide();

    int NewCount() const { return newCount_; }
    QString ToolTip() const { return toolTip_; }
    bool IconShown() const { return icon_ && icon_->isVisible(); }
    DesktopNotice *Notice() { return &notice_; }

    // "sender: subject" of each mail, at most MaxNamed of them.
    static QStringList NoticeLines(const std::vector<MailCheck::NewMail> &mails);
    static QString CountText(int count);

signals:
    void Activated();

private:
    void show();

    QSystemTrayIcon *icon_ = nullptr;
    DesktopNotice notice_;
    int newCount_ = 0;
    QString toolTip_;
};
