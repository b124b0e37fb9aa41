/*
 * A modal dialog that reads a statement file, shows where its lines would be booked and books the
 * ticked ones. reload() is the centre: it gathers the controls into a request, load() fills
 * m_loaded, prepare() makes m_plan from its lines, and showMapping() and showPlan() draw the two.
 * Ticks and target choices change m_plan and redraw the preview, which is never read back, whereas
 * the column boxes and rules are read back by mappingFromControls(). m_filling marks the times
 * when code fills the controls, so that tickLine() ignores signals raised then. Applying and
 * undoing change the ledger and end in a new reload().
 */
#include "import/ui/StatementImportWindow.h"

#include "base/Clock.h"
#include "base/Money.h"
#include "base/NumberText.h"
#include "base/Prompts.h"
#include "db/DbError.h"
#include "import/ImportApply.h"
#include "import/ImportPlanner.h"
#include "import/ImportProfiles.h"
#include "import/ImportUndo.h"
#include "lending/PlatformStore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cstdlib>
#include <iterator>

using namespace statement;

namespace {

const QString Title = QStringLiteral("导入对账单");

// The mapping's fields in the order the column boxes show them, with their captions and names.
struct FieldBox {
    Field field;
    const char16_t* caption;
    const char* name;
};
// m_columns gets one box for each entry in this order, and mappingFromControls() and showMapping()
// pair the two by index, so the array and the boxes must stay in step.
const FieldBox FieldBoxes[] = {
    {Field::Date, u"日期", "cboRQ"},        {Field::Amount, u"金额", "cboJE"},   {Field::Credit, u"收入", "cboSR"},
    {Field::Debit, u"支出", "cboZC"},       {Field::Principal, u"本金", "cboBJ"}, {Field::Interest, u"利息", "cboLX"},
    {Field::Type, u"类型/摘要", "cboLB"},   {Field::LoanRef, u"借款编号", "cboJKBH"}, {Field::Platform, u"平台列", "cboPTL"},
};

// The kind boxes of the rules are filled in this order, and mappingFromControls() turns a box's
// index straight back into a Kind through it.
const Kind Kinds[] = {Kind::Repayment, Kind::Reward,     Kind::EarlyRepayment, Kind::Transfer,
                      Kind::Deposit,   Kind::Withdrawal, Kind::Investment,     Kind::Ignore};

// The preview's columns.
enum Column { Tick, LineNo, Date, Amount, KindColumn, PlatformColumn, State, TargetColumn, Change, Note, ColumnCount };

// The slots that reach the store catch DbError and end here, because an exception must not travel
// out through Qt's event loop.
void showError(QObject* parent, const DbError& error)
{
    prompts().message(parent, error.message(), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}

// The flags leave out ItemIsEditable, so the preview cannot be typed into. The item has no owner
// until setItem() gives it to a table.
QTableWidgetItem* cell(const QString& text, bool number = false)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    if (number)
        item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

} // namespace

StatementImportWindow::StatementImportWindow(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("frmDRDZ"));
    setWindowTitle(Title);
    buildControls();
    resize(1100, 720);
}

// Runs once, from the constructor. The controls belong to the window or to one of its group boxes
// and are deleted with it.
void StatementImportWindow::buildControls()
{
    auto* layout = new QVBoxLayout(this);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(new QLabel(QStringLiteral("文件"), this));
    m_file = new QLineEdit(this);
    m_file->setObjectName(QStringLiteral("txtWJ"));
    m_file->setReadOnly(true);
    fileRow->addWidget(m_file, 1);
    auto* browse = new QPushButton(QStringLiteral("浏览…"), this);
    browse->setObjectName(QStringLiteral("cmdLL"));
    connect(browse, &QPushButton::clicked, this, &StatementImportWindow::chooseFile);
    fileRow->addWidget(browse);
    fileRow->addWidget(new QLabel(QStringLiteral("平台"), this));
    m_platform = new QComboBox(this);
    m_platform->setObjectName(QStringLiteral("cboPT"));
    // The blank first entry stands for no platform chosen; chosenPlatform() then returns an empty
    // name.
    m_platform->addItem(QString());
    try {
        for (const PlatformStore::Platform& p : PlatformStore::ListPlatforms())
            m_platform->addItem(p.fields.name);
    } catch (const DbError& error) {
        // The window still opens when the platforms cannot be listed, with the blank entry alone
        // to choose.
        showError(this, error);
    }
    fileRow->addWidget(m_platform);
    layout->addLayout(fileRow);

    auto* reading = new QGroupBox(QStringLiteral("读取"), this);
    auto* readingRow = new QHBoxLayout(reading);
    auto addBox = [&](const QString& caption, QWidget* box) {
        readingRow->addWidget(new QLabel(caption, reading));
        readingRow->addWidget(box);
    };
    // The boxes of this group are not connected to anything: a change in them counts from the next
    // reload(), for instance through 重新预览.
    m_encoding = new QComboBox(reading);
    m_encoding->setObjectName(QStringLiteral("cboBM"));
    // The order must match encodings[] in reload(), which goes by the index.
    m_encoding->addItems({QStringLiteral("自动"), QStringLiteral("UTF-8"), QStringLiteral("UTF-16"), QStringLiteral("GB18030")});
    addBox(QStringLiteral("编码"), m_encoding);
    m_delimiter = new QComboBox(reading);
    m_delimiter->setObjectName(QStringLiteral("cboFGF"));
    // Here the item's data counts rather than its position: the character itself, or an empty
    // string for 自动, on which reload() leaves the request's delimiter unset.
    m_delimiter->addItem(QStringLiteral("自动"), QString());
    m_delimiter->addItem(QStringLiteral("逗号"), QStringLiteral(","));
    m_delimiter->addItem(QStringLiteral("制表符"), QStringLiteral("\t"));
    m_delimiter->addItem(QStringLiteral("分号"), QStringLiteral(";"));
    m_delimiter->addItem(QStringLiteral("竖线"), QStringLiteral("|"));
    addBox(QStringLiteral("分隔符"), m_delimiter);
    m_headerRow = new QSpinBox(reading);
    m_headerRow->setObjectName(QStringLiteral("spnBTH"));
    // Rows are counted from 1 here and 0 shows as 自动. reload() subtracts 1, so 自动 is sent as -1
    // and the first row as 0.
    m_headerRow->setRange(0, 1000000);
    m_headerRow->setSpecialValueText(QStringLiteral("自动"));
    addBox(QStringLiteral("表头行"), m_headerRow);
    m_dayOrder = new QComboBox(reading);
    m_dayOrder->setObjectName(QStringLiteral("cboRQSX"));
    // The order must match orders[] in reload(); the answer to the day order question also selects
    // 1 or 2 here.
    m_dayOrder->addItems({QStringLiteral("自动"), QStringLiteral("日/月/年"), QStringLiteral("月/日/年")});
    addBox(QStringLiteral("日期顺序"), m_dayOrder);
    m_windowDays = new QSpinBox(reading);
    m_windowDays->setObjectName(QStringLiteral("spnTS"));
    // The days a payment may lie from a due date, passed to prepare() as windowDays.
    m_windowDays->setRange(0, 31);
    m_windowDays->setValue(3);
    m_windowDays->setSuffix(QStringLiteral(" 天"));
    addBox(QStringLiteral("到期日相差"), m_windowDays);
    readingRow->addStretch(1);
    layout->addWidget(reading);

    auto* mapping = new QGroupBox(QStringLiteral("列与规则"), this);
    auto* mappingRow = new QHBoxLayout(mapping);
    auto* columns = new QGridLayout;
    int k = 0;
    for (const FieldBox& f : FieldBoxes) {
        auto* box = new QComboBox(mapping);
        box->setObjectName(QLatin1String(f.name));
        m_columns << box;
        // Three fields to a grid row, each taking a column for the caption and one for the box:
        // field 4 lands in row 1, columns 2 and 3.
        columns->addWidget(new QLabel(QString::fromUtf16(f.caption), mapping), k / 3, (k % 3) * 2);
        columns->addWidget(box, k / 3, (k % 3) * 2 + 1);
        ++k;
    }
    mappingRow->addLayout(columns, 3);
    auto* rules = new QVBoxLayout;
    m_rules = new QTableWidget(0, 3, mapping);
    m_rules->setObjectName(QStringLiteral("lstGZ"));
    m_rules->setHorizontalHeaderLabels({QStringLiteral("匹配"), QStringLiteral("类型/摘要中的文字"), QStringLiteral("类别")});
    m_rules->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
    m_rules->verticalHeader()->hide();
    // A few rules are usual; the lines below need the room.
    m_rules->setMaximumHeight(110);
    rules->addWidget(m_rules);
    auto* ruleButtons = new QHBoxLayout;
    auto* addRule = new QPushButton(QStringLiteral("添加规则"), mapping);
    addRule->setObjectName(QStringLiteral("cmdTJGZ"));
    auto* removeRule = new QPushButton(QStringLiteral("删除规则"), mapping);
    removeRule->setObjectName(QStringLiteral("cmdSCGZ"));
    auto* preview = new QPushButton(QStringLiteral("重新预览"), mapping);
    preview->setObjectName(QStringLiteral("cmdYL"));
    ruleButtons->addWidget(addRule);
    ruleButtons->addWidget(removeRule);
    ruleButtons->addStretch(1);
    ruleButtons->addWidget(preview);
    rules->addLayout(ruleButtons);
    mappingRow->addLayout(rules, 2);
    layout->addWidget(mapping);
    // The new rule starts without text, with its text cell open for typing. Until something is
    // entered there, mappingFromControls() leaves the rule out.
    connect(addRule, &QPushButton::clicked, this, [this] {
        const int row = m_rules->rowCount();
        m_rules->insertRow(row);
        auto* match = new QComboBox(m_rules);
        match->addItems({QStringLiteral("包含"), QStringLiteral("等于")});
        m_rules->setCellWidget(row, 0, match);
        m_rules->setItem(row, 1, new QTableWidgetItem);
        auto* kind = new QComboBox(m_rules);
        for (Kind k : Kinds)
            kind->addItem(kindText(k));
        m_rules->setCellWidget(row, 2, kind);
        m_rules->editItem(m_rules->item(row, 1));
    });
    connect(removeRule, &QPushButton::clicked, this, [this] {
        // currentRow() is -1 while no rule is selected.
        if (m_rules->currentRow() >= 0)
            m_rules->removeRow(m_rules->currentRow());
    });
    // Reads the file again with the columns and rules as they stand in the window.
    connect(preview, &QPushButton::clicked, this, [this] { reload(true); });

    m_source = new QLabel(this);
    m_source->setObjectName(QStringLiteral("lblLY"));
    layout->addWidget(m_source);
    m_lines = new QTableWidget(0, ColumnCount, this);
    m_lines->setObjectName(QStringLiteral("lstYL"));
    m_lines->setHorizontalHeaderLabels({QStringLiteral("导入"), QStringLiteral("行号"), QStringLiteral("日期"),
                                        QStringLiteral("金额"), QStringLiteral("类别"), QStringLiteral("平台"),
                                        QStringLiteral("状态"), QStringLiteral("记到"), QStringLiteral("变动"),
                                        QStringLiteral("说明")});
    m_lines->verticalHeader()->hide();
    m_lines->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_lines->horizontalHeader()->setStretchLastSection(true);
    // One width for each value of Column before ColumnCount, in the same order as the captions
    // above.
    const int widths[] = {40, 50, 90, 90, 70, 90, 60, 340, 300};
    for (int c = 0; c < int(std::size(widths)); ++c)
        m_lines->setColumnWidth(c, widths[c]);
    layout->addWidget(m_lines, 1);
    m_totals = new QLabel(this);
    m_totals->setObjectName(QStringLiteral("lblHJ"));
    m_totals->setWordWrap(true);
    layout->addWidget(m_totals);

    auto* buttons = new QHBoxLayout;
    auto* undo = new QPushButton(QStringLiteral("撤销导入"), this);
    undo->setObjectName(QStringLiteral("cmdCXDR"));
    m_saveProfile = new QPushButton(QStringLiteral("保存配置"), this);
    m_saveProfile->setObjectName(QStringLiteral("cmdBCPZ"));
    m_apply = new QPushButton(QStringLiteral("应用"), this);
    m_apply->setObjectName(QStringLiteral("cmdYY"));
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    close->setObjectName(QStringLiteral("cmdGB"));
    buttons->addWidget(undo);
    buttons->addStretch(1);
    buttons->addWidget(m_saveProfile);
    buttons->addWidget(m_apply);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // Both stay off until showPlan() finds a ready line or a header.
    m_apply->setEnabled(false);
    m_saveProfile->setEnabled(false);
    connect(undo, &QPushButton::clicked, this, &StatementImportWindow::undoLastImport);
    connect(m_saveProfile, &QPushButton::clicked, this, &StatementImportWindow::saveProfile);
    connect(m_apply, &QPushButton::clicked, this, &StatementImportWindow::applyPlan);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
}

QString StatementImportWindow::chosenPlatform() const
{
    return m_platform->currentText().trimmed();
}

void StatementImportWindow::chooseFile()
{
    // Starts at the file read last, or in the home folder before the first one. Cancelling leaves
    // the window as it is.
    const std::optional<QString> path =
        prompts().chooseFile(this, Prompts::FileChoice::Open, QStringLiteral("选择对账单"),
                             m_path.isEmpty() ? QDir::homePath() : m_path,
                             QStringLiteral("对账单 (*.csv *.tsv *.txt *.xlsx);;所有文件 (*)"));
    if (path)
        openFile(*path);
}

// The reading boxes must be back on 自动 before reload() is called, since it takes its request from
// them. The platform and the day window keep their values from one file to the next.
void StatementImportWindow::openFile(const QString& path)
{
    m_path = path;
    m_file->setText(QFileInfo(path).fileName());
    // A new file is read as it comes: its saved profile or the usual words decide, not the last one's.
    m_filling = true;
    m_encoding->setCurrentIndex(0);
    m_delimiter->setCurrentIndex(0);
    m_headerRow->setValue(0);
    m_dayOrder->setCurrentIndex(0);
    m_filling = false;
    reload(false);
}

Mapping StatementImportWindow::mappingFromControls() const
{
    // Starts from the loaded mapping, so whatever it holds besides columns, rules and platform,
    // which are replaced below, is carried over unchanged.
    Mapping m = m_loaded.mapping;
    m.columns.clear();
    for (int k = 0; k < m_columns.size(); ++k) {
        // Item 3 is column 2, and （无） gives -1 and leaves the field out of the mapping.
        const int column = m_columns[k]->currentIndex() - 1; // the first item is （无）
        if (column >= 0)
            m.columns.insert(FieldBoxes[k].field, column);
    }
    m.rules.clear();
    for (int r = 0; r < m_rules->rowCount(); ++r) {
        const auto* match = qobject_cast<QComboBox*>(m_rules->cellWidget(r, 0));
        const auto* kind = qobject_cast<QComboBox*>(m_rules->cellWidget(r, 2));
        const QString text = m_rules->item(r, 1) ? m_rules->item(r, 1)->text().trimmed() : QString();
        // A rule without text is dropped. Index 1 of the first box is 等于, an exact match; index 0
        // is 包含.
        if (match && kind && !text.isEmpty())
            m.rules << Rule{match->currentIndex() == 1, text, Kinds[kind->currentIndex()]};
    }
    m.platform = chosenPlatform();
    return m;
}

// Reads the file and plans it anew. With fromControls the window's mapping goes along as the
// profile; without it the request names no profile, as for a newly opened file. Does nothing
// before a file has been chosen.
void StatementImportWindow::reload(bool fromControls)
{
    if (m_path.isEmpty())
        return;
    SourceRequest request;
    request.path = m_path;
    request.platform = chosenPlatform();
    const Encoding encodings[] = {Encoding::Auto, Encoding::Utf8, Encoding::Utf16, Encoding::Gb18030};
    request.encoding = encodings[m_encoding->currentIndex()];
    const QString delimiter = m_delimiter->currentData().toString();
    if (!delimiter.isEmpty())
        request.delimiter = delimiter.front();
    request.headerRow = m_headerRow->value() - 1;
    const DayOrder orders[] = {DayOrder::Unknown, DayOrder::DayFirst, DayOrder::MonthFirst};
    request.dayOrder = orders[m_dayOrder->currentIndex()];
    // Must come before load() replaces m_loaded, as both the mapping and the header it belongs to
    // are taken from the last reading. Without a header there are no columns the boxes could refer
    // to, so no profile is sent.
    if (fromControls && !m_loaded.table.header.isEmpty()) {
        request.profile = toJson(mappingFromControls(), m_loaded.table.header);
        request.profileLabel = QStringLiteral("按窗口中的设置");
    }
    try {
        m_loaded = load(request);
        if (m_loaded.needsDayOrder) {
            // Never guessed: the user says which.
            const bool dayFirst = prompts().question(
                this, m_loaded.problem + QStringLiteral("\n\n选“是”按日/月/年读，选“否”按月/日/年读。"), Title,
                Prompts::Icon::Question);
            // The answer is kept in the box as well, so later readings of this file send it along;
            // openFile() sets it back to 自动.
            m_dayOrder->setCurrentIndex(dayFirst ? 1 : 2);
            request.dayOrder = dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
            m_loaded = load(request);
        }
        // Shown before the problem is looked at, so that when a header was read the user can
        // correct the columns and preview again.
        showMapping();
        // The former plan goes before prepare() runs: if there is a problem or prepare() throws,
        // the preview is drawn empty and 应用 is switched off.
        m_plan = {};
        if (!m_loaded.problem.isEmpty()) {
            showPlan();
            prompts().message(this, m_loaded.problem, Title, Prompts::Icon::Warning);
            return;
        }
        PlanSettings settings;
        settings.platform = m_loaded.mapping.platform;
        settings.windowDays = m_windowDays->value();
        // Today's date comes from Clock here and in applyPlan(), not from the system directly.
        settings.today = Clock::today();
        m_plan = prepare(m_loaded.lines, settings);
    } catch (const DbError& error) {
        showError(this, error);
    }
    showPlan();
}

void StatementImportWindow::showMapping()
{
    m_filling = true;
    const QStringList& header = m_loaded.table.header;
    // The boxes are filled from scratch, because another file or header row brings other column
    // names.
    for (int k = 0; k < m_columns.size(); ++k) {
        QComboBox* box = m_columns[k];
        box->clear();
        box->addItem(QStringLiteral("（无）"));
        // count() already includes （无）, so it equals the number of the column being added: with
        // two names in the box, a nameless third column is called （第3列）.
        for (const QString& name : header)
            box->addItem(name.isEmpty() ? QStringLiteral("（第%1列）").arg(box->count()) : name);
        // A field without a column gives -1 + 1 = 0, which is （无）; column 2 selects item 3.
        box->setCurrentIndex(m_loaded.mapping.columns.value(FieldBoxes[k].field, -1) + 1);
    }
    m_rules->setRowCount(0);
    for (const Rule& rule : m_loaded.mapping.rules) {
        const int row = m_rules->rowCount();
        m_rules->insertRow(row);
        auto* match = new QComboBox(m_rules);
        match->addItems({QStringLiteral("包含"), QStringLiteral("等于")});
        match->setCurrentIndex(rule.equals ? 1 : 0);
        m_rules->setCellWidget(row, 0, match);
        m_rules->setItem(row, 1, new QTableWidgetItem(rule.text));
        auto* kind = new QComboBox(m_rules);
        for (Kind k : Kinds)
            kind->addItem(kindText(k));
        // Selected by its text, so this relies on kindText() giving a different text for each kind
        // in Kinds.
        kind->setCurrentText(kindText(rule.kind));
        m_rules->setCellWidget(row, 2, kind);
    }
    if (m_loaded.table.header.isEmpty())
        m_source->clear();
    else
        m_source->setText(QStringLiteral("%1 编码，表头在第 %2 行；列：%3")
                              .arg(encodingName(m_loaded.table.encoding))
                              .arg(m_loaded.table.headerRow + 1)
                              .arg(m_loaded.mappingFrom));
    m_filling = false;
}

// Redraws the whole preview from m_plan, then the totals and the two buttons that depend on it.
// Call it after a change to the plan, because the number of lines to import and the state of 应用
// are worked out nowhere else.
void StatementImportWindow::showPlan()
{
    m_filling = true;
    m_lines->setRowCount(int(m_plan.lines.size()));
    for (int row = 0; row < m_plan.lines.size(); ++row)
        showLine(row);
    m_filling = false;
    QStringList parts;
    int ready = 0;
    for (const PlannedLine& p : std::as_const(m_plan.lines))
        ready += p.ready();
    for (const StateTotal& t : totals(m_plan)) {
        if (t.lines > 0)
            parts << QStringLiteral("%1 %2 行（%3 元）").arg(lineStateText(t.state)).arg(t.lines).arg(Money::amount(t.amount));
    }
    m_totals->setText(m_plan.lines.isEmpty() ? QString()
                                             : QStringLiteral("共 %1 行：%2。将导入勾选的 %3 行。")
                                                   .arg(m_plan.lines.size())
                                                   .arg(parts.join(QStringLiteral("，")))
                                                   .arg(ready));
    // Applying needs a ready line; saving a profile needs just a header, so it is possible even
    // when no line could be placed.
    m_apply->setEnabled(ready > 0);
    m_saveProfile->setEnabled(!m_loaded.table.header.isEmpty());
}

// Builds one row anew from its planned line, replacing the widgets and items that were there. It
// must therefore not be called directly from a signal of the row's own box or tick; pickTarget()
// and tickLine() queue it.
void StatementImportWindow::showLine(int row)
{
    const PlannedLine& p = m_plan.lines[row];
    // Saved and put back instead of simply cleared, because showPlan() calls this with the flag
    // already set and needs it to stay set for the rows that follow.
    const bool wasFilling = m_filling;
    m_filling = true;
    auto* tick = new QCheckBox(m_lines);
    tick->setChecked(p.ready());
    // Only a line that knows where it goes can be ticked.
    tick->setEnabled(p.state == LineState::Matched);
    // The row number is also the index into m_plan.lines, here and in the target box, so the table
    // must not be sorted. Connected after setChecked(), so setting the first state raises no call.
    connect(tick, &QCheckBox::toggled, this, [this, row](bool on) { tickLine(row, on); });
    m_lines->setCellWidget(row, Tick, tick);
    m_lines->setItem(row, LineNo, cell(QString::number(p.line.lineNumber), true));
    m_lines->setItem(row, Date, cell(p.line.date.isValid() ? NumberText::dateText(p.line.date) : QString()));
    m_lines->setItem(row, Amount, cell(Money::amount(p.line.amountCents), true));
    m_lines->setItem(row, KindColumn, cell(kindText(p.line.kind)));
    m_lines->setItem(row, PlatformColumn, cell(p.platform));
    // Why, where the eye is: the 说明 column may be scrolled out of sight.
    QTableWidgetItem* state = cell(lineStateText(p.state));
    state->setToolTip(p.note);
    m_lines->setItem(row, State, state);
    // In other states the line gets no box, and its target cell stays blank.
    const bool choosable = p.state == LineState::Matched || p.state == LineState::Uncertain || p.state == LineState::Unmatched;
    // A repayment is placed on an instalment, an early repayment or a transfer on a loan. The
    // other kinds offer no target to choose.
    const bool byInstalment = p.line.kind == Kind::Repayment;
    const bool byLoan = p.line.kind == Kind::EarlyRepayment || p.line.kind == Kind::Transfer;
    if (choosable && (byInstalment || byLoan)) {
        // The line's candidates first (nearest first); a line still to be placed also offers
        // every other open row of its platform (a matched one does not: hundreds of lines, each
        // with hundreds of rows, would make the list slow to fill).
        QList<Target> choices = p.targets;
        // value() gives an empty list for a platform without open rows, so the box then holds the
        // line's own candidates alone.
        const QList<Target> others = p.state == LineState::Matched ? QList<Target>()
                                     : byInstalment                 ? m_plan.openInstalments.value(p.platform)
                                                                    : m_plan.openLoans.value(p.platform);
        for (const Target& t : others) {
            bool listed = false;
            // Both ids have to agree for two targets to count as the same one; this keeps a
            // candidate from being listed again among the open rows.
            for (const Target& c : std::as_const(choices))
                listed = listed || (c.instalmentId == t.instalmentId && c.loanId == t.loanId);
            if (!listed)
                choices << t;
        }
        auto* box = new QComboBox(m_lines);
        if (const Target* t = p.target())
            box->setToolTip(t->text);
        // Item 0 asks for a choice while there is none, and otherwise offers to leave the line
        // out.
        box->addItem(p.chosen < 0 ? QStringLiteral("（请选择）") : QStringLiteral("（不导入）"));
        for (const Target& t : std::as_const(choices))
            box->addItem(t.text, QVariantList{t.instalmentId, t.loanId});
        // chosen is an index into p.targets, whose entries come first in choices in the same
        // order, so target 0 is item 1. Anything put ahead of them would break this.
        box->setCurrentIndex(p.chosen < 0 ? 0 : p.chosen + 1);
        // activated comes from the user's choice and not from setCurrentIndex(), so m_filling need
        // not be tested. The list is captured by value, as the local one is gone by the time the
        // user picks.
        connect(box, &QComboBox::activated, this, [this, row, choices](int index) {
            if (index == 0) {
                // Leaving the line out just takes its tick away; the chosen target stays in the
                // plan.
                tickLine(row, false);
                return;
            }
            m_plan.lines[row].chosen = -1;
            // Item 1 is choices[0], as item 0 is the caption.
            choose(m_plan.lines[row], choices[index - 1]);
            pickTarget(row);
        });
        m_lines->setCellWidget(row, TargetColumn, box);
    } else {
        // A row that had a box before may have none now, so the widget is removed before the blank
        // item goes in.
        m_lines->removeCellWidget(row, TargetColumn);
        m_lines->setItem(row, TargetColumn, cell(QString()));
    }
    QTableWidgetItem* change = cell(p.ready() ? changeText(p) : QString());
    change->setToolTip(change->text());
    m_lines->setItem(row, Change, change);
    m_lines->setItem(row, Note, cell(p.note));
    // Gives back the value found on entry: still set within showPlan(), cleared when called on its
    // own.
    m_filling = wasFilling;
}

void StatementImportWindow::pickTarget(int row)
{
    // Later, not inside the box's own signal: the row's box is replaced.
    QMetaObject::invokeMethod(this, [this, row] {
        showLine(row);
        showPlan();
        // Brings the line back into view after the redraw. The LineNo cell serves as the mark, as
        // showLine() puts an item there for every row.
        m_lines->scrollToItem(m_lines->item(row, LineNo));
    }, Qt::QueuedConnection);
}

void StatementImportWindow::tickLine(int row, bool ticked)
{
    // Ignores changes made while code fills the table, and a row number that lies past the end of
    // the present plan.
    if (m_filling || row >= m_plan.lines.size())
        return;
    // The state is tested here too, not just by the disabled tick, because the target box also
    // calls this method.
    m_plan.lines[row].ticked = ticked && m_plan.lines[row].state == LineState::Matched;
    // Queued because showLine() replaces the very tick whose signal is being handled.
    QMetaObject::invokeMethod(this, [this, row] {
        showLine(row);
        showPlan();
    }, Qt::QueuedConnection);
}

void StatementImportWindow::applyPlan()
{
    // Lines and sum are counted from the plan at this moment, for the question below; with nothing
    // ready the method ends without asking.
    int ready = 0;
    qint64 amount = 0;
    for (const PlannedLine& p : std::as_const(m_plan.lines)) {
        if (p.ready()) {
            ++ready;
            // Absolute amounts, so money in and money out do not cancel: 10000 and -4000 cents are
            // announced as 140.00, not 60.00.
            amount += std::llabs(p.line.amountCents);
        }
    }
    if (ready == 0)
        return;
    if (!prompts().question(this,
                            QStringLiteral("将把勾选的 %1 行（共 %2 元）记入账本，收款日按对账单的日期。确定导入吗？")
                                .arg(ready)
                                .arg(Money::amount(amount)),
                            Title, Prompts::Icon::Question))
        return;
    try {
        const ApplyResult result = apply(m_plan, {QFileInfo(m_path).fileName(), m_loaded.sha256}, Clock::today());
        // A refusal or a database error leaves the plan on screen, so the user can change it and
        // try again; only a completed import leads on to the reload.
        if (!result.done) {
            prompts().message(this, result.refusal, Title, Prompts::Icon::Stop);
            return;
        }
        prompts().message(this, QStringLiteral("已导入 %1 行（导入编号 %2）。").arg(result.applied).arg(result.importId), Title,
                          Prompts::Icon::Information);
    } catch (const DbError& error) {
        showError(this, error);
        return;
    }
    // What the ledger holds now: the lines just stored show as 重复.
    reload(true);
}

void StatementImportWindow::saveProfile()
{
    const QString platform = chosenPlatform();
    // The platform is part of what a profile is saved under, so a blank one is turned away before
    // the store is touched.
    if (platform.isEmpty()) {
        prompts().message(this, QStringLiteral("配置按平台保存：请先选定平台。"), Title, Prompts::Icon::Warning);
        return;
    }
    try {
        // Qualified because the plain name would mean this method. The mapping comes from the
        // controls as they are now, including changes not previewed yet.
        statement::saveProfile(platform, m_loaded.table.header, mappingFromControls());
        prompts().message(this, QStringLiteral("已保存平台“%1”的导入配置，表头相同的对账单将按它读取。").arg(platform), Title,
                          Prompts::Icon::Information);
    } catch (const DbError& error) {
        showError(this, error);
    }
}

void StatementImportWindow::undoLastImport()
{
    // The chosen platform's latest import, or without one the latest of all.
    const QString platform = chosenPlatform();
    try {
        // With a blank platform name the search covers all imports.
        const QList<StoredImport> stored = storedImports(platform);
        if (stored.isEmpty()) {
            prompts().message(this,
                              platform.isEmpty() ? QStringLiteral("还没有导入过对账单。")
                                                 : QStringLiteral("平台“%1”没有导入记录。").arg(platform),
                              Title, Prompts::Icon::Information);
            return;
        }
        // Relies on storedImports() putting the newest first. The reference stays good as long as
        // stored lives, to the end of this block.
        const StoredImport& last = stored.first();
        if (!prompts().question(this,
                                QStringLiteral("撤销 %1 导入的“%2”（%3，应用 %4 行）？它记入的回款和余额都将还原。")
                                    .arg(last.time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), last.fileName,
                                         last.platforms.join(QStringLiteral("、")))
                                    .arg(last.applied),
                                Title, Prompts::Icon::Question))
            return;
        // Undone by its id, so it is the very import the user was asked about, even if another has
        // been stored in the meantime.
        const UndoResult undone = undoImport(last.id);
        if (!undone.done) {
            prompts().message(this, undone.refusal, Title, Prompts::Icon::Stop);
            return;
        }
        prompts().message(this, QStringLiteral("已撤销导入（编号 %1）。").arg(last.id), Title, Prompts::Icon::Information);
    } catch (const DbError& error) {
        showError(this, error);
        return;
    }
    // Plans the open file again, since lines of the undone import may be free to book once more.
    // Without an open file this does nothing.
    reload(true);
}

void StatementImportWindow::open(QWidget* parent)
{
    // Lives on the stack: exec() returns when the dialog is closed, and the window goes with its
    // file, mapping and plan, so the next opening starts blank.
    StatementImportWindow window(parent);
    window.exec();
}

void openStatementImportWindow(QWidget* parent)
{
    StatementImportWindow::open(parent);
}
