#pragma once

#include <QDialog>
#include <QtGlobal>

class DbError;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// The income window (frmDWSZ): this year's salary or other income records with their total,
// and one record to add, change or delete. The caption of cmdXZ tells the two modes apart:
// picking a record switches to changing it, choosing a category returns to adding.
class IncomeWindow : public QDialog {
    Q_OBJECT
public:
    explicit IncomeWindow(QWidget* parent = nullptr);

    // Shows the window modally over parent and returns when it is closed.
    static void open(QWidget* parent);

private:
    void buildControls();
    void buildEntryFrame();
    void chooseCategory();
    // 添加 with 删除 disabled and no record picked.
    void enterAddMode();
    // The rule for an amount to store (added or changed); says so when it is not met.
    bool amountIsFilledIn();
    void pickRecord(QTreeWidgetItem* item);
    void addRecord();
    void changeRecord();
    void deleteRecord();
    void fillIncomeList();
    void showError(const DbError& error);

    QTreeWidget* m_list = nullptr;
    QComboBox* m_category = nullptr;
    QLineEdit* m_amount = nullptr;
    QLineEdit* m_note = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_delete = nullptr;

    bool m_readFailed = false; // the last read of the list failed
    QString m_selectedRecord; // date, category and amount of the picked record, for the delete question
    qint32 m_selectedId = 0; // dwid of the picked record, 0 when none
};
