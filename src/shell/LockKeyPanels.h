#pragma once

#include <QObject>

#include <optional>

class QLabel;

// The status bar's number-lock and capitals-lock panels: "NUM" and "CAPS", greyed while the
// lock is off or not known. Qt has no portable query for the lock states, so they come from
// the keyboard LEDs where the system exposes them (/sys/class/leds), otherwise from what
// the typed keys reveal (an upper-case letter without Shift, a keypad digit).
class LockKeyPanels : public QObject {
    Q_OBJECT
public:
    LockKeyPanels(QLabel* numLock, QLabel* capsLock, QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void readLeds();
    void show();

    QLabel* m_numLock;
    QLabel* m_capsLock;
    std::optional<bool> m_num;
    std::optional<bool> m_caps;
    bool m_haveLeds = false;
};
