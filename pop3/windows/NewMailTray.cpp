#include "NewMailTray.h"

#include <QIcon>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon countIcon(int count)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(count > 0 ? QColor(0xd0, 0x30, 0x30) : QColor(0x80, 0x80, 0x80));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(1, 1, 30, 30);
    painter.setPen(Qt::white);
    QFont font = painter.font();
    font.setBold(true);
    font.setPixelSize(count > 99 ? 12 : 18);
    painter.setFont(font);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, count > 999 ? QStringLiteral("+") : QString::number(count));
    return QIcon(pixmap);
}

} // namespace

NewMailTray::NewMailTray(QObject *parent) : QObject(parent)
{
    connect(&notice_, &DesktopNotice::Activated, this, &NewMailTray::Activated);
}

QString NewMailTray::CountText(int count)
{
    return QStringLiteral("新着 %1 通").arg(count);
}

QStringList NewMailTray::NoticeLines(const std::vector<MailCheck::NewMail> &mails)
{
    QStringList lines;
    for (const MailCheck::NewMail &mail : mails) {
        if (lines.size() == MaxNamed)
            break;
        lines << mail.header.sender + QStringLiteral(": ") + mail.header.subject;
    }
    return lines;
}

void NewMailTray::CheckEnded(const MailCheck::Result &result)
{
    if (!result.failure.isEmpty()) {
        // The count of the last good check stays; the tooltip says what failed.
        toolTip_ = CountText(newCount_) + QStringLiteral("\n自動チェック失敗: ") + result.failure;
        show();
        return;
    }
    newCount_ = result.newCount;
    toolTip_ = result.uidl ? CountText(newCount_)
                           : QStringLiteral("このサーバーは UIDL に対応していないため、新着は分かりません");
    show();
    if (!result.arrived.empty())
        notice_.Show(CountText(newCount_), NoticeLines(result.arrived));
}

void NewMailTray::Clear()
{
    newCount_ = 0;
    toolTip_ = CountText(0);
    if (icon_)
        show();
}

void NewMailTray::Hide()
{
    if (icon_)
        icon_->hide();
}

void NewMailTray::show()
{
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    if (!icon_) {
        icon_ = new QSystemTrayIcon(this);
        connect(icon_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger || reason == QSystemTrayIcon::DoubleClick)
                emit Activated();
        });
    }
    icon_->setIcon(countIcon(newCount_));
    icon_->setToolTip(toolTip_);
    icon_->show();
}
