#pragma once

#include "lending/PlatformStore.h"

#include <QDialog>

#include <functional>

class DbError;
class InputRulesAdapter;
class QComboBox;
class QLabel;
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

    // What a room above lending shows of a platform (a failed platform's status; the start-up
    // opens the window with it): a panel under the record frame, heightTwips high, the window
    // growing to hold it, which follows platformPicked ...
    void addPanel(QWidget* panel, int heightTwips);
    // ... and marks on the list's lines, made whenever the list is read (and now).
    void setListDecorator(std::function<void(QTreeWidget* list, int nameColumn)> decorator);
    // Reads the list again, the picked platform's line staying picked.
    void refreshList() { refreshPlatformList(); }

signals:
    // The platform picked for changing (its name as listed), or empty text while adding.
    void platformPicked(const QString& name);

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
    QLabel* m_sidePicture = nullptr;
    std::function<void(QTreeWidget*, int)> m_listDecorator;

    int m_editingPlatformId = 0; // ryid of the picked platform, 0 while adding
};

void openPlatformWindow(QWidget* parent);
