/*
 * Shows the reminder inside the running program. remindNow reads the ledger, summarizes it with
 * the current user's lead days and passes the one resulting text to the tray tooltip and the
 * notification, with the status bar as the fallback. Clicks on the notification or the tray go
 * back to the main window through the callbacks in Actions, each of which may be empty.
 */
#include "reminders/ui/ReminderCenter.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "db/DbError.h"
#include "reminders/DesktopNotification.h"
#include "reminders/ReminderSettings.h"

#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QStatusBar>
#include <QSystemTrayIcon>

namespace reminders {

namespace {
constexpr int kStatusMilliseconds = 30000;
}

ReminderCenter::ReminderCenter(QMainWindow* window, Actions actions)
    : QObject(window), m_window(window), m_actions(std::move(actions))
{
    m_notification = new DesktopNotification(this);
    connect(m_notification, &DesktopNotification::clicked, this, [this] {
        if (m_actions.openOverview)
            m_actions.openOverview();
    });
    makeTray();
}

ReminderCenter::~ReminderCenter() = default;

void ReminderCenter::makeTray()
{
    // Without a tray m_tray stays null for the life of the object, so every later use tests it
    // first.
    if (!QSystemTrayIcon::isSystemTrayAvailable())
        return;
    m_tray = new QSystemTrayIcon(QApplication::windowIcon(), this);
    m_tray->setObjectName(QStringLiteral("trayReminder"));
    m_tray->setToolTip(DesktopNotification::title());
    // setContextMenu does not take ownership of the menu, so the window is its parent and deletes
    // it.
    auto* menu = new QMenu(m_window);
    menu->setObjectName(QStringLiteral("trayMenu"));
    QAction* overview = menu->addAction(QStringLiteral("总体概况"));
    overview->setObjectName(QStringLiteral("trayOverview"));
    connect(overview, &QAction::triggered, this, [this] {
        if (m_actions.openOverview)
            m_actions.openOverview();
    });
    QAction* exit = menu->addAction(QStringLiteral("退出"));
    exit->setObjectName(QStringLiteral("trayExit"));
    connect(exit, &QAction::triggered, this, [this] {
        if (m_actions.exit)
            m_actions.exit();
    });
    m_tray->setContextMenu(menu);
    connect(m_tray, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        // Only a plain click opens the overview; the context menu is shown by the tray icon
        // itself.
        if (reason == QSystemTrayIcon::Trigger && m_actions.openOverview)
            m_actions.openOverview();
    });
    m_tray->show();
}

// The returned text is empty only for a failed read. With nothing due it still holds the sentence
// with its figures, though no notification is shown.
QString ReminderCenter::remindNow()
{
    const QString user = loginState().CurrentUser;
    const Settings settings = loadSettings(user);
    Summary summary;
    try {
        summary = summarize(readInstalments(), Clock::today(), settings.leadDays);
    } catch (const DbError& e) {
        showStatus(QStringLiteral("无法读取到期的回款：") + e.message());
        return {};
    }
    const QString text = notificationText(summary);
    // Updated before the check for an empty summary, so that figures of an earlier run do not
    // linger once everything is paid.
    if (m_tray)
        m_tray->setToolTip(DesktopNotification::title() + u'\n' + text);
    if (summary.isEmpty())
        return text;
    if (!m_notification->show(DesktopNotification::title(), text, true))
        showStatus(text);
    return text;
}

bool ReminderCenter::keepsRunningOnClose() const
{
    // The setting is read from the file at each call, so a change made in the settings dialog
    // counts at the next close.
    return m_tray && m_tray->isVisible() && loadSettings(loginState().CurrentUser).stayInTray;
}

void ReminderCenter::showStatus(const QString& text)
{
    if (m_window && m_window->statusBar())
        m_window->statusBar()->showMessage(text, kStatusMilliseconds);
}

} // namespace reminders
