#pragma once

#include "reminders/DueList.h"

#include <QObject>
#include <QString>

#include <functional>

class QMainWindow;
class QSystemTrayIcon;

namespace reminders {

class DesktopNotification;

// The reminders of a running program: after the login, one desktop notification of what is
// due within the lead days and what is overdue (a click opens the overview), or the status bar
// when the desktop has no notification service; and a tray icon, where the desktop has a tray,
// with the same figures in its tooltip and a menu (总体概况, 退出).
class ReminderCenter : public QObject {
    Q_OBJECT
public:
    struct Actions {
        std::function<void()> openOverview; // shows the main window with 总体概况
        std::function<void()> exit;         // the exit question
    };
    ReminderCenter(QMainWindow* window, Actions actions);
    ~ReminderCenter() override;

    // Reads the ledger and reminds: a notification when something is due or late. Says a
    // failed read in the status bar. Returns the figures' text, empty when the read failed.
    QString remindNow();
    // Whether closing the main window should leave the program in the tray: the user turned it
    // on and there is a tray to stay in.
    bool keepsRunningOnClose() const;

    QSystemTrayIcon* trayIcon() const { return m_tray; }

private:
    void makeTray();
    void showStatus(const QString& text);

    QMainWindow* m_window;
    Actions m_actions;
    DesktopNotification* m_notification = nullptr;
    QSystemTrayIcon* m_tray = nullptr;
};

} // namespace reminders
