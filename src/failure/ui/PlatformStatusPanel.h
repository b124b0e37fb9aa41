#pragma once

#include <QGroupBox>

class InputRulesAdapter;
class PlatformWindow;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

// The platform window's 平台状态 frame (Frame2) for the platform picked there: its status now
// (lblZT) and every change (lvwZTLS, the latest first); 状态变更 (cmdZT) records the status
// chosen in cmbZT, asking the day it took effect and a note; 设定 (cmdHSL) stores 预期回收率
// (txtHSL), the share of the written-off principal the user expects back. Without a platform
// picked, everything but the list is disabled.
class PlatformStatusPanel : public QGroupBox {
    Q_OBJECT
public:
    explicit PlatformStatusPanel(QWidget* parent = nullptr);

    static constexpr int HeightTwips = 1900;

    // The platform to show (its name), or empty text for none.
    void showPlatform(const QString& name);

signals:
    // A change was stored (or the platform was found gone): the window's list reads it.
    void stored();

private:
    void changeStatus();
    void storeExpectedRecovery();
    void showError(const class DbError& error);

    QString m_platform;
    QLabel* m_current = nullptr;
    QComboBox* m_status = nullptr;
    QPushButton* m_change = nullptr;
    QLineEdit* m_recovery = nullptr;
    InputRulesAdapter* m_recoveryRules = nullptr;
    QPushButton* m_setRecovery = nullptr;
    QTreeWidget* m_history = nullptr;
};

// Adds the 平台状态 frame to the platform window (frmSHRY), following its pick, and marks the
// platforms of its list that are not 正常.
PlatformStatusPanel* addStatusPanel(PlatformWindow* window);
// Opens the platform window with them, modally over parent: the start-up's 平台设置.
void openPlatformWindowWithStatus(QWidget* parent);
