#pragma once

#include <QObject>
#include <QString>

// A desktop notification through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications), which every Debian desktop runs.
namespace reminders {

class DesktopNotification : public QObject {
    Q_OBJECT
public:
    explicit DesktopNotification(QObject* parent = nullptr);

    // Shows title and body; with a click action, a click on the notification emits clicked().
    // False when there is no session bus or no notification service: the caller says it
    // another way.
    bool show(const QString& title, const QString& body, bool clickable);

    // The program's title of every reminder.
    static QString title() { return QStringLiteral("Corvalt 回款提醒"); }

signals:
    void clicked();

private slots:
    void onActionInvoked(uint id, const QString& action);

private:
    uint m_id = 0;
    bool m_listening = false;
};

} // namespace reminders
