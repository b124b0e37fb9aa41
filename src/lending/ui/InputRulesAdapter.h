#pragma once

#include "lending/DecimalInputFilter.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

class QLineEdit;

// Drives a QLineEdit by one field's input rules:
// - a typed key the rules refuse never reaches the text (the length limit included);
// - every change of the text, typed or assigned with setText(), runs the change rules at once;
// - leaving the field (focus moving to another control of the window) runs the leaving rule;
// - after the rules, changed() tells the owning window to recompute its preview, for fields
//   that refresh it.
//
// The adapter is a child of the line edit and lives as long as it does; attach one per field.
// It owns the typing limit: it lifts the line edit's own maxLength, because a window may assign
// a stored value longer than a user may type, and that value must show whole. Paste, drop and
// input-method edits that bring characters the keys could not have typed are undone.
//
// Windows listen to changed(), not to the line edit's textChanged(), which also reports the
// raw text before the rules corrected it.
class InputRulesAdapter : public QObject {
    Q_OBJECT
public:
    InputRulesAdapter(QLineEdit* edit, std::unique_ptr<InputRules> rules);
    ~InputRulesAdapter() override;

    QLineEdit* lineEdit() const;

    // Runs the change rules on the current text as if it had just changed, e.g. when the term's
    // unit switches or the loan method changes under an unchanged text; changed() follows.
    void recheck();
    // Runs the leaving rule now, for a save that is triggered without focus leaving the field
    // (a keyboard shortcut on a button does not take the focus).
    void leave();

signals:
    void changed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The line edit, or nothing once it is gone or going: while ~QWidget runs (and sends the
    // field its last events, a focus-out among them), the object is no longer a QLineEdit and
    // must not be used as one.
    QLineEdit* liveEdit() const;
    InputText current() const;
    void handleTextChange();
    void show(const InputText& state);

    // Held as a plain QObject: comparing or reading it never casts a half-destroyed widget.
    QPointer<QObject> m_watched;
    std::unique_ptr<InputRules> m_rules;
    QString m_lastText;    // the text as the rules last left it
    bool m_applying = false; // our own setText() in progress: its change signals are not new changes
};

// The windows' entry points. Each returns the adapter (owned by the line edit) whose changed()
// signal the window connects to its preview refresh.
//
//   auto* rate = attachDecimalFilter(ui.txtZW, DecimalField::LoanRate,
//                                    [this] { return currentMethod() == RepayMethod::EqualInstalments; });
//   connect(rate, &InputRulesAdapter::changed, this, &LoanWindow::refreshSchedulePreview);
//
// isEqualInstalments only matters for DecimalField::LoanRate.
InputRulesAdapter* attachDecimalFilter(QLineEdit* edit, DecimalField field,
                                       std::function<bool()> isEqualInstalments = {});
// The term; termInDays says whether 天 is the selected unit. Call recheck() when the unit changes.
InputRulesAdapter* attachTermRules(QLineEdit* edit, std::function<bool()> termInDays);
// The fixed repayment day; loanDateDay gives the day of the loan date shown at the moment.
InputRulesAdapter* attachFixedDayRules(QLineEdit* edit, std::function<int()> loanDateDay);
