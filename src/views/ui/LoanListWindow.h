#pragma once

#include "views/ui/ListViewWindow.h"

#include <optional>

class QCheckBox;
class QLabel;
class QTreeWidget;
class QTreeWidgetItem;

// Loans by platform (frmJCDA): the loans with money still outstanding, four totals, and the
// platform tree TreeView1 whose nodes filter the list (the root shows every platform).
class LoanListWindow : public ListViewWindow {
    Q_OBJECT
public:
    explicit LoanListWindow(QWidget* parent = nullptr);

    void FillLoanList();
    void refill() override;
    // Builds the platform tree again (company and platform names as they are now), keeping the
    // chosen platform while it exists.
    void ledgerChanged() override;
    // The platform the list is restricted to, or none for all.
    const std::optional<QString>& platformFilter() const { return m_platform; }

protected:
    int loanIdOfRow(int row) const override;

private:
    void buildPanel();
    void fill(const QString& keptKey);
    void nodeClicked(QTreeWidgetItem* node);

    QTreeWidget* m_tree = nullptr;
    QCheckBox* m_expandAll = nullptr;
    std::optional<QString> m_platform;
};

// FillPlatformTree: the root (key "A", the company name) and one node per platform (key "B" +
// name). The key of a node is its data in column 0 under Qt::UserRole.
void FillPlatformTree(QTreeWidget* tree);
