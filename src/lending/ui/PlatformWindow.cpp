/*
 * Shows the platforms in a list and adds, changes or deletes one through the input fields below
 * it. A click on a row copies its texts into the inputs and remembers its id; id 0 means the
 * inputs describe a new platform. Both save and delete go to PlatformStore and then read the whole
 * list again, so the rows show what is stored. The picked name is also announced by a signal, and
 * a decorator and an extra panel can be hooked in from outside. Database errors are caught here
 * and shown as messages.
 */
#include "lending/ui/PlatformWindow.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "lending/RepayMethod.h"
#include "lending/ui/InputRulesAdapter.h"
#include "lending/ui/LendingDecor.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

using LendingDecor::addLabel;
using LendingDecor::addLineEdit;
using LendingDecor::px;
using PlatformStore::Outcome;

namespace {

const QString AddCaption = QStringLiteral("添加(&O)");
const QString ModifyCaption = QStringLiteral("修改(&O)");
const QString Notice = QStringLiteral("提示");

// The order must match the headers in buildControls and the texts in refreshPlatformList, since
// pickPlatform reads a row back by these positions.
enum Column { IdColumn, NameColumn, MethodColumn, RateColumn, FeeColumn, AddressColumn };

// Platforms offer the three monthly methods only: a platform's loans are never all paid at maturity.
constexpr int PlatformMethodCount = PlatformStore::MethodCount;

// Turns a cell such as "12%" back into the "12" that the input box takes.
QString withoutPercent(QString text)
{
    return text.remove(u'%');
}

} // namespace

// The list and the mode need the controls, so those are built first. The signal that setAddMode
// sends from here reaches nobody who connects after construction.
PlatformWindow::PlatformWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmSHRY"));
    LendingDecor::setUpWindow(this, parent, 10575, 7080);
    buildControls();
    refreshPlatformList();
    setAddMode();
    m_name->setFocus();
}

void PlatformWindow::buildControls()
{
    LendingDecor::addTitleBand(this, QStringLiteral("平台设置"), 10575);
    // Kept in a member because addPanel replaces the picture when the window grows.
    m_sidePicture = LendingDecor::addSidePicture(this, 6615);
    addLabel(this, QStringLiteral("Label4"), QStringLiteral("平台信息"), 1920, 600, 1575, 255);
    m_list = LendingDecor::addReportList(
        this, QStringLiteral("lvwZGXX"),
        {QStringLiteral("zgid"), QStringLiteral("平台名称"), QStringLiteral("还款方式"), QStringLiteral("利率"),
         QStringLiteral("管理费"), QStringLiteral("网址")},
        {0, 1600, 1700, 1300, 1300, 2700});
    m_list->setGeometry(px(1800), px(840), px(8655), px(4095));
    // Clicking a row or activating it, for example with Return, loads it; moving the selection
    // alone does not. One gesture may send both signals, which just loads the same row twice.
    connect(m_list, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { pickPlatform(item); });
    connect(m_list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) { pickPlatform(item); });

    auto* frame = new QGroupBox(QStringLiteral("记录编辑"), this);
    frame->setObjectName(QStringLiteral("Frame1"));
    frame->setGeometry(px(1800), px(5040), px(8655), px(1935));
    auto* box = new QWidget(frame);
    box->setObjectName(QStringLiteral("Picture2"));
    box->setGeometry(px(120), px(380), px(8415), px(1455));

    addLabel(box, QStringLiteral("Label2"), QStringLiteral("平台名称"), 600, 75);
    m_name = addLineEdit(box, QStringLiteral("txtBH"), 1440, 0, 1695);
    m_name->setMaxLength(PlatformStore::NameLength);
    addLabel(box, QStringLiteral("Label1_0"), QStringLiteral("还款方式"), 3480, 75);
    m_method = new QComboBox(box);
    m_method->setObjectName(QStringLiteral("Combo1"));
    m_method->setGeometry(px(4320), px(0), px(1695), px(345));
    // A prefix of the full name list, in its order, so that the combo index can serve directly as
    // the stored method number.
    m_method->addItems(repayMethodNames().mid(0, PlatformMethodCount));

    addLabel(box, QStringLiteral("Label1_1"), QStringLiteral(" 利  率"), 600, 540);
    m_rate = addLineEdit(box, QStringLiteral("txtHDSJ"), 1440, 480, 1335, QStringLiteral("0"));
    // The adapter is kept so that checkInputs can finish the field when no focus change did.
    m_rateRules = attachDecimalFilter(m_rate, DecimalField::PlatformRate);
    addLabel(box, QStringLiteral("Label1_6"), QStringLiteral("%"), 2880, 545);
    addLabel(box, QStringLiteral("Label1_2"), QStringLiteral("管 理 费"), 3480, 540);
    m_fee = addLineEdit(box, QStringLiteral("txtSHCH"), 4320, 480, 1335, QStringLiteral("0"));
    m_feeRules = attachDecimalFilter(m_fee, DecimalField::PlatformFee);
    addLabel(box, QStringLiteral("Label1_4"), QStringLiteral("%"), 5760, 545);

    addLabel(box, QStringLiteral("Label1_3"), QStringLiteral(" 网  址"), 600, 1020);
    m_address = addLineEdit(box, QStringLiteral("txtBFDW"), 1440, 960, 4575);
    m_address->setMaxLength(PlatformStore::AddressLength);

    m_save = new QPushButton(AddCaption, box);
    m_save->setObjectName(QStringLiteral("cmdTJ"));
    m_save->setGeometry(px(6360), px(480), px(1215), px(375));
    m_delete = new QPushButton(QStringLiteral("删除(&X)"), box);
    m_delete->setObjectName(QStringLiteral("cmdSC"));
    m_delete->setGeometry(px(6360), px(960), px(1215), px(375));
    // Return in a text box must not save or delete behind the user's back.
    m_save->setAutoDefault(false);
    m_delete->setAutoDefault(false);
    connect(m_save, &QPushButton::clicked, this, [this] { addOrModify(); });
    connect(m_delete, &QPushButton::clicked, this, [this] { deletePlatform(); });
}

// The old rows go first, so a failed read leaves an empty list rather than outdated rows, and the
// decorator is not called.
void PlatformWindow::refreshPlatformList()
{
    m_list->clear();
    QList<PlatformStore::Platform> platforms;
    try {
        platforms = PlatformStore::ListPlatforms();
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    QList<QTreeWidgetItem*> lines;
    for (const PlatformStore::Platform& p : std::as_const(platforms)) {
        const std::optional<RepayMethod> method = repayMethodFromNumber(p.fields.method);
        // A method number outside the offered ones shows as an empty cell. The percent signs are
        // for display and are taken off again when the row is picked.
        auto* line = new QTreeWidgetItem(
            QStringList{QString::number(p.id), p.fields.name,
                        method && p.fields.method < PlatformMethodCount ? repayMethodName(*method) : QString(),
                        NumberText::plain(p.fields.rate) + u'%', NumberText::plain(p.fields.fee) + u'%',
                        p.fields.address});
        for (int column = NameColumn; column <= AddressColumn; ++column)
            line->setTextAlignment(column, Qt::AlignCenter);
        lines.append(line);
    }
    m_list->addTopLevelItems(lines);
    for (QTreeWidgetItem* line : std::as_const(lines)) {
        // Restores the highlight on the record being edited. Setting the current item does not run
        // pickPlatform, so inputs the user has changed are not overwritten.
        if (m_editingPlatformId != 0 && line->text(IdColumn).toInt() == m_editingPlatformId)
            m_list->setCurrentItem(line);
    }
    if (m_listDecorator)
        m_listDecorator(m_list, NameColumn);
}

// The window has room for one panel: the position is fixed, so a second would cover the first.
// With a height of 3000 twips the window becomes 7080 + 3000 + 105 = 10185 twips high, 679 pixels.
void PlatformWindow::addPanel(QWidget* panel, int heightTwips)
{
    // Under the record frame (which ends at 6975), as far apart as the frame is from the list.
    constexpr int top = 7080;
    // The window becomes the panel's owner. Changing the parent hides a widget, hence the explicit
    // show below.
    panel->setParent(this);
    panel->setGeometry(px(1800), px(top), px(8655), px(heightTwips));
    panel->show();
    const int height = top + heightTwips + 105;
    setFixedSize(px(10575), px(height));
    // The side picture runs the window's height: drawn again for the new one.
    delete m_sidePicture;
    m_sidePicture = LendingDecor::addSidePicture(this, height - 480);
    // A newly created child lies above its siblings, so the picture is sent to the back.
    m_sidePicture->lower();
    m_sidePicture->show();
}

// The constructor has already filled the list, so the decorator runs at once and then after each
// successful refresh. Refreshing destroys the row items, so it must not keep pointers to them.
void PlatformWindow::setListDecorator(std::function<void(QTreeWidget*, int)> decorator)
{
    m_listDecorator = std::move(decorator);
    if (m_listDecorator)
        m_listDecorator(m_list, NameColumn);
}

// Works from the texts of the row, without asking the store again.
void PlatformWindow::pickPlatform(QTreeWidgetItem* item)
{
    if (!item)
        return;
    m_editingPlatformId = item->text(IdColumn).toInt();
    m_save->setText(ModifyCaption);
    m_delete->setEnabled(true);
    m_name->setText(item->text(NameColumn));
    // A text that is not among the choices gives -1, which is raised to 0 and selects the first
    // method.
    m_method->setCurrentIndex(std::max(0, int(m_method->findText(item->text(MethodColumn), Qt::MatchExactly))));
    m_rate->setText(withoutPercent(item->text(RateColumn)));
    m_fee->setText(withoutPercent(item->text(FeeColumn)));
    m_address->setText(item->text(AddressColumn));
    emit platformPicked(item->text(NameColumn));
}

PlatformStore::PlatformFields PlatformWindow::inputFields() const
{
    return {m_name->text().trimmed(), m_method->currentIndex(), NumberText::leadingNumber(m_rate->text()),
            NumberText::leadingNumber(m_fee->text()), m_address->text().trimmed()};
}

// Returns true when the inputs may be stored; otherwise it tells the user and puts the cursor in
// the field at fault.
bool PlatformWindow::checkInputs()
{
    // A button's shortcut does not take the focus, so the rates are finished here too.
    m_rateRules->leave();
    m_feeRules->leave();
    const std::optional<PlatformStore::EntryProblem> problem =
        PlatformStore::entryProblem(m_name->text(), m_rate->text(), m_address->text());
    if (!problem)
        return true;
    prompts().message(this, problem->message, Notice, Prompts::Icon::Warning);
    switch (problem->field) {
    case PlatformStore::EntryField::Name:
        m_name->setFocus();
        break;
    case PlatformStore::EntryField::Rate:
        m_rate->setFocus();
        break;
    case PlatformStore::EntryField::Address:
        m_address->setFocus();
        break;
    }
    return false;
}

// In add mode the name is looked up first, and an existing platform is changed only if the user
// agrees. Declining a takeover of old loans, a taken name and a database error keep the inputs for
// another try; the other paths past the input check end with an empty form.
void PlatformWindow::addOrModify()
{
    if (!checkInputs())
        return;
    const PlatformStore::PlatformFields fields = inputFields();
    try {
        // Stays Done when the user declines to change the existing platform: nothing is stored,
        // and the form is cleared.
        Outcome outcome = Outcome::Done;
        if (m_editingPlatformId == 0) {
            const std::optional<int> existing = PlatformStore::FindPlatform(fields.name);
            if (!existing) {
                if (!deletedLoansMayJoin(fields.name))
                    return;
                outcome = PlatformStore::AddPlatform(fields);
            }
            else if (prompts().question(this, QStringLiteral("已存在该记录,是否进行修改?"), programTitle(),
                                        Prompts::Icon::None))
                outcome = PlatformStore::ModifyPlatform(*existing, fields);
        } else {
            outcome = PlatformStore::ModifyPlatform(m_editingPlatformId, fields);
        }
        if (outcome == Outcome::NameTaken) {
            refuseTakenName(fields.name);
            return;
        }
        if (outcome == Outcome::Missing)
            prompts().message(this, PlatformStore::missingRefusal(), Notice, Prompts::Icon::Warning);
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    startNewRecord();
}

// Runs inside the try block of addOrModify, which handles a DbError thrown here.
bool PlatformWindow::deletedLoansMayJoin(const QString& name)
{
    const qint64 loans = PlatformStore::LoansOfDeletedPlatform(name);
    if (loans == 0)
        return true;
    // Loans find their platform by its name: the new platform takes them over as its history.
    return prompts().question(this, PlatformStore::takeOverQuestion(name, loans), Notice, Prompts::Icon::Question);
}

void PlatformWindow::refuseTakenName(const QString& name)
{
    prompts().message(this, PlatformStore::takenNameRefusal(name), Notice,
                      Prompts::Icon::Warning);
    m_name->setFocus();
    // With the name selected, typing replaces it. The edit mode is unchanged, so the next save is
    // for the same record.
    m_name->selectAll();
}

// Add mode comes before the refresh, so that the refresh finds id 0 and highlights no row.
void PlatformWindow::startNewRecord()
{
    setAddMode();
    m_name->clear();
    m_method->setCurrentIndex(0);
    m_rate->clear();
    m_fee->clear();
    m_address->clear();
    refreshPlatformList();
}

// Leaves the inputs alone, which deletePlatform relies on. The empty name tells listeners that no
// platform is picked.
void PlatformWindow::setAddMode()
{
    m_editingPlatformId = 0;
    m_save->setText(AddCaption);
    m_delete->setEnabled(false);
    emit platformPicked(QString());
}

void PlatformWindow::deletePlatform()
{
    // The delete button is disabled in add mode; this check also keeps id 0 from reaching the
    // store.
    if (m_editingPlatformId == 0) {
        prompts().message(this, QStringLiteral("请先选择平台！"), Notice, Prompts::Icon::Warning);
        return;
    }
    try {
        // Read from the store at this moment, so the question gives current figures. Without a
        // summary nothing is asked or deleted, and the list is just refreshed.
        const std::optional<PlatformStore::DeletionSummary> s = PlatformStore::DeletionSummaryOf(m_editingPlatformId);
        if (s) {
            // Each sentence gets its own values before it is appended, so a "%1" within a platform
            // name is not taken for a placeholder.
            QString text = QStringLiteral("确定删除平台“%1”吗？").arg(s->name);
            if (s->openInstalments > 0)
                text += QStringLiteral("\n它的 %1 笔借款还有 %2 期未收回款，未收本金 %3 元将计为坏账，这些回款不再待收。")
                            .arg(s->loans)
                            .arg(s->openInstalments)
                            .arg(Money::amount(s->principalCents));
            // A negative balance is mentioned too; only zero is left out.
            if (s->balanceCents != 0)
                text += QStringLiteral("\n它的可用余额 %1 元将随平台一起删除。").arg(Money::amount(s->balanceCents));
            if (!prompts().question(this, text, Notice, Prompts::Icon::Question))
                return;
            PlatformStore::DeletePlatform(m_editingPlatformId);
        }
    } catch (const DbError& error) {
        showError(error);
        return;
    }
    // The inputs keep the deleted platform's values, so it can be added again at once.
    refreshPlatformList();
    setAddMode();
    m_name->setFocus();
}

void PlatformWindow::showError(const DbError& error)
{
    prompts().message(this, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

// The window lives on the stack until exec returns. A read error during construction is reported
// before the window appears, and it then opens with an empty list.
void PlatformWindow::open(QWidget* parent)
{
    PlatformWindow window(parent);
    LendingDecor::centreOnScreen(&window);
    window.exec();
}

void openPlatformWindow(QWidget* parent)
{
    PlatformWindow::open(parent);
}
