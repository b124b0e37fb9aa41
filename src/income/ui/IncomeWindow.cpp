/*
 * Lists one category's income records of the current year and lets the user add, change or delete
 * one through IncomeStore. fillIncomeList does the reading: at construction, on a choice of
 * category and after a store or delete that raised no error, so the list is read afresh rather
 * than patched. pickRecord copies a line into the entry boxes and keeps its dwid in m_selectedId.
 * A re-read discards the lines, so changing and deleting end in enterAddMode, which forgets the
 * picked one. A DbError ends the action with a message.
 */
#include "income/ui/IncomeWindow.h"

#include "base/Clock.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "income/IncomeStore.h"
#include "income/ui/PictureBox.h"
#include "lending/ui/InputRulesAdapter.h"
#include "lending/ui/LendingDecor.h"

#include <QComboBox>
#include <QDate>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using LendingDecor::addLabel;
using LendingDecor::addLineEdit;
using LendingDecor::px;

namespace {

// The mode is read back from this caption; the blanks belong to it.
const QString AddCaption = QStringLiteral("添    加");
const QString ChangeCaption = QStringLiteral("修    改");
const QString Notice = QStringLiteral("提示");

// The order is that of the headings in buildControls and of the texts in fillIncomeList, and
// pickRecord reads by it; the three must change together.
enum Column { IdColumn, NumberColumn, DateColumn, CategoryColumn, AmountColumn, NoteColumn };

QString totalCaption(const QString& total)
{
    return QStringLiteral("    合计总金额： ") + total + QStringLiteral(" 元");
}

} // namespace

IncomeWindow::IncomeWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDWSZ"));
    LendingDecor::setUpWindow(this, parent, 7095, 5565);
    buildControls();
    m_category->setCurrentIndex(0);
    // setCurrentIndex does not emit activated, so the first read needs this call.
    chooseCategory();
}

void IncomeWindow::buildControls()
{
    QLabel* title = LendingDecor::addTitleBand(this, QStringLiteral("新增收入"), 7095);
    title->parentWidget()->setObjectName(QStringLiteral("Picture1"));
    addPictureBox(this, QStringLiteral("picLEFT"), QStringLiteral("bg/bg1.jpg"),
                  QRect(0, px(480), px(1455), px(5085)));

    // The dwid sits in a column of width 0: pickRecord finds it there, while the user sees the
    // running number instead.
    m_list = LendingDecor::addReportList(this, QStringLiteral("ListView1"),
                                         {QStringLiteral("ID"), QStringLiteral("序号"), QStringLiteral("时间"),
                                          QStringLiteral("类别"), QStringLiteral("金额"), QStringLiteral("备注")},
                                         {0, 550, 1300, 1080, 1000, 1220});
    m_list->setGeometry(px(1560), px(600), px(5415), px(3255));
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { pickRecord(item); });
    // Activation also covers the keyboard. A double click may raise both signals, which does no
    // harm: picking the same line twice gives the same state.
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { pickRecord(item); });

    buildEntryFrame();
}

void IncomeWindow::buildEntryFrame()
{
    auto* frame = new QGroupBox(QStringLiteral("数据录入"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    // Tall enough for the total below the last row, with a margin above the window's edge.
    frame->setGeometry(px(1560), px(3960), px(5415), px(1485));

    addLabel(frame, QStringLiteral("Label1"), QStringLiteral("类别"), 240, 345);
    m_category = new QComboBox(frame);
    m_category->setObjectName(QStringLiteral("Combo1"));
    m_category->setGeometry(px(720), px(285), px(1455), px(345));
    m_category->addItems({IncomeStore::salaryCategory(), IncomeStore::otherCategory()});
    // Only a choice by the user is a choice of category; showing a picked record's is not.
    connect(m_category, &QComboBox::activated, this, [this] { chooseCategory(); });

    addLabel(frame, QStringLiteral("Label2"), QStringLiteral("金额"), 2400, 345);
    m_amount = addLineEdit(frame, QStringLiteral("Text1"), 2880, 285, 1215);
    // The IncomeAmount rules take digits and one point, no minus, up to 9 characters, and cut
    // after the second decimal: 12.345 becomes 12.34.
    attachDecimalFilter(m_amount, DecimalField::IncomeAmount);

    addLabel(frame, QStringLiteral("Label4"), QStringLiteral("备注"), 240, 765);
    m_note = addLineEdit(frame, QStringLiteral("Text2"), 720, 705, 3375);
    m_note->setMaxLength(IncomeStore::NoteLength);

    m_total = addLabel(frame, QStringLiteral("Label5"), QStringLiteral("    合计总金额："), 120, 1095, 4095, 300);

    m_save = new QPushButton(AddCaption, frame);
    m_save->setObjectName(QStringLiteral("cmdXZ"));
    m_save->setGeometry(px(4260), px(270), px(1035), px(375));
    m_delete = new QPushButton(QStringLiteral("删除数据"), frame);
    m_delete->setObjectName(QStringLiteral("cmdSC"));
    m_delete->setGeometry(px(4260), px(690), px(1035), px(375));
    m_delete->setEnabled(false);
    // Return in a text box must not save or delete behind the user's back.
    m_save->setAutoDefault(false);
    m_delete->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] {
        if (m_save->text() == AddCaption)
            addRecord();
        else
            changeRecord();
    });
    connect(m_delete, &QPushButton::clicked, this, [this] { deleteRecord(); });
}

// Adding mode is entered even when the read failed, because the list was cleared either way and no
// line is left to be picked.
void IncomeWindow::chooseCategory()
{
    fillIncomeList();
    enterAddMode();
}

void IncomeWindow::enterAddMode()
{
    m_delete->setEnabled(false);
    m_save->setText(AddCaption);
    m_selectedId = 0;
}

bool IncomeWindow::amountIsFilledIn()
{
    // The check uses the same leadingNumber conversion as the store calls, so the number judged is
    // the number stored. The 0 of a fresh box and 0.99 are refused, 1 passes.
    const std::optional<QString> problem = IncomeStore::amountProblem(NumberText::leadingNumber(m_amount->text()));
    if (!problem)
        return true;
    prompts().message(this, *problem, Notice, Prompts::Icon::Warning);
    return false;
}

void IncomeWindow::pickRecord(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_selectedId = item->text(IdColumn).toInt();
    // Taken from the line, not from the boxes, so later typing does not alter what the delete
    // question names, such as "工资收入 3500.00 元" after the date.
    m_selectedRecord = QStringLiteral("%1 的%2 %3 元").arg(item->text(DateColumn), item->text(CategoryColumn),
                                                          item->text(AmountColumn));
    m_delete->setEnabled(true);
    m_save->setText(ChangeCaption);
    // This emits no activated signal; if it did, chooseCategory would read the list again and drop
    // the record just picked.
    m_category->setCurrentIndex(item->text(CategoryColumn) == IncomeStore::otherCategory() ? 1 : 0);
    m_amount->setText(item->text(AmountColumn));
    m_note->setText(item->text(NoteColumn));
}

void IncomeWindow::addRecord()
{
    if (!amountIsFilledIn())
        return;
    // The box shows the note as it will be stored, and keeps it if the insert fails.
    if (m_note->text().isEmpty())
        m_note->setText(IncomeStore::storedNote({}));
    try {
        IncomeStore::AddIncome(m_category->currentText(), NumberText::leadingNumber(m_amount->text()),
                               m_note->text());
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    // The re-read also resets the boxes for the next record; the mode is adding already.
    fillIncomeList();
}

void IncomeWindow::changeRecord()
{
    if (m_selectedId == 0) {
        enterAddMode();
        return;
    }
    if (!amountIsFilledIn())
        return;
    try {
        // The category is the one pickRecord set: a choice in the combo box raises activated,
        // which leaves changing mode before this can run.
        IncomeStore::ChangeIncome(m_selectedId, m_category->currentText(), NumberText::leadingNumber(m_amount->text()),
                                  m_note->text());
    } catch (const DbError& error) {
        // The picked id, the mode and the boxes stay as they are, so the change can be tried
        // again.
        showError(error);
        return;
    }
    fillIncomeList();
    enterAddMode();
}

void IncomeWindow::deleteRecord()
{
    if (m_selectedId == 0) {
        prompts().message(this, QStringLiteral("请选择要删除的记录！"), Notice, Prompts::Icon::Warning);
        return;
    }
    if (!prompts().question(this, QStringLiteral("确定删除 %1 这条收入记录吗？").arg(m_selectedRecord), Notice,
                            Prompts::Icon::Question))
        return;
    try {
        // A record that was already gone gives false, not an error; the re-read then shows the
        // list without it.
        IncomeStore::DeleteIncome(m_selectedId);
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    fillIncomeList();
    enterAddMode();
}

void IncomeWindow::fillIncomeList()
{
    // Clearing comes before the read, so lines of the former category do not stay under the new
    // one when the read fails.
    m_list->clear();
    IncomeStore::IncomeList income;
    try {
        income = IncomeStore::ListIncome(m_category->currentText(), Clock::today().year());
    } catch (const DbError& error) {
        // The list is empty now; so is its total.
        m_total->setText(totalCaption(NumberText::plain(0)));
        // The entry boxes keep their texts on this path.
        m_readFailed = true;
        showError(error);
        return;
    }
    m_readFailed = false;
    QList<QTreeWidgetItem*> lines;
    // Numbers run from 1 in list order and are unrelated to the dwid, so they shift when an
    // earlier record is deleted.
    int number = 1;
    for (const IncomeStore::IncomeRecord& r : std::as_const(income.records)) {
        auto* line = new QTreeWidgetItem(
            QStringList{QString::number(r.id), QString::number(number++), r.date, r.category, r.amount, r.note});
        for (int column = NumberColumn; column <= NoteColumn; ++column)
            line->setTextAlignment(column, Qt::AlignCenter);
        lines.append(line);
    }
    m_list->addTopLevelItems(lines);
    m_amount->setText(QStringLiteral("0"));
    // The caret stands behind the 0: a typed 5 makes 05, which the filter shortens to 5.
    m_amount->setCursorPosition(1);
    m_note->setText(QStringLiteral("无"));
    m_total->setText(totalCaption(income.total));
}

void IncomeWindow::showError(const DbError& error)
{
    prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

// The constructor has already read the list and reported a failure, so the flag is settled before
// exec. A read that fails later leaves the window open.
void IncomeWindow::open(QWidget* parent)
{
    IncomeWindow window(parent);
    // A list that could not be read would look like no records at all: the window is not shown.
    if (window.m_readFailed)
        return;
    LendingDecor::centreOnScreen(&window);
    window.exec();
}
