#include "lending/ui/LoanEntryWindow.h"

#include "base/Clock.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "lending/LoanStore.h"
#include "lending/ui/InputRulesAdapter.h"
#include "lending/ui/LendingDecor.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTreeWidget>

using LendingDecor::addLabel;
using LendingDecor::addLineEdit;
using LendingDecor::px;

namespace {

// The preview's drawn column widths in twips; a column widens when its text needs more.
const QList<int> PreviewWidths{0, 1000, 1700, 1500, 1500, 1900, 0, 0, 0};
const QString AddCaption = QStringLiteral("添加(&O)");
const QString ModifyCaption = QStringLiteral("修改(&O)");
const QString Notice = QStringLiteral("提示");
const QString Congratulations = QStringLiteral("恭喜");
const QString DefaultAmount = QStringLiteral("10000");

QDateEdit* addDatePicker(QWidget* parent, const QString& objectName, int left, int top)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(objectName);
    picker->setGeometry(px(left), px(top), px(1695), px(375));
    picker->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    picker->setCalendarPopup(true);
    return picker;
}

QRadioButton* addUnit(QWidget* parent, const QString& objectName, const QString& text, int left)
{
    auto* unit = new QRadioButton(text, parent);
    unit->setObjectName(objectName);
    unit->setGeometry(px(left), px(480), px(495), px(375));
    return unit;
}

void setTextAtEnd(QLineEdit* edit, const QString& text)
{
    edit->setText(text);
    edit->end(false);
}

} // namespace

LoanEntryWindow::LoanEntryWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGRJL"));
    LendingDecor::setUpWindow(this, parent, 10575, 7485);
    buildControls();
    attachInputRules();

    // While loading, each assignment runs its field's rules as typing would, but the preview is
    // computed once, from the final inputs.
    loadPlatforms();
    const int loanId = loanEditState().EditLoanId;
    if (loanId > 0)
        loadStoredLoan(loanId);
    else
        enterAddMode();
    loanEditState().LoanOpenedForEdit = false;
    m_loading = false;
    refreshSchedulePreview();
}

LoanEntryWindow::~LoanEntryWindow()
{
    // The next opening adds a loan unless its opener names one again.
    loanEditState().EditLoanId = 0;
    loanEditState().LoanOpenedForEdit = false;
}

void LoanEntryWindow::buildControls()
{
    LendingDecor::addTitleBand(this, QStringLiteral("新增借款"), 10575);
    LendingDecor::addSidePicture(this, 7095);
    addLabel(this, QStringLiteral("Label4"), QStringLiteral("待收预览"), 1920, 600, 1575, 255);
    m_preview = LendingDecor::addReportList(
        this, QStringLiteral("lvwZGXX"),
        {QStringLiteral("zgid"), QStringLiteral(" 期  号 "), QStringLiteral(" 待  收 "), QStringLiteral(" 本  金 "),
         QStringLiteral(" 利  息 "), QStringLiteral("到期日期"), QStringLiteral("计息天数"), QStringLiteral("还款方式"),
         QStringLiteral("平台名称")},
        PreviewWidths);
    m_preview->setGeometry(px(1800), px(840), px(8655), px(3615));
    m_lockedNote = addLabel(this, QStringLiteral("LabelLocked"),
                            QStringLiteral("已有收回或转让的还款，借款条件不能再修改（可在借出明细中债权转让）"), 3600,
                            600, 6855, 255);
    m_lockedNote->setStyleSheet(QStringLiteral("color: #c00000;"));
    m_lockedNote->hide();

    auto* frame = new QGroupBox(QStringLiteral("新增借款详情"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(px(1800), px(4560), px(8655), px(2895));
    auto* box = new QWidget(frame);
    box->setObjectName(QStringLiteral("Picture2"));
    box->setGeometry(px(120), px(360), px(8415), px(2295));

    // Created in the order the user goes through them, which is the tab order.
    addLabel(box, QStringLiteral("Label2"), QStringLiteral(" 平  台"), 480, 75);
    m_platform = new QComboBox(box);
    m_platform->setObjectName(QStringLiteral("Combo1"));
    m_platform->setGeometry(px(1320), 0, px(1695), px(345));
    addLabel(box, QStringLiteral("Label1_0"), QStringLiteral("借出金额"), 3360, 75);
    m_amount = addLineEdit(box, QStringLiteral("txtZGXM"), 4200, 0, 1335, DefaultAmount);
    addLabel(box, QStringLiteral("Label1_2"), QStringLiteral("元"), 5640, 75);

    addLabel(box, QStringLiteral("Label1_4"), QStringLiteral("借出日期"), 480, 555);
    m_loanDate = addDatePicker(box, QStringLiteral("DTPicker1"), 1320, 480);
    addLabel(box, QStringLiteral("Label7"), QStringLiteral("借出期限"), 3360, 555);
    m_term = addLineEdit(box, QStringLiteral("txtJSSJ"), 4200, 480, 615, QStringLiteral("1"));
    m_months = addUnit(box, QStringLiteral("Op0"), QStringLiteral("月"), 4920);
    m_days = addUnit(box, QStringLiteral("Op1"), QStringLiteral("天"), 5400);
    m_months->setChecked(true);

    addLabel(box, QStringLiteral("Label1_5"), QStringLiteral("结束日期"), 480, 1035);
    m_endDate = addDatePicker(box, QStringLiteral("DTPicker2"), 1320, 960);
    // The end date follows from the other inputs; it is shown, not entered.
    m_endDate->setReadOnly(true);
    m_endDate->setCalendarPopup(false);
    m_endDate->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_endDate->setFocusPolicy(Qt::NoFocus);
    addLabel(box, QStringLiteral("Label1_1"), QStringLiteral("还款方式"), 3360, 1035);
    m_method = new QComboBox(box);
    m_method->setObjectName(QStringLiteral("Combo2"));
    m_method->setGeometry(px(4200), px(960), px(1695), px(345));
    m_method->addItems(repayMethodNames());

    addLabel(box, QStringLiteral("Label9"), QStringLiteral(" 利  率"), 480, 1515);
    m_rate = addLineEdit(box, QStringLiteral("txtZW"), 1320, 1440, 1335, QStringLiteral("12"));
    addLabel(box, QStringLiteral("Label1_6"), QStringLiteral("%"), 2760, 1515);
    addLabel(box, QStringLiteral("Label8"), QStringLiteral("固定还款"), 3360, 1515);
    m_fixedDay = addLineEdit(box, QStringLiteral("txtZMR"), 4200, 1440, 1335, QStringLiteral("15"));
    addLabel(box, QStringLiteral("Label1_3"), QStringLiteral("日"), 5640, 1515);

    addLabel(box, QStringLiteral("Label6"), QStringLiteral("管 理 费"), 480, 1995);
    m_fee = addLineEdit(box, QStringLiteral("Text3"), 1320, 1920, 1335, QStringLiteral("0"));
    addLabel(box, QStringLiteral("Label1_7"), QStringLiteral("%"), 2760, 1995);
    addLabel(box, QStringLiteral("Label5"), QStringLiteral("额外奖励"), 3360, 1995);
    m_reward = addLineEdit(box, QStringLiteral("Text2"), 4200, 1920, 1335, QStringLiteral("0"));
    addLabel(box, QStringLiteral("Label1_8"), QStringLiteral("元"), 5640, 1995);

    m_save = new QPushButton(AddCaption, box);
    m_save->setObjectName(QStringLiteral("cmdTJ"));
    m_save->setGeometry(px(6600), px(1320), px(1095), px(375));
    m_delete = new QPushButton(QStringLiteral("删除(&X)"), box);
    m_delete->setObjectName(QStringLiteral("cmdSC"));
    m_delete->setGeometry(px(6600), px(1800), px(1095), px(375));
    m_delete->setEnabled(false);
    // Return in a text box must not save or delete behind the user's back.
    m_save->setAutoDefault(false);
    m_delete->setAutoDefault(false);
}

void LoanEntryWindow::attachInputRules()
{
    const auto refresh = [this] { refreshSchedulePreview(); };
    m_amountRules = attachDecimalFilter(m_amount, DecimalField::LoanAmount);
    m_rateRules = attachDecimalFilter(m_rate, DecimalField::LoanRate,
                                      [this] { return currentMethod() == RepayMethod::EqualInstalments; });
    m_feeRules = attachDecimalFilter(m_fee, DecimalField::LoanFee);
    // The reward is stored with the loan but is no part of its schedule: no refresh.
    m_rewardRules = attachDecimalFilter(m_reward, DecimalField::LoanReward);
    m_termRules = attachTermRules(m_term, [this] { return m_days->isChecked(); });
    m_fixedDayRules = attachFixedDayRules(m_fixedDay, [this] { return m_loanDate->date().day(); });
    for (InputRulesAdapter* rules : {m_amountRules, m_rateRules, m_feeRules, m_termRules, m_fixedDayRules})
        connect(rules, &InputRulesAdapter::changed, this, refresh);

    connect(m_platform, &QComboBox::activated, this, [this](int index) { pickPlatform(index); });
    connect(m_method, &QComboBox::currentIndexChanged, this, [this] { applyMethodRules(); });
    connect(m_loanDate, &QDateEdit::dateChanged, this, [this] { loanDateChanged(); });
    connect(m_months, &QRadioButton::toggled, this, [this](bool checked) { unitChanged(checked); });
    connect(m_days, &QRadioButton::toggled, this, [this](bool checked) { unitChanged(checked); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteLoan(); });
}

void LoanEntryWindow::loadPlatforms()
{
    bool read = true;
    try {
        m_platforms = PlatformStore::ListPlatforms();
    } catch (const DbError& error) {
        showError(error);
        read = false;
        // Without its platforms the window could only pretend that there are none: it is not
        // shown, and could not save if it were.
        m_loadFailed = true;
        disableSaving();
    }
    const QSignalBlocker blocker(m_platform);
    m_platform->clear();
    for (const PlatformStore::Platform& p : std::as_const(m_platforms))
        m_platform->addItem(p.fields.name);
    if (m_platforms.isEmpty()) {
        // After a failed read the error said it all: there may well be platforms.
        if (read)
            prompts().message(this, QStringLiteral("未有平台数据，请先添加！"), programTitle(), Prompts::Icon::None);
        m_method->setCurrentIndex(-1);
    }
}

void LoanEntryWindow::enterAddMode()
{
    lockTerms(false);
    m_editLoanId = 0;
    loanEditState().EditLoanId = 0;
    m_save->setText(AddCaption);
    m_delete->setEnabled(false);
    m_platform->setEnabled(true);
    // The name of a vanished platform, shown for the loan that was open, is no choice for a new one.
    while (m_platform->count() > m_platforms.size())
        m_platform->removeItem(m_platform->count() - 1);
    if (!m_platforms.isEmpty()) {
        m_platform->setCurrentIndex(0);
        pickPlatform(0);
    }
    setDefaultEntry();
    m_endDate->setDate(Clock::today());
}

void LoanEntryWindow::loadStoredLoan(int loanId)
{
    m_editLoanId = loanId;
    m_save->setText(ModifyCaption);
    std::optional<LoanStore::StoredLoan> loan;
    try {
        loan = LoanStore::LoadLoan(loanId);
        if (!loan)
            prompts().message(this, QStringLiteral("要修改的借款记录已不存在！"), Notice, Prompts::Icon::Warning);
    } catch (const DbError& error) {
        showError(error);
    }
    if (!loan) {
        // Opening for adding instead would store the loan a second time and take its amount
        // from the platform again: the window is not shown, and could not save if it were.
        m_loadFailed = true;
        setDefaultEntry();
        disableSaving();
        return;
    }
    m_delete->setEnabled(true);

    const LoanTerms& t = loan->terms;
    {
        // The loan keeps its platform: its defaults are not loaded over the stored terms.
        const QSignalBlocker blocker(m_platform);
        int index = m_platform->findText(t.platform, Qt::MatchExactly);
        if (index < 0) {
            m_platform->addItem(t.platform);
            index = m_platform->count() - 1;
        }
        m_platform->setCurrentIndex(index);
    }
    m_platform->setEnabled(false);
    setTextAtEnd(m_amount, NumberText::plain(t.amount));
    m_loanDate->setDate(t.loanDate);
    selectMethod(t.method ? int(*t.method) : 0);
    // After the method, whose rules may have switched the unit to months.
    (t.unit == TermUnit::Days ? m_days : m_months)->setChecked(true);
    setTextAtEnd(m_term, QString::number(t.term));
    setTextAtEnd(m_rate, NumberText::plain(t.rate));
    setTextAtEnd(m_fee, NumberText::plain(t.fee));
    setTextAtEnd(m_reward, NumberText::plain(t.reward));
    setTextAtEnd(m_fixedDay, QString::number(t.fixedDay));

    try {
        if (LoanStore::HasCollectionHistory(loanId))
            lockTerms(true);
    } catch (const DbError& error) {
        // Saving would ask the store again, which refuses to change such a loan.
        showError(error);
    }
}

void LoanEntryWindow::lockTerms(bool locked)
{
    m_lockedNote->setVisible(locked);
    for (QWidget* input : std::initializer_list<QWidget*>{m_amount, m_loanDate, m_term, m_months, m_days, m_method,
                                                         m_rate, m_fixedDay, m_fee, m_reward})
        input->setEnabled(!locked);
    m_save->setEnabled(!locked && !m_loadFailed);
    // Back to the method's own choice of the fixed day and the day unit.
    if (!locked)
        applyMethodRules();
}

void LoanEntryWindow::reloadStoredLoan()
{
    m_loading = true;
    loadStoredLoan(m_editLoanId);
    m_loading = false;
    refreshSchedulePreview();
}

void LoanEntryWindow::pickPlatform(int index)
{
    if (index < 0 || index >= m_platforms.size())
        return;
    const PlatformStore::PlatformFields& defaults = m_platforms.at(index).fields;
    selectMethod(defaults.method);
    setTextAtEnd(m_rate, NumberText::plain(defaults.rate));
    setTextAtEnd(m_fee, NumberText::plain(defaults.fee));
    // The rows carry the platform's name even when no other input changed.
    refreshSchedulePreview();
}

void LoanEntryWindow::selectMethod(int index)
{
    if (index < 0 || index >= RepayMethodCount)
        index = 0;
    if (m_method->currentIndex() == index)
        applyMethodRules();
    else
        m_method->setCurrentIndex(index);
}

void LoanEntryWindow::applyMethodRules()
{
    const std::optional<RepayMethod> method = currentMethod();
    if (!method)
        return;
    const QString loanDateDay = QString::number(m_loanDate->date().day());
    switch (*method) {
    case RepayMethod::MonthlyInterestByMonth:
    case RepayMethod::EqualInstalments:
        // Instalments fall on the loan date's day of each month.
        m_fixedDay->setEnabled(false);
        setTextAtEnd(m_fixedDay, loanDateDay);
        m_months->setChecked(true);
        m_days->setEnabled(false);
        break;
    case RepayMethod::MonthlyInterestByDay:
        m_fixedDay->setEnabled(true);
        m_days->setEnabled(true);
        break;
    case RepayMethod::PayAtMaturity:
        m_fixedDay->setEnabled(false);
        m_months->setChecked(true);
        m_days->setEnabled(true);
        break;
    }
    // Selecting months may leave the term above their limit, even when 月 was already selected.
    m_termRules->recheck();
    refreshSchedulePreview();
}

void LoanEntryWindow::loanDateChanged()
{
    setTextAtEnd(m_fixedDay, QString::number(m_loanDate->date().day()));
    refreshSchedulePreview();
}

void LoanEntryWindow::unitChanged(bool checked)
{
    // Each switch toggles both buttons; the one that becomes checked speaks for it.
    if (checked)
        m_termRules->recheck();
}

void LoanEntryWindow::setDefaultEntry()
{
    setTextAtEnd(m_amount, DefaultAmount);
    m_loanDate->setDate(Clock::today());
    setTextAtEnd(m_fixedDay, QString::number(Clock::today().day()));
    setTextAtEnd(m_term, QStringLiteral("1"));
    setTextAtEnd(m_reward, QStringLiteral("0"));
}

std::optional<RepayMethod> LoanEntryWindow::currentMethod() const
{
    return repayMethodFromNumber(m_method->currentIndex());
}

LoanTerms LoanEntryWindow::currentTerms() const
{
    LoanTerms t;
    t.platform = m_platform->currentText();
    t.amount = NumberText::leadingNumber(m_amount->text());
    t.loanDate = m_loanDate->date();
    t.term = int(NumberText::leadingNumber(m_term->text()));
    t.unit = m_days->isChecked() ? TermUnit::Days : TermUnit::Months;
    t.method = currentMethod();
    t.rate = NumberText::leadingNumber(m_rate->text());
    t.fee = NumberText::leadingNumber(m_fee->text());
    t.fixedDay = int(NumberText::leadingNumber(m_fixedDay->text()));
    t.reward = NumberText::leadingNumber(m_reward->text());
    return t;
}

void LoanEntryWindow::refreshSchedulePreview()
{
    if (m_loading)
        return;
    const Schedule schedule = ComputeSchedule(currentTerms());
    m_rows = schedule.rows;
    if (schedule.endDate.isValid())
        m_endDate->setDate(schedule.endDate);

    QList<QTreeWidgetItem*> lines;
    lines.reserve(m_rows.size());
    for (const ScheduleRow& row : std::as_const(m_rows)) {
        auto* line = new QTreeWidgetItem(QStringList{QString::number(row.number), row.period, row.amount,
                                                     row.principal, row.interest, row.due,
                                                     QString::number(row.days), row.method, row.platform});
        for (int column = 1; column < m_preview->columnCount(); ++column)
            line->setTextAlignment(column, Qt::AlignCenter);
        lines.append(line);
    }
    m_preview->setUpdatesEnabled(false);
    m_preview->clear();
    m_preview->addTopLevelItems(lines);
    LendingDecor::fitColumnsToText(m_preview, PreviewWidths);
    m_preview->setUpdatesEnabled(true);
}

void LoanEntryWindow::save()
{
    // A button's shortcut does not take the focus: the decimal fields are finished here.
    for (InputRulesAdapter* rules : {m_amountRules, m_rateRules, m_feeRules, m_rewardRules})
        rules->leave();
    const auto missing = [this](QWidget* field, const QString& text) {
        prompts().message(this, text, Notice, Prompts::Icon::Warning);
        if (field)
            field->setFocus();
    };
    if (const auto problem = LoanStore::entryProblem(currentTerms())) {
        switch (problem->field) {
        case LoanStore::EntryField::Platform:
            return missing(nullptr, problem->message);
        case LoanStore::EntryField::Amount:
            return missing(m_amount, problem->message);
        case LoanStore::EntryField::Term:
            return missing(m_term, problem->message);
        }
    }

    const bool modifying = m_editLoanId > 0;
    LoanStore::SaveResult result;
    try {
        result = LoanStore::SaveLoan(currentTerms(), m_rows,
                                     modifying ? LoanStore::SaveMode::Modify : LoanStore::SaveMode::Add, m_editLoanId);
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    if (result.outcome == LoanStore::SaveOutcome::LoanMissing) {
        prompts().message(this, LoanStore::outcomeMessage(result.outcome), Notice, Prompts::Icon::Warning);
        // Nothing is left to change or delete; adding belongs to a window opened for adding.
        disableSaving();
        return;
    }
    if (result.outcome == LoanStore::SaveOutcome::Unchanged) {
        prompts().message(this, LoanStore::outcomeMessage(result.outcome), Notice, Prompts::Icon::Information);
        return;
    }
    if (result.outcome == LoanStore::SaveOutcome::TermsLocked) {
        // Money came in after the window opened (from another copy of the program): the
        // inputs go back to the loan as stored, and stay so.
        prompts().message(this, LoanStore::outcomeMessage(result.outcome), Notice, Prompts::Icon::Warning);
        reloadStoredLoan();
        return;
    }
    prompts().message(this, modifying ? QStringLiteral("债权信息已修改成功！") : QStringLiteral("债权信息已添加成功！"),
                      Congratulations, Prompts::Icon::Information);
    // The loan is saved as shown; a second press must not write the default entry over it.
    if (modifying)
        enterAddMode();
    else
        setDefaultEntry();
}

void LoanEntryWindow::deleteLoan()
{
    bool deleted = false;
    if (m_editLoanId > 0) {
        const LoanTerms shown = currentTerms();
        if (!prompts().question(this,
                                QStringLiteral("确定删除平台“%1”于 %2 借出的 %3 元借款及其全部还款记录吗？")
                                    .arg(shown.platform, NumberText::dateText(shown.loanDate),
                                         NumberText::amount(shown.amount)),
                                Notice, Prompts::Icon::Question))
            return;
        try {
            // A loan deleted before anything came back of it was most likely mistyped: what
            // saving it took from the platform may go back.
            const LoanStore::BalanceRefund refund = LoanStore::RefundOnDelete(m_editLoanId);
            const bool giveBack = refund.amount > 0
                && prompts().question(this, LoanStore::refundQuestion(refund.platform, refund.amount), Notice,
                                      Prompts::Icon::Question);
            deleted = LoanStore::DeleteLoan(m_editLoanId, giveBack);
        } catch (const DbError& error) {
            showError(error);
            return;
        }
    }
    if (deleted)
        prompts().message(this, QStringLiteral("债权信息删除成功！"), Congratulations, Prompts::Icon::Information);
    else
        prompts().message(this, QStringLiteral("该借款记录已不存在，无须删除。"), Notice, Prompts::Icon::Warning);
    // The loan is gone: what remains to do here is adding another, starting from the first method.
    enterAddMode();
    selectMethod(int(RepayMethod::MonthlyInterestByMonth));
}

void LoanEntryWindow::disableSaving()
{
    m_save->setEnabled(false);
    m_delete->setEnabled(false);
}

void LoanEntryWindow::showError(const DbError& error)
{
    prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

void LoanEntryWindow::open(QWidget* parent)
{
    LoanEntryWindow window(parent);
    if (window.loadFailed())
        return;
    LendingDecor::centreOnScreen(&window);
    window.exec();
}

void openLoanEntryWindow(QWidget* parent)
{
    LoanEntryWindow::open(parent);
}
