#pragma once

#include "base/EarlyRepaymentQuestion.h"

#include <QDialog>

class QDateEdit;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// The 提前还款 form (frmTQHK): the loan and its principal still out; the day the money came
// (between the loan date and today); the whole loan or part of its principal, and after a part
// whether the term or (按月等额本息 only) the instalment stays; the interest, filled in with the
// proposal until the user types another, and 违约金. The preview under them follows every
// change, and 确定 is offered only while it shows something that can be stored.
class EarlyRepaymentForm : public QDialog {
    Q_OBJECT
public:
    EarlyRepaymentForm(EarlyRepaymentQuestion question, QWidget* parent = nullptr);

    EarlyRepaymentAnswer answer() const;

private:
    // planChanged: the date, the part or the way the rows follow changed, which changes the
    // proposal; an interest the user typed stays unless it was cleared.
    void refresh(bool planChanged);

    EarlyRepaymentQuestion m_question;
    QDateEdit* m_date = nullptr;
    QRadioButton* m_whole = nullptr;
    QRadioButton* m_partial = nullptr;
    QLineEdit* m_principal = nullptr;
    QRadioButton* m_keepTerm = nullptr;
    QRadioButton* m_keepInstalment = nullptr;
    QLineEdit* m_interest = nullptr;
    QLineEdit* m_compensation = nullptr;
    QPlainTextEdit* m_preview = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
    bool m_interestTyped = false;
};
