/*
 * Copies journal rows into a table with their texts unchanged and picks each row's colours from
 * the sign of its amount.
 */
#include "views/Journal.h"

namespace views::journal {

namespace {
enum RowKind : quint8 { Credit, Debit };
}

QVector<Column> columns()
{
    return {
        {QStringLiteral("lsid"), 0},        {QStringLiteral("时间"), 0.2},   {QStringLiteral("平台名称"), 0.13},
        {QStringLiteral("原因"), 0.11},     {QStringLiteral("金额"), 0.12},  {QStringLiteral("变动前"), 0.12},
        {QStringLiteral("变动后"), 0.12},   {QStringLiteral("借款"), 0.08}, {QStringLiteral("回款"), 0.08},
    };
}

ViewTable compute(const TextGrid& rows)
{
    ViewTable table;
    table.columns = columns();
    QVector<CellStyle> credit(Instalment + 1);
    credit[Platform] = {Colour::RoyalBlue, true};
    credit[Change] = {Colour::Green, true};
    QVector<CellStyle> debit = credit;
    debit[Change] = {Colour::DarkRed, true};
    // In the order of RowKind, whose values are the kinds given to addRow.
    table.kindStyles = {credit, debit};
    for (qsizetype r = 0; r < rows.size(); ++r) {
        QStringList cells = rows.row(r);
        // A short row gets empty cells, so Change can be read; an amount without a leading minus,
        // even an empty one, counts as Credit.
        cells.resize(Instalment + 1);
        table.addRow(cells, cells[Change].startsWith(u'-') ? Debit : Credit);
    }
    return table;
}

} // namespace views::journal
