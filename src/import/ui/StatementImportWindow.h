#pragma once

#include "import/ImportPlan.h"
#include "import/StatementSource.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

// 导入对账单 (frmDRDZ): a platform's statement read, its columns mapped, every line shown with
// what it would change, and the ticked lines stored in one step (应用); the platform's latest
// import can be taken back (撤销导入). Nothing is stored before 应用 and its question.
class StatementImportWindow : public QDialog {
    Q_OBJECT
public:
    explicit StatementImportWindow(QWidget* parent = nullptr);

    // Shows the window modally over parent and returns when it is closed.
    static void open(QWidget* parent);

    // Reads path as the controls say (the tests' way in; 浏览 asks for the file and calls it).
    void openFile(const QString& path);
    const statement::Plan& plan() const { return m_plan; }

private:
    void buildControls();
    void chooseFile();
    // Reads the file again: with the controls' mapping when fromControls, else as first read
    // (a saved profile or the usual words).
    void reload(bool fromControls);
    void showMapping();
    statement::Mapping mappingFromControls() const;
    void showPlan();
    void showLine(int row);
    void pickTarget(int row);
    void tickLine(int row, bool ticked);
    void applyPlan();
    void saveProfile();
    void undoLastImport();
    QString chosenPlatform() const;

    QLineEdit* m_file = nullptr;
    QComboBox* m_platform = nullptr;
    QComboBox* m_encoding = nullptr;
    QComboBox* m_delimiter = nullptr;
    QSpinBox* m_headerRow = nullptr;
    QComboBox* m_dayOrder = nullptr;
    QSpinBox* m_windowDays = nullptr;
    QList<QComboBox*> m_columns; // one per statement::Field
    QTableWidget* m_rules = nullptr;
    QTableWidget* m_lines = nullptr;
    QLabel* m_totals = nullptr;
    QLabel* m_source = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_saveProfile = nullptr;

    QString m_path;
    statement::Source m_loaded;
    statement::Plan m_plan;
    bool m_filling = false; // the controls are being filled from what was read
};

void openStatementImportWindow(QWidget* parent);
