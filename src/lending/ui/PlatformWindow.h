#pragma once

#include "lending/PlatformStore.h"

#include <QDialog>

class DbError;
class InputRulesAdapter;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The platform settings window (frmSHRY): the list of platforms and one record to add, change
// or delete. Picking a line of the list switches to changing that platform; a completed change
// returns to adding.
class PlatformWindow : public QDialog {
    Q_OBJECT
public:
    explicit PlatformWindow(QWidget* parent = nullptr);

    // Shows the window modally over parent and returns when it is closed.
    static void open(QWidget* parent);

private:
    void buildControls();
    void refreshPlatformList();
    void pickPlatform(QTreeWidgetItem* item);
    void addOrModify();
    void deletePlatform();
    // Back to adding with empty inputs, as after a completed add or change.
    void startNewRecord();
    void setAddMode();
    bool checkInputs();
    PlatformStore::PlatformFields inputFields() const;
    void showError(const DbError& error);
    void refuseTakenName(const QString& name);
    // Asks whether loans left by a deleted platform of this name belong to the new one; true
    // when there are none.
    bool deletedLoansMayJoin(const QString& name);

    QTreeWidget* m_list = nullptr;
    QLineEdit* m_name = nullptr;
    QComboBox* m_method = nullptr;
    QLineEdit* m_rate = nullptr;
    QLineEdit* m_fee = nullptr;
    QLineEdit* m_address = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;
    InputRulesAdapter* m_rateRules = nullptr;
    InputRulesAdapter* m_feeRules = nullptr;

    int m_editingPlatformId = 0; // ryid of the picked platform, 0 while adding
};

void openPlatformWindow(QWidget* parent);
