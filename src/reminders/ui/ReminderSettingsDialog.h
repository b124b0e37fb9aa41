#pragma once

#include <QDialog>

class QCheckBox;
class QSpinBox;
class QTimeEdit;

namespace reminders {

// 提醒设置 (frmTXSZ): 提前提醒天数, 每日提醒 and its time, and whether closing the main window
// leaves the program in the tray. 确定 stores them and turns the daily timer on or off.
class ReminderSettingsDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReminderSettingsDialog(QWidget* parent = nullptr);
    static void open(QWidget* parent);

    void accept() override;

private:
    QSpinBox* m_leadDays;
    QCheckBox* m_daily;
    QTimeEdit* m_dailyAt;
    QCheckBox* m_stayInTray;
};

// 导出日历: asks for a file and writes the ledger's repayment calendar into it.
void exportCalendar(QWidget* parent);

} // namespace reminders
