/*
 * Builds the instalment list, five lines of statistics and a five-month chart from two separate
 * inputs. The list comes from the rows read, filtered by the mode; the statistics and the chart
 * come from the grouped sums, so the filter does not touch them. A row's bucket and the mode are
 * packed into one kind number that picks its style, so styles and kinds must be numbered alike.
 * Sums stay in cents until they are turned into text or chart values.
 */
#include "views/Overview.h"

#include "base/NumberText.h"
#include "base/Money.h"
#include "views/Overdue.h"

#include <charconv>

namespace views::overview {

namespace {

// A row's kind: its overdue bucket (0 when not overdue) and the list's mode.
quint8 rowKind(int bucket, bool thisMonthMode) { return quint8(2 * bucket + (thisMonthMode ? 1 : 0)); }

// The style for one pair of mode and bucket. The overdue colour is applied last, so it replaces
// the column colours but leaves their bold setting.
QVector<CellStyle> kindStyle(bool thisMonthMode, int bucket)
{
    QVector<CellStyle> s(LoanId + 1);
    s[Platform] = {Colour::RoyalBlue, true};
    s[Amount] = {Colour::DarkRed, true};
    s[Interest] = {Colour::Green, true};
    if (thisMonthMode)
        s[Principal] = {Colour::DarkRed, true};
    if (bucket != overdue::NotOverdue) {
        for (int c = Number; c <= Method; ++c)
            s[c].colour = Colour::Red;
        // The bucket marks the days, in a column the list already has.
        s[DaysLeft].overdueMark = quint8(bucket);
    }
    return s;
}

QString plainNumber(qint64 cents) { return NumberText::plain(double(cents) / 100.0); }

} // namespace

QVector<Column> columns()
{
    // The widths before trimming add up to 271 parts; the two id columns get none.
    constexpr double u = 1.0 / 271.0;
    return {
        {QStringLiteral("编号"), 0},
        {QStringLiteral("序号"), 16 * u * 0.96},
        {QStringLiteral("平台名称"), 30 * u * 0.96},
        {QStringLiteral("到期时间"), 36 * u * 0.95},
        {QStringLiteral("剩余天数"), 30 * u * 0.95},
        {QStringLiteral("待收金额"), 36 * u * 0.96},
        {QStringLiteral("本  金"), 30 * u * 0.95},
        {QStringLiteral("利  息"), 30 * u * 0.95},
        {QStringLiteral("期  号"), 24 * u * 0.95},
        {QStringLiteral("还款方式"), 39 * u * 0.95},
        {QStringLiteral("jgid"), 0},
    };
}

bool inThisMonthList(const QDate& due, const QDate& today)
{
    if (!due.isValid())
        return false;
    // The month test also takes days still to come in this month, and the second test takes
    // everything before today: on 1 July an instalment due 30 June is listed, one due 1 August is
    // not.
    return (due.year() == today.year() && due.month() == today.month()) || today.daysTo(due) < 0;
}

QString searchText(const QString& typed)
{
    return NumberText::plain(NumberText::leadingNumber(typed.trimmed()));
}

Result compute(const Input& input)
{
    Result result;
    ViewTable& table = result.table;
    table.columns = columns();
    // The nesting must give the index that rowKind works out, 2 * bucket + mode: Days16To30 in
    // this-month mode is style 5.
    for (int bucket = overdue::NotOverdue; bucket <= overdue::Over90; ++bucket) {
        for (bool mode : {false, true})
            table.kindStyles.append(kindStyle(mode, bucket));
    }
    const TextGrid& source = input.rows;
    // The list copies most cells as read and adds two short numbers to each row.
    table.rows.reserve(source.size(), source.size() * (LoanId + 1), qsizetype(source.size()) * 90);
    table.rowKinds.reserve(source.size());
    const QDate& today = input.today;
    const qint64 todayDay = today.toJulianDay();
    // Room for any 64-bit number with its sign. to_chars writes no terminator, so the length is
    // taken from the end pointer it returns.
    char number[24];
    for (qsizetype r = 0; r < source.size(); ++r) {
        const QStringView dueText = source.view(r, SDue);
        const QDate due = NumberText::parseDate(dueText);
        // This also drops rows without a valid due date; the other mode keeps them, with an empty
        // days cell.
        if (input.thisMonthMode && !inThisMonthList(due, today))
            continue;
        // A missing date counts as 0 days, which bucketOf takes as not overdue, so the row gets no
        // mark.
        const qint64 daysLeft = due.isValid() ? due.toJulianDay() - todayDay : 0;
        // The sign turns round: three days late is daysLeft -3 and 3 days overdue, so Days1To15.
        const int bucket = overdue::bucketOf(-daysLeft);
        TextGrid& cells = table.rows;
        // Cells are added strictly in the order of ListColumn; one left out would shift the rest
        // of the row.
        cells.addCell(source.view(r, SGjid));
        // Numbers the rows listed, not the rows read, so filtered rows leave no gaps.
        cells.addCell(QLatin1String(number, std::to_chars(number, number + sizeof number, table.rowCount() + 1).ptr));
        cells.addCell(source.view(r, SPlatform));
        cells.addCell(dueText);
        if (due.isValid())
            cells.addCell(QLatin1String(number, std::to_chars(number, number + sizeof number, daysLeft).ptr));
        else
            cells.addCell(QStringView());
        for (int c : {SAmount, SPrincipal, SInterest, SPeriod, SMethod, SJgid})
            cells.addCell(source.view(r, c));
        table.endRow(rowKind(bucket, input.thisMonthMode));
    }

    // The statistics cover every instalment row of the ledger, whatever the list shows.
    qint64 principalDue = 0, interestDue = 0, interestReceived = 0, rewards = 0;
    qint64 thisMonthCount = 0, thisMonthAmount = 0, receivedAmount = 0, receivedInterest = 0;
    // Indexed by months from today's: 0 is this month, 4 the last one charted.
    qint64 buckets[5] = {};
    for (const MonthGroup& g : input.groups) {
        // Sold, or closed by an early repayment: those rows will never come.
        const bool transferred = g.state == u"转" || g.state == u"提";
        // These sums come before the check of the year, so rows without a due date still count in
        // the assets and the interest earned.
        if (g.state == u"否") {
            principalDue += g.principalCents;
            interestDue += g.interestCents;
        } else if (g.state == u"是") {
            interestReceived += g.interestCents;
        } else if (g.state == u"奖") {
            rewards += g.interestCents;
        }
        if (g.year == 0 || transferred)
            continue;
        // Counts months across the turn of the year: from November to the next February is 12 + (2
        // - 11) = 3. Past months come out negative and stay off the chart.
        const int offset = (g.year - today.year()) * 12 + (g.month - today.month());
        if (offset == 0) {
            thisMonthAmount += g.amountCents;
            thisMonthCount += g.count;
            // The received part is a subset of the month's total just added, not an amount beside
            // it.
            if (g.state == u"是" || g.state == u"奖") {
                receivedAmount += g.amountCents;
                receivedInterest += g.interestCents;
            }
        }
        // The chart follows the mode, interest in this-month mode and the whole amount otherwise,
        // and its label below must switch with it. Received rows count as well as open ones.
        if (offset >= 0 && offset <= 4)
            buckets[offset] += input.thisMonthMode ? g.interestCents : g.amountCents;
    }
    const qint64 balance = input.balanceCents;
    result.labels = {
        {QStringLiteral("labCONUT"), QStringLiteral("本月共有 %1 笔回款，总待收 %2 元。")
                                         .arg(QString::number(thisMonthCount), plainNumber(thisMonthAmount))},
        {QStringLiteral("Label6"),
         QStringLiteral("已收回 %1 元，其中利息 %2 元。").arg(plainNumber(receivedAmount), plainNumber(receivedInterest))},
        {QStringLiteral("labDQJL"), QStringLiteral("预期资产 %1 元，待收利息 %2 元。")
                                        .arg(Money::amount(principalDue + interestDue + balance),
                                             Money::amount(interestDue))},
        {QStringLiteral("Label7"), QStringLiteral("资产总额 %1 元，可用余额 %2 元。")
                                       .arg(Money::amount(principalDue + balance), plainNumber(balance))},
        {QStringLiteral("Label8"), QStringLiteral("已赚利息 %1 元，其中奖励 %2 元。")
                                       .arg(plainNumber(interestReceived + rewards), plainNumber(rewards))},
    };

    // addMonths moves a day the target month lacks to that month's last day, so 31 October plus 4
    // is still February and no month is skipped.
    const QDate last = today.addMonths(4);
    result.chart.label = QStringLiteral("%1年%2月-%3年%4月%5")
                             .arg(today.year())
                             .arg(today.month())
                             .arg(last.year())
                             .arg(last.month())
                             .arg(input.thisMonthMode ? QStringLiteral("收益一览") : QStringLiteral("待收一览"));
    for (int j = 0; j < 5; ++j) {
        // Rounded down only after the month is fully summed; caption and bar use the same number,
        // so they agree.
        const qint64 value = Money::floorUnits(buckets[j]);
        const QString month = QStringLiteral("%1月").arg(today.addMonths(j).month());
        result.chart.series.append({QStringLiteral("%1 %2元").arg(month).arg(value), double(value), month});
    }
    return result;
}

} // namespace views::overview
