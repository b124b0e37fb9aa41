#pragma once

#include <QDialog>
#include <QList>

class DbError;
class QGroupBox;
class QLineEdit;
class QPushButton;

// The company window (frmGSXX): the one gsxx record, shown locked until 新增 or 编辑 unlocks
// it and 保存 stores it. The caption of cmdBJ tells whether the record exists yet.
class CompanyWindow : public QDialog {
    Q_OBJECT
public:
    explicit CompanyWindow(QWidget* parent = nullptr);

    // Shows the window modally over parent and returns when it is closed.
    static void open(QWidget* parent);

private:
    void buildControls();
    void loadCompany();
    void startEditing();
    void save();
    void setEditing(bool editing);

    QGroupBox* m_frame = nullptr;
    QList<QLineEdit*> m_fields; // Text1(0) to Text1(5), in gsxx column order
    QPushButton* m_edit = nullptr;
    QPushButton* m_save = nullptr;
};
