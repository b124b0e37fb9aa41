/*
 * Shows one platform's status, status history and expected recovery rate, and stores changes to
 * them. A pick in the window's list reaches showPlatform, which clears the controls and reads the
 * database anew; both button handlers write for m_platform and then go back through showPlatform,
 * so the panel shows what is stored and not what was typed. The stored signal runs the other way
 * and makes the window read its list again. A decorator set on the window then marks the lines
 * from one query of all current statuses.
 */
#include "failure/ui/PlatformStatusPanel.h"

#include "base/Clock.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "failure/PlatformStatus.h"
#include "failure/ui/NoteQuestion.h"
#include "failure/ui/StatusMark.h"
#include "lending/ui/InputRulesAdapter.h"
#include "lending/ui/LendingDecor.h"
#include "lending/ui/PlatformWindow.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

using LendingDecor::addLabel;
using LendingDecor::px;

namespace {

const QString ChangeTitle = QStringLiteral("状态变更");
// One width per column of m_history, in the order of its headers, with 0 for ztid. Creating the
// list and fitting it after a fill both use these.
const QList<int> HistoryWidths{0, 1150, 750, 2150};

} // namespace

PlatformStatusPanel::PlatformStatusPanel(QWidget* parent)
    : QGroupBox(QStringLiteral("平台状态"), parent)
{
    setObjectName(QStringLiteral("Frame2"));
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("Picture4"));
    box->setGeometry(px(120), px(380), px(8415), px(1395));

    addLabel(box, QStringLiteral("Label5"), QStringLiteral("当前状态"), 120, 75);
    m_current = addLabel(box, QStringLiteral("lblZT"), QString(), 1200, 75, 3000, 255);

    addLabel(box, QStringLiteral("Label6"), QStringLiteral("变更为"), 120, 540);
    m_status = new QComboBox(box);
    m_status->setObjectName(QStringLiteral("cmbZT"));
    m_status->setGeometry(px(1200), px(480), px(1335), px(345));
    // The box holds PlatformStatus::names() in its own order: showPlatform uses a position in that
    // list as the box's index.
    m_status->addItems(PlatformStatus::names());
    m_change = new QPushButton(QStringLiteral("状态变更(&Z)"), box);
    m_change->setObjectName(QStringLiteral("cmdZT"));
    m_change->setGeometry(px(2760), px(465), px(1335), px(375));

    addLabel(box, QStringLiteral("Label7"), QStringLiteral("预期回收率"), 120, 1020);
    m_recovery = LendingDecor::addLineEdit(box, QStringLiteral("txtHSL"), 1200, 960, 1095, QStringLiteral("0"));
    m_recoveryRules = attachDecimalFilter(m_recovery, DecimalField::PlatformFee);
    addLabel(box, QStringLiteral("Label8"), QStringLiteral("%"), 2400, 1025);
    m_setRecovery = new QPushButton(QStringLiteral("设定(&H)"), box);
    m_setRecovery->setObjectName(QStringLiteral("cmdHSL"));
    m_setRecovery->setGeometry(px(2760), px(945), px(1335), px(375));
    for (QPushButton* button : {m_change, m_setRecovery})
        button->setAutoDefault(false); // Return in the platform window's boxes stores nothing here

    m_history = LendingDecor::addReportList(box, QStringLiteral("lvwZTLS"),
                                            {QStringLiteral("ztid"), QStringLiteral("日期"), QStringLiteral("状态"),
                                             QStringLiteral("备注")},
                                            HistoryWidths);
    m_history->setGeometry(px(4320), px(0), px(4095), px(1395));

    connect(m_change, &QPushButton::clicked, this, [this] { changeStatus(); });
    connect(m_setRecovery, &QPushButton::clicked, this, [this] { storeExpectedRecovery(); });
    // Comes last because showPlatform touches the controls made above; the panel starts with no
    // platform and its inputs disabled.
    showPlatform(QString());
}

// Everything is reset before the database is read, so when a read fails nothing of the platform
// shown before is left beside the new name.
void PlatformStatusPanel::showPlatform(const QString& name)
{
    m_platform = name;
    m_history->clear();
    const bool picked = !name.isEmpty();
    for (QWidget* w : std::initializer_list<QWidget*>{m_status, m_change, m_recovery, m_setRecovery})
        w->setEnabled(picked);
    m_current->setText(picked ? QString() : QStringLiteral("请先在列表中选择平台"));
    m_recovery->setText(QStringLiteral("0"));
    m_status->setCurrentIndex(0);
    if (!picked)
        return;
    // Both reads finish before either result is shown: a failure in the second does not leave a
    // half-filled panel.
    QList<PlatformStatus::Change> changes;
    std::optional<QString> recovery;
    try {
        changes = PlatformStatus::history(name);
        recovery = PlatformStatus::expectedRecovery(name);
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    // The history runs from oldest to latest, so its last entry is the status now. Without any
    // change the default Current stands, and without a valid date only its status text is shown.
    PlatformStatus::Current current;
    if (!changes.isEmpty())
        current = {changes.last().status, changes.last().date};
    m_current->setText(current.since.isValid()
                           ? QStringLiteral("%1（自 %2 起）").arg(current.status, NumberText::dateText(current.since))
                           : current.status);
    // indexOf gives -1 for a status that is not among the names; max turns that into 0, the first
    // entry, so the box is never left without a choice.
    m_status->setCurrentIndex(std::max(0, int(PlatformStatus::names().indexOf(current.status))));
    // With no rate stored the box keeps the "0" set above.
    if (recovery)
        m_recovery->setText(NumberText::plain(NumberText::leadingNumber(*recovery)));
    QList<QTreeWidgetItem*> lines;
    // Walks the history backwards to put the latest change on top.
    for (auto it = changes.crbegin(); it != changes.crend(); ++it) {
        auto* line = new QTreeWidgetItem(
            QStringList{QString::number(it->id), NumberText::dateText(it->date), it->status, it->note});
        for (int column = 1; column < 3; ++column)
            line->setTextAlignment(column, Qt::AlignCenter);
        // The note's column may be too narrow for it; the tooltip has the whole text.
        line->setToolTip(3, it->note);
        lines.append(line);
    }
    m_history->addTopLevelItems(lines);
    LendingDecor::fitColumnsToText(m_history, HistoryWidths);
}

// Asks for the day, then the note, and writes only when both were answered; cancelling either one
// stores nothing.
void PlatformStatusPanel::changeStatus()
{
    if (m_platform.isEmpty())
        return;
    // Platform and status are copied before the questions open, so what gets stored is what the
    // questions named.
    const QString platform = m_platform;
    const QString status = m_status->currentText();
    // Read once, so that the question and the check in PlatformStatus::change use the same day
    // even if midnight passes in between.
    const QDate today = Clock::today();
    const std::optional<QDate> date =
        prompts().askDate(this, QStringLiteral("平台“%1”自哪一天起为“%2”？（不晚于今天）").arg(platform, status),
                          ChangeTitle, today, {}, today);
    if (!date)
        return;
    const std::optional<QString> note = askNote(this, ChangeTitle);
    if (!note)
        return;
    PlatformStatus::Outcome outcome = PlatformStatus::Outcome::Done;
    try {
        outcome = PlatformStatus::change(platform, status, *date, *note, today);
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    if (outcome != PlatformStatus::Outcome::Done)
        prompts().message(this, PlatformStatus::refusal(outcome), ChangeTitle, Prompts::Icon::Warning);
    // Missing also reloads, since the window's list still names a platform that is gone. After the
    // other refusals the panel stays as it is, with the chosen status still in the box for another
    // try.
    if (outcome == PlatformStatus::Outcome::Done || outcome == PlatformStatus::Outcome::Missing) {
        showPlatform(platform);
        emit stored();
    }
}

// Stores the number at the start of the box's text as the rate. Success emits no stored(): the
// marks on the window's list depend on the status, not on this rate.
void PlatformStatusPanel::storeExpectedRecovery()
{
    if (m_platform.isEmpty())
        return;
    // A button's shortcut does not take the focus: the box's rules finish its text here.
    m_recoveryRules->leave();
    const QString platform = m_platform;
    bool found = false;
    try {
        found = PlatformStatus::setExpectedRecovery(platform, NumberText::leadingNumber(m_recovery->text()));
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    if (!found) {
        prompts().message(this, PlatformStatus::refusal(PlatformStatus::Outcome::Missing),
                          QStringLiteral("预期回收率"), Prompts::Icon::Warning);
        // The platform was not found, so the window has to read its list again.
        emit stored();
    }
    // Puts the stored rate back into the box, in its plain form.
    showPlatform(platform);
}

void PlatformStatusPanel::showError(const DbError& error)
{
    prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

// Ties panel and window together in both directions: a pick shows the platform, a stored change
// refreshes the list.
PlatformStatusPanel* addStatusPanel(PlatformWindow* window)
{
    auto* panel = new PlatformStatusPanel;
    window->addPanel(panel, PlatformStatusPanel::HeightTwips);
    QObject::connect(window, &PlatformWindow::platformPicked, panel, &PlatformStatusPanel::showPlatform);
    QObject::connect(panel, &PlatformStatusPanel::stored, window, &PlatformWindow::refreshList);
    // One query serves the whole list, and each line is then looked up by the name in its text.
    window->setListDecorator([window](QTreeWidget* list, int nameColumn) {
        QMap<QString, PlatformStatus::Current> statuses;
        try {
            statuses = PlatformStatus::currentStatuses();
        } catch (const DbError& error) {
            // The list was read just now: it stays without marks.
            prompts().message(window, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
            return;
        }
        for (int i = 0; i < list->topLevelItemCount(); ++i) {
            QTreeWidgetItem* line = list->topLevelItem(i);
            // A name without an entry gets a default Current. The false keeps the tooltip to lines
            // that carry a mark.
            StatusMark::markItem(line, nameColumn, statuses.value(line->text(nameColumn)), false);
        }
    });
    return panel;
}

// The window lives on the stack: exec returns only when it is closed, so the panel has to be added
// before that.
void openPlatformWindowWithStatus(QWidget* parent)
{
    PlatformWindow window(parent);
    addStatusPanel(&window);
    LendingDecor::centreOnScreen(&window);
    window.exec();
}
