/*
 * Lets the user edit the reminder settings and export the repayment calendar. The dialog fills its
 * fields from the stored settings when it is built, and on OK compares them with the settings
 * stored at that moment to decide whether the daily timer has to change. The timer is dealt with
 * before the file is written, so the file records the outcome. The calendar export is independent
 * of the dialog and uses only the stored lead days.
 */
#include "reminders/ui/ReminderSettingsDialog.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "reminders/Calendar.h"
#include "reminders/DailyReminder.h"
#include "reminders/ReminderSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QDir>
#include <QFormLayout>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTimeEdit>
#include <QVBoxLayout>

namespace reminders {

ReminderSettingsDialog::ReminderSettingsDialog(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmTXSZ"));
    setWindowTitle(QStringLiteral("提醒设置"));
    const Settings s = loadSettings(loginState().CurrentUser);

    m_leadDays = new QSpinBox(this);
    m_leadDays->setObjectName(QStringLiteral("txtTQTS"));
    // The same limit that loading and saving clamp to, so a value chosen here is stored unchanged.
    m_leadDays->setRange(0, MaxLeadDays);
    m_leadDays->setSuffix(QStringLiteral(" 天"));
    m_leadDays->setValue(s.leadDays);
    m_daily = new QCheckBox(QStringLiteral("每日提醒（程序关闭时也按时提醒）"), this);
    m_daily->setObjectName(QStringLiteral("chkMRTX"));
    m_daily->setChecked(s.daily);
    m_dailyAt = new QTimeEdit(s.dailyAt, this);
    m_dailyAt->setObjectName(QStringLiteral("timMRTX"));
    m_dailyAt->setDisplayFormat(QStringLiteral("HH:mm"));
    // toggled fires only on a change, so the initial state has to be set by hand besides the
    // connection below.
    m_dailyAt->setEnabled(s.daily);
    connect(m_daily, &QCheckBox::toggled, m_dailyAt, &QWidget::setEnabled);
    m_stayInTray = new QCheckBox(QStringLiteral("关闭主窗口时留在系统托盘"), this);
    m_stayInTray->setObjectName(QStringLiteral("chkTP"));
    m_stayInTray->setChecked(s.stayInTray);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("提前提醒天数："), m_leadDays);
    form->addRow(m_daily);
    form->addRow(QStringLiteral("提醒时间："), m_dailyAt);
    form->addRow(m_stayInTray);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    // accept is virtual, so this connection reaches the override below, which decides whether the
    // dialog may close.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
}

// Blocks until the dialog is closed, which is why it can live on the stack.
void ReminderSettingsDialog::open(QWidget* parent)
{
    ReminderSettingsDialog dialog(parent);
    dialog.exec();
}

// Closes the dialog only when both the timer and the file succeeded; otherwise it shows a message
// and stays open for another try.
void ReminderSettingsDialog::accept()
{
    const QString user = loginState().CurrentUser;
    const Settings before = loadSettings(user);
    Settings s;
    s.leadDays = m_leadDays->value();
    s.daily = m_daily->isChecked();
    s.dailyAt = m_dailyAt->time();
    s.stayInTray = m_stayInTray->isChecked();
    // The timer first: a timer that could not be set is not stored as on.
    QString problem;
    // The timer is touched only when something about it changed. Moving the time from 09:00 to
    // 08:30 with the reminder on sets it again; changing only the lead days does not. With the
    // reminder off before and after, a new time is merely stored.
    if (s.daily && (!before.daily || before.dailyAt != s.dailyAt))
        problem = daily::turnOn(user, s.dailyAt);
    else if (!s.daily && before.daily)
        problem = daily::turnOff();
    // Only the two timer fields go back to their former values; the lead days and the tray choice
    // are still saved below.
    if (!problem.isEmpty()) {
        s.daily = before.daily;
        s.dailyAt = before.dailyAt;
    }
    if (!saveSettings(user, s)) {
        prompts().message(this, QStringLiteral("无法保存提醒设置：") + settingsFile(), QStringLiteral("提醒设置"),
                          Prompts::Icon::Warning);
        return;
    }
    // Reported after saving, so the other settings are kept even though the timer failed.
    if (!problem.isEmpty()) {
        prompts().message(this, QStringLiteral("每日提醒没有设置成功：") + problem, QStringLiteral("提醒设置"),
                          Prompts::Icon::Warning);
        return;
    }
    QDialog::accept();
}

// Failures arrive in two ways, as a text returned by the export and as a DbError from reading the
// ledger. Both end in error, so one message box serves them.
void exportCalendar(QWidget* parent)
{
    const QString title = QStringLiteral("导出日历");
    // The documents folder, or the home folder of a desktop without one.
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // writableLocation may name a folder that does not exist, so the path is tested before it is
    // suggested.
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString suggested = folder + QStringLiteral("/回款日历.ics");
    const std::optional<QString> file = prompts().chooseFile(parent, Prompts::FileChoice::Save, title, suggested,
                                                             QStringLiteral("iCalendar 日历 (*.ics)"));
    // No file means that the user cancelled, which ends the export without a message.
    if (!file)
        return;
    QString error;
    try {
        // The lead days come from the stored settings, not from a dialog that may have unsaved
        // changes.
        error = calendar::exportFile(*file, Clock::today(), loadSettings(loginState().CurrentUser).leadDays);
    } catch (const DbError& e) {
        error = e.message();
    }
    if (!error.isEmpty()) {
        prompts().message(parent, error, title, Prompts::Icon::Warning);
        return;
    }
    prompts().message(parent, QStringLiteral("回款日历已导出到 %1。\n把它导入日历程序；以后再导出一次并导入，日历会随账本更新。")
                                  .arg(QDir::toNativeSeparators(*file)),
                      title, Prompts::Icon::Information);
}

} // namespace reminders
