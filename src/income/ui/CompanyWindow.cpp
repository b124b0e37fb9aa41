/*
 * Shows the company record held by CompanyStore and lets the user edit it. Construction builds the
 * boxes, locks them and fills them from ReadCompany; startEditing unlocks them, and save hands all
 * the texts to SaveCompany at once and locks them again. A box's place in m_fields is its column
 * position, so labels, length limits, loading and saving follow one order. A failed read leaves
 * both buttons disabled.
 */
#include "income/ui/CompanyWindow.h"

#include "base/LoginState.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "income/CompanyStore.h"
#include "income/ui/PictureBox.h"
#include "lending/ui/LendingDecor.h"

#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The caption of cmdBJ tells whether gsxx holds the record; the blanks belong to it.
const QString NewCaption = QStringLiteral("新  增");
const QString EditCaption = QStringLiteral("编  辑");
const QString Notice = QStringLiteral("提示");

constexpr int Width = 464;
constexpr int Height = 305;
constexpr int PictureWidth = 113;

} // namespace

CompanyWindow::CompanyWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmGSXX"));
    // The constants are pixels and setUpWindow is given 15 units for each, so 464 by 305 goes in
    // as 6960 by 4575.
    LendingDecor::setUpWindow(this, parent, Width * 15, Height * 15);
    buildControls();
    // The lock comes before the read: a failed read disables m_edit, and setEditing(false) after
    // it would enable the button again.
    setEditing(false);
    loadCompany();
}

void CompanyWindow::buildControls()
{
    addPictureBox(this, QStringLiteral("Picture1"), QStringLiteral("bg/bg2.jpg"), QRect(0, 0, PictureWidth, Height));

    m_frame = new QGroupBox(QStringLiteral("公司信息"), this);
    m_frame->setObjectName(QStringLiteral("Frame1"));
    m_frame->setGeometry(PictureWidth + 12, 8, Width - PictureWidth - 24, 246);
    const QStringList labels = {QStringLiteral("公司名称"), QStringLiteral("公司地址"), QStringLiteral("邮政编码"),
                                QStringLiteral("负 责 人"), QStringLiteral("联系电话"), QStringLiteral("移动电话")};
    for (int i = 0; i < CompanyStore::FieldCount; ++i) {
        // Rows are 36 pixels apart: the sixth box starts at 26 + 5 * 36 = 206 and ends at 229,
        // inside the frame's height of 246.
        const int top = 26 + i * 36;
        auto* label = new QLabel(labels[i], m_frame);
        label->setObjectName(QStringLiteral("Label1_%1").arg(i));
        label->setGeometry(16, top + 4, 64, 16);
        auto* box = new QLineEdit(m_frame);
        box->setObjectName(QStringLiteral("Text1_%1").arg(i));
        box->setGeometry(84, top, m_frame->width() - 100, 23);
        box->setMaxLength(CompanyStore::MaxLengths[i]);
        m_fields << box;
    }

    m_edit = new QPushButton(NewCaption, this);
    m_edit->setObjectName(QStringLiteral("cmdBJ"));
    m_edit->setGeometry(Width - 212, Height - 42, 90, 28);
    m_save = new QPushButton(QStringLiteral("保  存"), this);
    m_save->setObjectName(QStringLiteral("cmdBC"));
    m_save->setGeometry(Width - 108, Height - 42, 90, 28);
    // Return in a box would otherwise press an auto-default button of the dialog and could store a
    // half-edited record.
    m_edit->setAutoDefault(false);
    m_save->setAutoDefault(false);
    connect(m_edit, &QPushButton::clicked, this, [this] { startEditing(); });
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
}

void CompanyWindow::loadCompany()
{
    std::optional<QStringList> company;
    try {
        company = CompanyStore::ReadCompany();
    } catch (const DbError& error) {
        // What is stored is unknown: saving empty boxes could overwrite it, so nothing is editable.
        m_edit->setEnabled(false);
        prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
        return;
    }
    // Without a row the boxes stay empty and the caption stays 新增; editing is still possible.
    if (!company)
        return;
    for (int i = 0; i < CompanyStore::FieldCount; ++i)
        m_fields[i]->setText(company->value(i));
    m_edit->setText(EditCaption);
}

void CompanyWindow::startEditing()
{
    // Unlocking comes first, as a box inside a disabled frame cannot take the focus.
    setEditing(true);
    m_fields.first()->setFocus();
}

void CompanyWindow::save()
{
    // A name of blanks alone would show as no company at all.
    if (m_fields.first()->text().trimmed().isEmpty()) {
        prompts().message(this, QStringLiteral("请填写公司名称！"), Notice, Prompts::Icon::Warning);
        m_fields.first()->setFocus();
        return;
    }
    // Trimming served the check alone; the texts are stored as typed.
    QStringList values;
    for (const QLineEdit* box : std::as_const(m_fields))
        values << box->text();
    try {
        CompanyStore::SaveCompany(values);
    } catch (const DbError& error) {
        // Editing stays on and the boxes keep their texts, so saving can be tried again.
        prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
        return;
    }
    // The name the status bar and the loan tree show, as the next login would read it.
    loginState().CompanyName = values.first();
    prompts().message(this, QStringLiteral("公司信息已保存！"), Notice, Prompts::Icon::Information);
    m_edit->setText(EditCaption);
    setEditing(false);
}

// The boxes follow their frame; the buttons stand outside it and are switched against each other.
void CompanyWindow::setEditing(bool editing)
{
    m_frame->setEnabled(editing);
    m_save->setEnabled(editing);
    m_edit->setEnabled(!editing);
}

void CompanyWindow::open(QWidget* parent)
{
    CompanyWindow window(parent);
    LendingDecor::centreOnScreen(&window);
    window.exec();
}
