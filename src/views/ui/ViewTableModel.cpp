/*
 * Answers a view's questions from one table held by value, making each font, colour and icon only
 * when it is asked for. Replacing the table resets the model, while the smaller changes alter the
 * held table and announce just the cells or rows concerned. Platform statuses are kept beside the
 * table and found by a cell's text. data asks for them first, so a status mark or tip takes the
 * place of the table's own overdue mark or row tip.
 */
#include "views/ui/ViewTableModel.h"

#include "failure/ui/StatusMark.h"
#include "views/ui/OverdueMarks.h"

#include <QColor>
#include <QFont>

// The statuses and their column are left as they were. setPlatformStatuses checks its column
// against the table held at that moment, so it belongs after this call.
void ViewTableModel::setTable(views::ViewTable table)
{
    beginResetModel();
    m_table = std::move(table);
    endResetModel();
}

void ViewTableModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_table.rowCount() || column < 0 || column >= m_table.columnCount())
        return;
    m_table.setCell(row, column, text);
    emit dataChanged(index(row, column), index(row, column));
}

void ViewTableModel::removeListRow(int row)
{
    if (row < 0 || row >= m_table.rowCount())
        return;
    // Views must hear of the removal before the row is gone, and the range has to be valid, hence
    // the check above.
    beginRemoveRows({}, row, row);
    m_table.removeRow(row);
    endRemoveRows();
}

void ViewTableModel::renumber(int column)
{
    // Without rows the last index below would be row -1, which is no valid range to announce.
    if (m_table.rowCount() == 0)
        return;
    m_table.renumber(column);
    emit dataChanged(index(0, column), index(m_table.rowCount() - 1, column));
}

void ViewTableModel::setPlatformStatuses(int column, QMap<QString, PlatformStatus::Current> statuses, bool tipEvery)
{
    const int before = m_statusColumn;
    m_statusColumn = column >= 0 && column < m_table.columnCount() ? column : -1;
    m_statuses = std::move(statuses);
    m_tipEveryStatus = tipEvery;
    // Both columns need repainting: a move from column 1 to 3 clears the marks in 1 and draws them
    // in 3. The old column is checked again because the table may have become narrower since.
    for (const int c : {before, m_statusColumn}) {
        if (c >= 0 && c < m_table.columnCount() && m_table.rowCount() > 0)
            emit dataChanged(index(0, c), index(m_table.rowCount() - 1, c), {Qt::DecorationRole, Qt::ToolTipRole});
    }
}

bool ViewTableModel::hasStatusMarks() const
{
    if (m_statusColumn < 0)
        return false;
    // Looks through the statuses handed in, not through the rows of the table.
    for (const PlatformStatus::Current& current : m_statuses) {
        if (current.status != PlatformStatus::normal())
            return true;
    }
    return false;
}

std::optional<QVariant> ViewTableModel::statusData(const QModelIndex& index, int role) const
{
    if (index.column() != m_statusColumn || (role != Qt::DecorationRole && role != Qt::ToolTipRole))
        return std::nullopt;
    // The lookup needs the cell's exact text; a text without an entry keeps the look the table
    // gives it.
    const auto it = m_statuses.constFind(m_table.cell(index.row(), index.column()));
    if (it == m_statuses.cend())
        return std::nullopt;
    const bool marked = it->status != PlatformStatus::normal();
    if (role == Qt::DecorationRole && marked)
        return QVariant(StatusMark::icon(it->status));
    // A normal platform gets at most a tooltip; its decoration still comes from the table.
    if (role == Qt::ToolTipRole && (marked || m_tipEveryStatus))
        return QVariant(PlatformStatus::describe(*it));
    return std::nullopt;
}

int ViewTableModel::rowCount(const QModelIndex& parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_table.rowCount();
}

int ViewTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : m_table.columnCount();
}

QVariant ViewTableModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid indexes, those of another model and those out of range, so the lookups
    // below can rely on row and column.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (const std::optional<QVariant> status = statusData(index, role))
        return *status;
    switch (role) {
    case Qt::DisplayRole:
        return m_table.cell(index.row(), index.column());
    case Qt::ForegroundRole: {
        // A negative colour means the view's default; otherwise it is read as 0xRRGGBB, so
        // 0xFF0000 is an opaque red.
        const int colour = m_table.style(index.row(), index.column()).colour;
        return colour < 0 ? QVariant() : QVariant(QColor::fromRgb(QRgb(colour)));
    }
    case Qt::FontRole: {
        if (!m_table.style(index.row(), index.column()).bold)
            return {};
        QFont bold;
        bold.setBold(true);
        return bold;
    }
    case Qt::DecorationRole: {
        const int mark = m_table.style(index.row(), index.column()).overdueMark;
        return mark == 0 ? QVariant() : QVariant(OverdueMarks::icon(mark));
    }
    case Qt::ToolTipRole: {
        // A cell's overdue mark says its bucket; otherwise the row's own tip (a loan repaid early).
        const int mark = m_table.style(index.row(), index.column()).overdueMark;
        if (mark != 0)
            return OverdueMarks::text(mark);
        const QString tip = m_table.tip(index.row());
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::TextAlignmentRole:
        // The first column keeps the view's default alignment; the others are centred.
        return index.column() == 0 ? QVariant() : QVariant(Qt::AlignCenter);
    default:
        return {};
    }
}

QVariant ViewTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= m_table.columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return m_table.columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant(Qt::AlignCenter);
    return {};
}
