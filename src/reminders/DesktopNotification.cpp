#include "reminders/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace reminders {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
const QString kOpen = QStringLiteral("default"); // the action of a click on the notification itself

} // namespace

DesktopNotification::DesktopNotification(QObject* parent) : QObject(parent) {}

bool DesktopNotification::show(const QString& title, const QString& body, bool clickable)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    if (clickable && !m_listening) {
        m_listening = bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                                  SLOT(onActionInvoked(uint,QString)));
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    const QStringList actions = clickable ? QStringList{kOpen, QStringLiteral("打开总体概况")} : QStringList{};
    QVariantMap hints;
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("org.corvalt.Corvalt"));
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    call << QStringLiteral("Corvalt") << m_id << QStringLiteral("org.corvalt.Corvalt") << title << body << actions
         << hints << int(-1);
    // A service that is not there, or hangs, is not waited for long: the reminder goes to the
    // status bar or the terminal instead.
    const QDBusReply<uint> reply = bus.call(call, QDBus::Block, 5000);
    if (!reply.isValid())
        return false;
    m_id = reply.value();
    return true;
}

void DesktopNotification::onActionInvoked(uint id, const QString& action)
{
    if (id == m_id && action == kOpen)
        emit clicked();
}

} // namespace reminders
