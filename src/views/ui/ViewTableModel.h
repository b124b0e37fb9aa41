#pragma once

#include "views/ViewTable.h"

#include <QAbstractTableModel>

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

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    views::ViewTable m_table;
};
