/*
 * Builds the early repayment dialog from a question and reads its fields back as an answer. The
 * constructor lays out the fields, connects their signals and ends with one refresh(), so the
 * preview, the proposed interest and 确定 agree with the fields before the dialog shows. Later
 * changes go through refresh() too, which hands answer() to the question's preview function and
 * puts the result into the form. m_interestTyped is the state they share: it tells whether the
 * interest is the user's own or follows the proposal.
 */
#include "windowkit/EarlyRepaymentForm.h"

#include <QButtonGroup>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

QLineEdit* amountField(QWidget* parent, const QString& name)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(name);
    field->setAlignment(Qt::AlignRight);
    return field;
}

QRadioButton* choice(QWidget* parent, const QString& name, const QString& text, QButtonGroup* group)
{
    auto* button = new QRadioButton(text, parent);
    button->setObjectName(name);
    group->addButton(button);
    return button;
}

} // namespace

EarlyRepaymentForm::EarlyRepaymentForm(EarlyRepaymentQuestion question, QWidget* parent)
    : QDialog(parent)
    , m_question(std::move(question))
{
    setObjectName(QStringLiteral("frmTQHK"));
    setWindowTitle(m_question.title);
    auto* layout = new QVBoxLayout(this);

    auto* loan = new QLabel(m_question.loanText, this);
    loan->setObjectName(QStringLiteral("labLoan"));
    loan->setWordWrap(true);
    layout->addWidget(loan);
    auto* outstanding = new QLabel(QStringLiteral("剩余本金：%1 元").arg(m_question.outstanding), this);
    outstanding->setObjectName(QStringLiteral("labPrincipal"));
    layout->addWidget(outstanding);

    auto* form = new QFormLayout;
    layout->addLayout(form);
    m_date = new QDateEdit(this);
    m_date->setObjectName(QStringLiteral("dtpDate"));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_date->setCalendarPopup(true);
    // An invalid bound leaves that side open. The bounds go in before the date, so that an initial
    // date outside them is pulled to the nearer bound.
    if (m_question.earliest.isValid())
        m_date->setMinimumDate(m_question.earliest);
    if (m_question.latest.isValid())
        m_date->setMaximumDate(m_question.latest);
    m_date->setDate(m_question.initial);
    form->addRow(QStringLiteral("还款日期："), m_date);

    // Radio buttons with the same parent exclude each other by default, so all four would act as
    // one set; the two button groups keep the questions apart.
    auto* extent = new QButtonGroup(this);
    m_whole = choice(this, QStringLiteral("optWhole"), QStringLiteral("全部提前还款"), extent);
    m_partial = choice(this, QStringLiteral("optPartial"), QStringLiteral("部分提前还款"), extent);
    m_whole->setChecked(true);
    auto* extentRow = new QHBoxLayout;
    extentRow->addWidget(m_whole);
    extentRow->addWidget(m_partial);
    extentRow->addStretch(1);
    form->addRow(QStringLiteral("还款范围："), extentRow);

    m_principal = amountField(this, QStringLiteral("txtPrincipal"));
    form->addRow(QStringLiteral("提前还款本金："), m_principal);

    auto* keep = new QButtonGroup(this);
    m_keepTerm = choice(this, QStringLiteral("optKeepTerm"), QStringLiteral("期限不变，每期还款额减少"), keep);
    m_keepInstalment =
        choice(this, QStringLiteral("optKeepInstalment"), QStringLiteral("每期还款额不变，期限缩短"), keep);
    m_keepTerm->setChecked(true);
    if (!m_question.instalmentChoice)
        m_keepInstalment->setToolTip(QStringLiteral("只有按月等额本息的借款可以保持每期还款额不变"));
    auto* keepColumn = new QVBoxLayout;
    keepColumn->addWidget(m_keepTerm);
    keepColumn->addWidget(m_keepInstalment);
    form->addRow(QStringLiteral("剩余回款："), keepColumn);

    m_interest = amountField(this, QStringLiteral("txtInterest"));
    m_interest->setToolTip(QStringLiteral("按日计息的建议利息；各平台算法不同，可改为平台实际支付的利息"));
    form->addRow(QStringLiteral("利息："), m_interest);
    m_compensation = amountField(this, QStringLiteral("txtCompensation"));
    m_compensation->setToolTip(QStringLiteral("违约金计入利息"));
    form->addRow(QStringLiteral("违约金："), m_compensation);

    layout->addWidget(new QLabel(QStringLiteral("预览（确定后保存）："), this));
    m_preview = new QPlainTextEdit(this);
    m_preview->setObjectName(QStringLiteral("txtPreview"));
    m_preview->setReadOnly(true);
    m_preview->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview->setMinimumSize(520, 200);
    layout->addWidget(m_preview, 1);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    m_buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("cmdOK"));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    m_buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cmdCancel"));
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);

    // The signals are connected only after all fields have their first values, because refresh()
    // uses m_preview and m_buttons, which are null while the form is being built.
    connect(m_date, &QDateEdit::dateChanged, this, [this] { refresh(true); });
    // One button of each pair is enough: the pair is exclusive, so choosing the other one toggles
    // this one as well.
    connect(m_partial, &QRadioButton::toggled, this, [this] { refresh(true); });
    connect(m_keepInstalment, &QRadioButton::toggled, this, [this] { refresh(true); });
    connect(m_principal, &QLineEdit::textChanged, this, [this] { refresh(true); });
    // The flag is set before refresh(), which would otherwise overwrite the typed text. With
    // false, a box the user has just emptied stays empty while they type a new figure.
    connect(m_interest, &QLineEdit::textEdited, this, [this] {
        m_interestTyped = true;
        refresh(false);
    });
    connect(m_compensation, &QLineEdit::textChanged, this, [this] { refresh(false); });
    refresh(true);
    m_date->setFocus();
}

// Serves both the preview in refresh() and the caller after 确定, so what is stored comes from the
// same fields as what was previewed.
EarlyRepaymentAnswer EarlyRepaymentForm::answer() const
{
    EarlyRepaymentAnswer a;
    a.date = m_date->date();
    a.partial = m_partial->isChecked();
    // For a whole repayment these two keep their defaults, even if the disabled fields still hold
    // values from an earlier partial choice.
    if (a.partial) {
        a.principal = m_principal->text();
        a.keepInstalment = m_keepInstalment->isChecked();
    }
    // A proposal standing in the box is not passed on as the user's interest, and neither is a box
    // left blank.
    if (m_interestTyped && !m_interest->text().trimmed().isEmpty())
        a.interest = m_interest->text();
    a.compensation = m_compensation->text();
    return a;
}

void EarlyRepaymentForm::refresh(bool planChanged)
{
    const bool partial = m_partial->isChecked();
    m_principal->setEnabled(partial);
    m_keepTerm->setEnabled(partial);
    m_keepInstalment->setEnabled(partial && m_question.instalmentChoice);
    // A cleared interest returns to the proposal at the next change of plan: type 12.50, empty the
    // box, then pick another date, and the proposal for that date appears.
    if (planChanged && m_interest->text().trimmed().isEmpty())
        m_interestTyped = false;
    const EarlyRepaymentPreview preview = m_question.preview(answer());
    m_preview->setPlainText(preview.text);
    m_buttons->button(QDialogButtonBox::Ok)->setEnabled(preview.possible);
    // setText() is not an edit: the proposal does not count as typed.
    if (!m_interestTyped)
        m_interest->setText(preview.proposed);
}
