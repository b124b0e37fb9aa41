#pragma once

#include "lending/PlatformStore.h"
#include "lending/Schedule.h"

#include <QDialog>

class DbError;
class InputRulesAdapter;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTreeWidget;

// The loan entry window (frmGRJL). Adds a loan, or changes and deletes the loan that
// loanEditState().EditLoanId names when it opens. Every change of an input recomputes the
// repayment schedule into the preview list, and a save stores exactly the rows shown there.
class LoanEntryWindow : public QDialog {
    Q_OBJECT
public:
    explicit LoanEntryWindow(QWidget* parent = nullptr);
    ~LoanEntryWindow() override;

    // Shows the window modally over parent and returns when it is closed.
    static void open(QWidget* parent);

    // The schedule the preview shows at the moment.
    const QList<ScheduleRow>& previewRows() const { return m_rows; }
    // True when the loan to change could not be read or no longer exists (the user has been
    // told): open() then does not show the window, and it cannot save or delete.
    bool loadFailed() const { return m_loadFailed; }

private:
    void buildControls();
    void attachInputRules();
    void loadPlatforms();
    void loadStoredLoan(int loanId);
    // The loan as stored now, over whatever the inputs show.
    void reloadStoredLoan();
    void enterAddMode();
    // The platform's default method, rate and fee into the inputs.
    void pickPlatform(int index);
    void selectMethod(int index);
    void applyMethodRules();
    void loanDateChanged();
    void unitChanged(bool checked);
    void setDefaultEntry();
    // Once money came in on the loan, its terms stay as they are: the inputs that would change
    // them, and saving, are disabled, and the window says why.
    void lockTerms(bool locked);
    void refreshSchedulePreview();
    LoanTerms currentTerms() const;
    std::optional<RepayMethod> currentMethod() const;
    void save();
    void deleteLoan();
    void disableSaving();
    void showError(const DbError& error);

    // Combo1 lists these platforms at the same positions; a stored loan whose platform is gone
    // adds its stored name after them.
    QList<PlatformStore::Platform> m_platforms;
    QList<ScheduleRow> m_rows;
    int m_editLoanId = 0; // JLID of the loan being changed, 0 while adding
    bool m_loading = true;
    bool m_loadFailed = false;

    QTreeWidget* m_preview = nullptr;
    QComboBox* m_platform = nullptr;
    QLineEdit* m_amount = nullptr;
    QDateEdit* m_loanDate = nullptr;
    QLineEdit* m_term = nullptr;
    QRadioButton* m_months = nullptr;
    QRadioButton* m_days = nullptr;
    QDateEdit* m_endDate = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_rate = nullptr;
    QLineEdit* m_fixedDay = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_reward = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    QLabel* m_lockedNote = nullptr;

    InputRulesAdapter* m_amountRules = nullptr;
    InputRulesAdapter* m_termRules = nullptr;
    InputRulesAdapter* m_rateRules = nullptr;
    InputRulesAdapter* m_fixedDayRules = nullptr;
    InputRulesAdapter* m_feeRules = nullptr;
    InputRulesAdapter* m_rewardRules = nullptr;
};

void openLoanEntryWindow(QWidget* parent);
