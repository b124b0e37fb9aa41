/*
 * Shows outstanding loans beside a panel of totals and a platform tree that filters them. A click
 * on a node sets m_platform, and fill then reads the list and the totals for that filter in one
 * go. The tree is filled before the first list read, and ledgerChanged rebuilds it before reading
 * the list again, because the chosen platform may be gone. A failed read leaves the rows and
 * totals shown before in place.
 */
#include "views/ui/LoanListWindow.h"

#include "base/LoginState.h"
#include "db/DbError.h"
#include "failure/PlatformStatus.h"
#include "failure/ui/StatusMark.h"
#include "views/LoanList.h"
#include "views/ViewSources.h"
#include "views/ui/FailureRowActions.h"
#include "views/ui/PanelDecor.h"
#include "views/ui/RowActionWiring.h"
#include "views/ui/ViewTableModel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStyle>
#include <QTreeWidget>

// Throws DbError when a read fails, by which time the root is already in the tree. A caller that
// must keep its old tree on failure fills a separate one first, as ledgerChanged does.
void FillPlatformTree(QTreeWidget* tree)
{
    auto* root = new QTreeWidgetItem(tree, {loginState().CompanyName});
    root->setData(0, Qt::UserRole, QStringLiteral("A"));
    root->setIcon(0, tree->style()->standardIcon(QStyle::SP_DirHomeIcon));
    const QStringList names = views::readPlatformNames();
    const QMap<QString, PlatformStatus::Current> statuses = PlatformStatus::currentStatuses();
    for (const QString& name : names) {
        auto* node = new QTreeWidgetItem(root, {name});
        // The prefix tells a platform from the root whatever its name: a platform named A has the
        // key BA, and nodeClicked looks at the first letter.
        node->setData(0, Qt::UserRole, QString(u'B' + name));
        node->setIcon(0, tree->style()->standardIcon(QStyle::SP_DriveNetIcon));
        StatusMark::markItem(node, 0, statuses.value(name), false);
    }
    root->setExpanded(true);
}

// The panel comes first because the tree it makes is filled below. If that fails, the list is not
// read, so one fault does not bring two messages.
LoanListWindow::LoanListWindow(QWidget* parent)
    : ListViewWindow(QStringLiteral("frmJCDA"), 2820, QStringLiteral("XG3"), parent)
{
    buildPanel();
    wireLoanListRowActions(this);
    wireLoanListFailureActions(this);
    try {
        FillPlatformTree(m_tree);
    } catch (const DbError& e) {
        showError(e);
        return;
    }
    FillLoanList();
}

void LoanListWindow::buildPanel()
{
    PanelDecor decor(leftPanel());
    decor.heading(QStringLiteral("Label1"), QStringLiteral("统计信息"), QStringLiteral("Shape1_0"));
    struct Total {
        QString caption;
        QString captionName;
        QString valueName;
        int colour;
    };
    // The value names are the objectNames under which showLabels looks for the labels; they must
    // match the names in the result of readLoanList.
    const Total totals[] = {
        {QStringLiteral("待收总额："), QStringLiteral("Label3"), QStringLiteral("labCONUT"), views::Colour::Maroon},
        {QStringLiteral("待收本金："), QStringLiteral("Label4"), QStringLiteral("labDQJL"), views::Colour::Red},
        {QStringLiteral("待收利息："), QStringLiteral("Label7"), QStringLiteral("Label6"), views::Colour::Red},
        {QStringLiteral("加权年化："), QStringLiteral("Label9"), QStringLiteral("Label8"), views::Colour::Maroon},
    };
    for (const Total& t : totals)
        decor.captionedValue(t.captionName, t.caption, t.valueName, t.colour);

    decor.heading(QStringLiteral("Label2"), QStringLiteral("平台导航"), QStringLiteral("Shape1_1"));
    m_expandAll = new QCheckBox(leftPanel());
    m_expandAll->setObjectName(QStringLiteral("Check2"));
    m_expandAll->setChecked(true);
    m_expandAll->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_expandAll->setToolTip(QStringLiteral("全部展开"));
    // The expand-all box sits at the right end of the 平台导航 heading.
    if (auto* heading = leftPanel()->findChild<QLabel*>(QStringLiteral("Label2"))) {
        // A layout set on the heading label itself makes the box its child; the stretch before it
        // pushes it to the right end.
        auto* row = new QHBoxLayout(heading);
        row->setContentsMargins(0, 0, 0, 0);
        row->addStretch(1);
        row->addWidget(m_expandAll);
    }
    m_tree = new QTreeWidget(leftPanel());
    m_tree->setObjectName(QStringLiteral("TreeView1"));
    m_tree->setHeaderHidden(true);
    m_tree->setColumnCount(1);
    decor.fill(m_tree);

    connect(m_expandAll, &QCheckBox::clicked, this, [this](bool expand) {
        if (expand)
            m_tree->expandAll();
        else
            m_tree->collapseAll();
    });
    connect(m_tree, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* node) { nodeClicked(node); });
}

// The root lifts the filter and a platform node sets it to the node's text; a node with another
// key changes nothing and reads nothing. The selected row is not kept, as the list is now a
// different one.
void LoanListWindow::nodeClicked(QTreeWidgetItem* node)
{
    const QString key = node->data(0, Qt::UserRole).toString();
    if (key.startsWith(u'A'))
        m_platform.reset();
    else if (key.startsWith(u'B'))
        m_platform = node->text(0);
    else
        return;
    FillLoanList();
}

void LoanListWindow::ledgerChanged()
{
    // Filled apart from the visible tree, which is cleared only once both reads have succeeded.
    QTreeWidget fresh;
    try {
        FillPlatformTree(&fresh);
    } catch (const DbError& e) {
        // The tree stays as it was: one message, and no second read that fails the same way.
        showError(e);
        return;
    }
    m_tree->clear();
    // Taking the root out of the temporary tree passes its ownership on; otherwise it would be
    // destroyed with that tree at the end of this method.
    m_tree->addTopLevelItem(fresh.takeTopLevelItem(0));
    // Whether a node is expanded belongs to the tree showing it, so it does not come along with
    // the node.
    if (QTreeWidgetItem* top = m_tree->topLevelItem(0))
        top->setExpanded(true);
    QTreeWidgetItem* root = m_tree->topLevelItem(0);
    QTreeWidgetItem* chosen = root;
    if (m_platform && root) {
        chosen = nullptr;
        for (int i = 0; i < root->childCount() && !chosen; ++i) {
            if (root->child(i)->text(0) == *m_platform)
                chosen = root->child(i);
        }
        // Renamed or deleted meanwhile: the whole list rather than an empty one.
        if (!chosen) {
            m_platform.reset();
            chosen = root;
        }
    }
    // Setting the current item emits no itemClicked, so nodeClicked does not run and the list is
    // read just once, by refill.
    if (chosen)
        m_tree->setCurrentItem(chosen);
    refill();
}

void LoanListWindow::FillLoanList() { fill({}); }

void LoanListWindow::refill() { fill(selectedKey()); }

// The busy label is hidden before an error is shown, so that it does not stand behind the message.
// Table and labels are replaced only after the read succeeded, so they always belong to the same
// filter.
void LoanListWindow::fill(const QString& keptKey)
{
    showBusy();
    views::loanlist::Result result;
    try {
        result = views::readLoanList(m_platform);
    } catch (const DbError& e) {
        hideBusy();
        showError(e);
        return;
    }
    showTable(std::move(result.table), keptKey);
    showLabels(result.labels);
    hideBusy();
}

// A cell that holds no number gives 0, on which a double-click opens nothing.
int LoanListWindow::loanIdOfRow(int row) const
{
    return model()->table().cell(row, views::loanlist::Id).toInt();
}
