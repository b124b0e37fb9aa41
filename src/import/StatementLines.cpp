/*
 * Turns each table row into one Line, in the same order, with its date, signed cents, kind and the
 * first problem met. readLines settles the day order from the whole date column first, then reads
 * the rows one by one through cellOf and amountCell. A row that cannot be read is still added,
 * with its problem set, so callers must check problem before using the date or amount.
 */
#include "import/StatementLines.h"

namespace statement {

namespace {

QString cellOf(const QStringList& row, const Mapping& mapping, Field field)
{
    const int column = mapping.columns.value(field, -1);
    // value() gives an empty string for a column past the row's end, so a short row reads as blank
    // cells.
    return column < 0 ? QString() : row.value(column).trimmed();
}

// An amount cell of the line: nothing when the column is not mapped or the cell is blank;
// problem is set when the cell holds something that is no amount.
std::optional<qint64> amountCell(const QStringList& row, const Mapping& mapping, Field field, QString* problem)
{
    const QString text = cellOf(row, mapping, field);
    if (text.isEmpty())
        return std::nullopt;
    const auto cents = parseAmountCents(text);
    if (!cents && problem->isEmpty())
        *problem = QStringLiteral("无法识别金额“%1”").arg(text);
    return cents;
}

} // namespace

Lines readLines(const Table& table, const Mapping& mapping)
{
    Lines result;
    QStringList dateTexts;
    // All date texts are collected before any is parsed, since one unambiguous date can settle the
    // order for the ambiguous ones.
    for (const QStringList& row : table.rows)
        dateTexts << cellOf(row, mapping, Field::Date);
    DayOrder order = mapping.dayOrder;
    if (order == DayOrder::Unknown) {
        order = dayOrderOf(dateTexts);
        result.needsDayOrder = order == DayOrder::Unknown && needsDayOrder(dateTexts);
    }
    const bool hasType = mapping.columns.contains(Field::Type);
    const bool hasDate = mapping.columns.contains(Field::Date);

    for (qsizetype i = 0; i < table.rows.size(); ++i) {
        const QStringList& row = table.rows[i];
        Line line;
        line.lineNumber = table.lineNumbers.value(i);
        line.description = cellOf(row, mapping, Field::Type);
        line.loanRef = cellOf(row, mapping, Field::LoanRef);
        line.platform = mapping.columns.contains(Field::Platform) ? cellOf(row, mapping, Field::Platform) : mapping.platform;

        QString problem;
        const QString dateText = dateTexts[i];
        // A text that fails without a day order but reads as day-first is only ambiguous, so it
        // gets the message asking for the order instead of the one for an unreadable date.
        if (!hasDate)
            problem = QStringLiteral("没有指定日期列");
        else if (dateText.isEmpty())
            problem = QStringLiteral("日期是空的");
        else if (const auto date = parseDate(dateText, order))
            line.date = *date;
        else if (order == DayOrder::Unknown && parseDate(dateText, DayOrder::DayFirst))
            problem = QStringLiteral("日期“%1”可读作日/月/年或月/日/年，需先选定顺序").arg(dateText);
        else
            problem = QStringLiteral("无法识别日期“%1”").arg(dateText);

        // Principal and interest are read even when an amount column exists, because matching
        // repayments compares them separately.
        line.principalCents = amountCell(row, mapping, Field::Principal, &problem);
        line.interestCents = amountCell(row, mapping, Field::Interest, &problem);
        const auto amount = amountCell(row, mapping, Field::Amount, &problem);
        const auto credit = amountCell(row, mapping, Field::Credit, &problem);
        const auto debit = amountCell(row, mapping, Field::Debit, &problem);
        // An unreadable amount also arrives here as nothing, and a later source may still fill
        // amountCents, but problem stays set. With a blank credit and a debit of 50.00 or -50.00
        // the result is -5000.
        if (amount) {
            line.amountCents = *amount;
        } else if (credit || debit) {
            // Some statements write the debit column's amounts negative: it is paid out either way.
            line.amountCents = credit.value_or(0) - qAbs(debit.value_or(0));
        } else if (line.principalCents || line.interestCents) {
            line.amountCents = line.principalCents.value_or(0) + line.interestCents.value_or(0);
        } else if (problem.isEmpty()) {
            problem = QStringLiteral("金额是空的");
        }

        line.kind = classify(mapping, line.description);
        // Without a type column, a line with principal or interest is what they are paid in.
        if (!hasType && line.kind == Kind::Ignore && (line.principalCents || line.interestCents))
            line.kind = Kind::Repayment;
        line.problem = problem;
        result.lines << line;
    }
    return result;
}

} // namespace statement
