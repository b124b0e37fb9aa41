#pragma once

#include "failure/PlatformStatus.h"
#include "views/ViewTable.h"

#include <QAbstractTableModel>

#include <optional>

// The model behind every view's list: it holds the computed ViewTable and shows its texts,
// colours, boldness and overdue marks (an icon, its words as the tooltip); the list widget owns
// nothing per row, so 200,000 rows stay quick.
class ViewTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using QAbstractTableModel::QAbstractTableModel;

    void setTable(views::ViewTable table);
    const views::ViewTable& table() const { return m_table; }

    // In-place changes of the row actions.
    void setCell(int row, int column, const QString& text);
    void removeListRow(int row);
    void renumber(int column);

    // The platforms' statuses behind the names of column (-1: none): a name whose platform is
    // not 正常 gets its mark (StatusMark) and its status as a tooltip; with tipEvery, a 正常 one
    // the tooltip too. Only the look changes: the cells' texts stay as they are.
    void setPlatformStatuses(int column, QMap<QString, PlatformStatus::Current> statuses, bool tipEvery);
    int statusColumn() const { return m_statusColumn; }
    // True when a name of the status column is marked.
    bool hasStatusMarks() const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    // The mark's icon or tooltip of a cell, or nothing for the roles as the table has them.
    std::optional<QVariant> statusData(const QModelIndex& index, int role) const;

    views::ViewTable m_table;
    int m_statusColumn = -1;
    QMap<QString, PlatformStatus::Current> m_statuses;
    bool m_tipEveryStatus = false;
};
