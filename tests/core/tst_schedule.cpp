/*
 * Holds the repayment schedule calculation to rows worked out in advance, compared as printed
 * text. Each case supplies the loan terms with the expected end date, row count, chosen rows and
 * interest total; the terms go through ComputeSchedule once, and the result is compared with those
 * figures and then walked row by row for rules that hold whatever the case. Smaller tests cover
 * the method names and numbers, the cut to cents, the principal sums of equal instalments and
 * terms that yield no rows. Money is added up in whole cents taken from the printed text, so
 * binary fractions cannot blur a comparison.
 */
#include "lending/RepayMethod.h"
#include "lending/Schedule.h"

#include <QTest>

#include <optional>

namespace {

// repayMethodFromNumber(-1) gives nullopt, so an int column can also carry the case of no method.
// It lies one below the first method, which lets a loop start here and run through the real ones.
constexpr int NoMethod = -1;
constexpr TermUnit M = TermUnit::Months;
constexpr TermUnit Dy = TermUnit::Days;

// A row as the worked examples print it: 期号 到期日期 计息天数 待收 本金 利息.
QString rowText(const ScheduleRow& row)
{
    // Without a method the three money texts are empty and the join leaves three trailing spaces.
    // Trimming them lets such a row be written as "1/4 2016-01-20 10".
    return QStringList {row.period, row.due, QString::number(row.days), row.amount, row.principal, row.interest}
        .join(u' ')
        .trimmed();
}

// Reads money text as whole cents by dropping the point: "101.91" gives 10191 and "-32.87" gives
// -3287. It relies on exactly two decimals, since "12.5" would give 125. Empty text gives 0, so
// rows without a method add nothing to a sum.
qint64 cents(const QString& amountText)
{
    // remove() edits in place, so it works on a copy of the const argument.
    return QString(amountText).remove(u'.').toLongLong();
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data fills the table for the slot named
// without that ending, which then runs once per table row. A failed check returns from the slot,
// so later lines may rely on earlier checks.
class TestSchedule : public QObject {
    Q_OBJECT
private slots:
    void repayMethods()
    {
        QCOMPARE(repayMethodNames(),
                 QStringList({u"按月每月付息"_qs, u"按日每月付息"_qs, u"按月等额本息"_qs, u"到期还本付息"_qs}));
        // The round trip from number to method to name and back fails if the numbers have a gap or
        // two methods share a name.
        for (int n = 0; n < RepayMethodCount; ++n) {
            const std::optional<RepayMethod> method = repayMethodFromNumber(n);
            QVERIFY(method);
            // The enum value must equal the number, because the schedule cases carry methods as
            // plain ints and compare them with int(RepayMethod::EqualInstalments).
            QCOMPARE(int(*method), n);
            QCOMPARE(repayMethodFromName(repayMethodName(*method)), method);
        }
        QCOMPARE(repayMethodFromNumber(-1), std::nullopt);
        // The four methods are numbered 0 to 3, so 4 is the first number past the end.
        QCOMPARE(repayMethodFromNumber(4), std::nullopt);
        // This text begins two of the names, so a lookup by prefix would find one of them. The
        // whole name has to match.
        QCOMPARE(repayMethodFromName(u"按月"_qs), std::nullopt);
        QCOMPARE(termText(3, M), u"3月"_qs);
        QCOMPARE(termText(90, Dy), u"90天"_qs);
    }

    void cutToCents_data()
    {
        // The cases pull two ways: a real fraction of a cent must be dropped, while a value that
        // misses a whole cent only through binary error must keep that cent. Negative values are
        // cut toward zero, so -32.876 gives -32.87, where rounding down would give -32.88.
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("expected");
        QTest::addRow("exact stays") << 100.0 << 100.0;
        QTest::addRow("never rounds up") << 32.8767 << 32.87;
        QTest::addRow("daily interest") << 32.876712 << 32.87;
        QTest::addRow("month of days") << 101.9178 << 101.91;
        QTest::addRow("negative toward zero") << -32.876 << -32.87;
        QTest::addRow("below a cent") << 0.009 << 0.0;
        // Plain truncation would turn 112.99999999999999 into 112.99 and lose a cent. The
        // tolerance that prevents this must stay far smaller than a cent, or 32.8767 would become
        // 32.88.
        QTest::addRow("binary just below") << 1.13 * 100 << 113.0; // 112.99999999999999 in binary
        QTest::addRow("binary just below, negative") << -4.35 * 100 << -435.0;
        QTest::addRow("one decimal") << 12.5 << 12.5;
    }
    void cutToCents()
    {
        QFETCH(double, value);
        QFETCH(double, expected);
        // QCOMPARE allows doubles a tiny relative difference, far below a cent at these sizes. The
        // result may therefore differ from the literal in its last bits, but a lost cent still
        // fails.
        QCOMPARE(CutToCents(value), expected);
    }

    void schedule_data()
    {
        // Values are streamed in the order of these columns and fetched by the same names and
        // types, so a new column needs a value in every case and a matching QFETCH. The digit that
        // opens a case name is its method number.
        QTest::addColumn<int>("method");
        QTest::addColumn<double>("amount");
        QTest::addColumn<QDate>("loanDate");
        QTest::addColumn<int>("term");
        QTest::addColumn<TermUnit>("unit");
        QTest::addColumn<double>("rate");
        QTest::addColumn<double>("fee");
        QTest::addColumn<int>("day");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("count");
        // Every row for short schedules; first and last rows for long ones (count and total cover the rest).
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("total");

        const QDate jan15(2016, 1, 15);

        // Worked examples.
        QTest::addRow("0: monthly interest") << 0 << 10000.0 << jan15 << 3 << M << 12.0 << 0.0 << 15
            << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 100.00 0.00 100.00"_qs, u"2/3 2016-03-15 29 100.00 0.00 100.00"_qs,
                            u"3/3 2016-04-15 31 10100.00 10000.00 100.00"_qs}
            << u"300.00"_qs;
        // The fee is a percentage of the interest, not of the amount: a month bears 10000 * 12% /
        // 12 = 100.00, and a fee of 10 leaves 90.00. The principal in the last row is untouched.
        QTest::addRow("0: fee 10") << 0 << 10000.0 << jan15 << 3 << M << 12.0 << 10.0 << 15 << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 90.00 0.00 90.00"_qs, u"2/3 2016-03-15 29 90.00 0.00 90.00"_qs,
                            u"3/3 2016-04-15 31 10090.00 10000.00 90.00"_qs}
            << u"270.00"_qs;
        // Daily interest uses a 365-day year even in leap year 2016, and each row is cut on its
        // own: 10000 * 12% * 10 / 365 = 32.8767 gives 32.87. The total adds the cut rows to
        // 299.16, whereas the 91 days taken at once would give 299.17.
        QTest::addRow("1: daily interest, day 20") << 1 << 10000.0 << QDate(2016, 1, 10) << 3 << M << 12.0 << 0.0 << 20
            << QDate(2016, 4, 10) << 4
            << QStringList {u"1/4 2016-01-20 10 32.87 0.00 32.87"_qs, u"2/4 2016-02-20 31 101.91 0.00 101.91"_qs,
                            u"3/4 2016-03-20 29 95.34 0.00 95.34"_qs,
                            u"4/4 2016-04-10 21 10069.04 10000.00 69.04"_qs}
            << u"299.16"_qs;
        // A term in days sets the end by counting days: 90 days from 10 January 2016 is 9 April,
        // one day before the three-month end. Only the last row changes, from 21 days to 20.
        QTest::addRow("1: 90 days") << 1 << 10000.0 << QDate(2016, 1, 10) << 90 << Dy << 12.0 << 0.0 << 20
            << QDate(2016, 4, 9) << 4
            << QStringList {u"1/4 2016-01-20 10 32.87 0.00 32.87"_qs, u"2/4 2016-02-20 31 101.91 0.00 101.91"_qs,
                            u"3/4 2016-03-20 29 95.34 0.00 95.34"_qs,
                            u"4/4 2016-04-09 20 10065.75 10000.00 65.75"_qs}
            << u"295.87"_qs;
        // The first due date may fall in the loan's own month. February 2016 has no day 30, so its
        // last day, the 29th, serves and bears 19 days of interest; March then returns to the
        // 30th.
        QTest::addRow("1: loan month lacks day 30") << 1 << 10000.0 << QDate(2016, 2, 10) << 2 << M << 12.0 << 0.0
            << 30 << QDate(2016, 4, 10) << 3
            << QStringList {u"1/3 2016-02-29 19 62.46 0.00 62.46"_qs, u"2/3 2016-03-30 30 98.63 0.00 98.63"_qs,
                            u"3/3 2016-04-10 11 10036.16 10000.00 36.16"_qs}
            << u"197.25"_qs;
        // The instalment is 888.4879, printed as 888.49. Here money is rounded, not cut: the
        // second month's interest is 92.115, which appears as 92.12. The days column has no effect
        // on these amounts.
        QTest::addRow("2: equal instalments, 12 months") << 2 << 10000.0 << jan15 << 12 << M << 12.0 << 0.0 << 15
            << QDate(2017, 1, 15) << 12
            << QStringList {u"1/12 2016-02-15 31 888.49 788.49 100.00"_qs,
                            u"2/12 2016-03-15 29 888.49 796.37 92.12"_qs,
                            u"3/12 2016-04-15 31 888.49 804.34 84.15"_qs,
                            u"4/12 2016-05-15 30 888.49 812.38 76.11"_qs,
                            u"5/12 2016-06-15 31 888.49 820.50 67.99"_qs,
                            u"6/12 2016-07-15 30 888.49 828.71 59.78"_qs,
                            u"7/12 2016-08-15 31 888.49 837.00 51.49"_qs,
                            u"8/12 2016-09-15 31 888.49 845.37 43.12"_qs,
                            u"9/12 2016-10-15 30 888.49 853.82 34.67"_qs,
                            u"10/12 2016-11-15 31 888.49 862.36 26.13"_qs,
                            u"11/12 2016-12-15 30 888.49 870.98 17.51"_qs,
                            u"12/12 2017-01-15 31 888.49 879.69 8.80"_qs}
            << u"661.87"_qs;
        // Without the fee the last row would be 3400.22 - 3366.56 = 33.66 of interest, though the
        // unrounded balance at 1% gives 33.67. The fee then applies to the rounded figure: 33.66 *
        // 0.9 = 30.294, printed as 30.29. Computing the interest straight from the balance would
        // give 30.30 and break this case.
        QTest::addRow("2: fee 10") << 2 << 10000.0 << jan15 << 3 << M << 12.0 << 10.0 << 15 << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 3390.22 3300.22 90.00"_qs,
                            u"2/3 2016-03-15 29 3393.52 3333.22 60.30"_qs,
                            u"3/3 2016-04-15 31 3396.85 3366.56 30.29"_qs}
            << u"180.59"_qs;
        // A term in months bears interest by whole months, 3 * 100.00 = 300.00. The 91 days are
        // shown but not used; counting them would give about 299.18.
        QTest::addRow("3: at maturity, months") << 3 << 10000.0 << jan15 << 3 << M << 12.0 << 0.0 << 15
            << QDate(2016, 4, 15) << 1 << QStringList {u"1/1 2016-04-15 91 10300.00 10000.00 300.00"_qs}
            << u"300.00"_qs;
        // The same method with a term in days counts days over 365: 10000 * 12% * 90 / 365 =
        // 295.89.
        QTest::addRow("3: at maturity, days") << 3 << 10000.0 << jan15 << 90 << Dy << 12.0 << 0.0 << 15
            << QDate(2016, 4, 14) << 1 << QStringList {u"1/1 2016-04-14 90 10295.89 10000.00 295.89"_qs}
            << u"295.89"_qs;

        // Documented edge cases.
        QTest::addRow("0: no day 31 before the end") << 0 << 10000.0 << QDate(2016, 1, 31) << 1 << M << 12.0 << 0.0
            << 31 << QDate(2016, 2, 29) << 1 << QStringList {u"1/1 2016-02-29 29 10100.00 10000.00 100.00"_qs}
            << u"100.00"_qs;
        QTest::addRow("0: day 30 falls on February's last day") << 0 << 10000.0 << QDate(2016, 1, 30) << 3 << M << 12.0
            << 0.0 << 30 << QDate(2016, 4, 30) << 3
            << QStringList {u"1/3 2016-02-29 30 100.00 0.00 100.00"_qs, u"2/3 2016-03-30 30 100.00 0.00 100.00"_qs,
                            u"3/3 2016-04-30 31 10100.00 10000.00 100.00"_qs}
            << u"300.00"_qs;
        // Day 5 has already passed in the loan's month, so the first due date moves to April. The
        // 16 and 4 days give 21.917 and 5.479, cut to 21.91 and 5.47.
        QTest::addRow("1: 20 days, day 5") << 1 << 5000.0 << QDate(2016, 3, 20) << 20 << Dy << 10.0 << 0.0 << 5
            << QDate(2016, 4, 9) << 2
            << QStringList {u"1/2 2016-04-05 16 21.91 0.00 21.91"_qs, u"2/2 2016-04-09 4 5005.47 5000.00 5.47"_qs}
            << u"27.38"_qs;
        // The fixed day and the end fall on the same date, which must give one row carrying both
        // interest and principal, not two rows or one with zero days.
        QTest::addRow("0: first match is the end") << 0 << 10000.0 << jan15 << 1 << M << 12.0 << 0.0 << 15
            << QDate(2016, 2, 15) << 1 << QStringList {u"1/1 2016-02-15 31 10100.00 10000.00 100.00"_qs}
            << u"100.00"_qs;

        // Where the date rules meet.
        QTest::addRow("1: day 31 counted from the first match") << 1 << 10000.0 << QDate(2016, 1, 20) << 4 << M
            << 12.0 << 0.0 << 31 << QDate(2016, 5, 20) << 5
            << QStringList {u"1/5 2016-01-31 11 36.16 0.00 36.16"_qs, u"2/5 2016-02-29 29 95.34 0.00 95.34"_qs,
                            u"3/5 2016-03-31 31 101.91 0.00 101.91"_qs, u"4/5 2016-04-30 30 98.63 0.00 98.63"_qs,
                            u"5/5 2016-05-20 20 10065.75 10000.00 65.75"_qs}
            << u"397.79"_qs;
        // The loan date itself matches day 31 but is not a due date, since a row must lie after
        // it. The first row is therefore 29 February, and the end on 31 May closes the fourth row
        // without adding a fifth.
        QTest::addRow("1: loan on the month's last day gets no extra row") << 1 << 10000.0 << QDate(2016, 1, 31) << 4
            << M << 12.0 << 0.0 << 31 << QDate(2016, 5, 31) << 4
            << QStringList {u"1/4 2016-02-29 29 95.34 0.00 95.34"_qs, u"2/4 2016-03-31 31 101.91 0.00 101.91"_qs,
                            u"3/4 2016-04-30 30 98.63 0.00 98.63"_qs,
                            u"4/4 2016-05-31 31 10101.91 10000.00 101.91"_qs}
            << u"397.79"_qs;
        // Monthly interest ignores the day count: rows of 18, 29 and 12 days each bear 100.00. The
        // total follows the number of rows, so three rows make 300.00 although the term is two
        // months.
        QTest::addRow("0: non-leap February lacks day 29") << 0 << 10000.0 << QDate(2015, 2, 10) << 2 << M << 12.0
            << 0.0 << 29 << QDate(2015, 4, 10) << 3
            << QStringList {u"1/3 2015-02-28 18 100.00 0.00 100.00"_qs, u"2/3 2015-03-29 29 100.00 0.00 100.00"_qs,
                            u"3/3 2015-04-10 12 10100.00 10000.00 100.00"_qs}
            << u"300.00"_qs;
        // One month after 31 January 2015 is clamped to 28 February, and interest runs over the
        // actual 28 days: 92.054, cut to 92.05.
        QTest::addRow("1: non-leap end clamps to 28") << 1 << 10000.0 << QDate(2015, 1, 31) << 1 << M << 12.0 << 0.0
            << 31 << QDate(2015, 2, 28) << 1 << QStringList {u"1/1 2015-02-28 28 10092.05 10000.00 92.05"_qs}
            << u"92.05"_qs;
        QTest::addRow("0: loan on 29 February, a year") << 0 << 10000.0 << QDate(2016, 2, 29) << 12 << M << 12.0
            << 0.0 << 29 << QDate(2017, 2, 28) << 12
            << QStringList {u"1/12 2016-03-29 29 100.00 0.00 100.00"_qs,
                            u"11/12 2017-01-29 31 100.00 0.00 100.00"_qs,
                            u"12/12 2017-02-28 30 10100.00 10000.00 100.00"_qs}
            << u"1200.00"_qs;
        QTest::addRow("1: no fixed day within the term") << 1 << 10000.0 << QDate(2015, 2, 10) << 10 << Dy << 12.0
            << 0.0 << 30 << QDate(2015, 2, 20) << 1 << QStringList {u"1/1 2015-02-20 10 10032.87 10000.00 32.87"_qs}
            << u"32.87"_qs;
        // Every month has a due date: a day it lacks falls on its last day, and the next month
        // goes back to the fixed day.
        QTest::addRow("0: loan on the 31st, February's last day") << 0 << 10000.0 << QDate(2026, 1, 31) << 3 << M
            << 12.0 << 0.0 << 31 << QDate(2026, 4, 30) << 3
            << QStringList {u"1/3 2026-02-28 28 100.00 0.00 100.00"_qs, u"2/3 2026-03-31 31 100.00 0.00 100.00"_qs,
                            u"3/3 2026-04-30 30 10100.00 10000.00 100.00"_qs}
            << u"300.00"_qs;
        // The money matches a three-month loan made on any other day, because equal instalments
        // depend on the term and not on periods of 28, 31 and 30 days.
        QTest::addRow("2: loan on the 31st, February's last day") << 2 << 10000.0 << QDate(2026, 1, 31) << 3 << M
            << 12.0 << 0.0 << 31 << QDate(2026, 4, 30) << 3
            << QStringList {u"1/3 2026-02-28 28 3400.22 3300.22 100.00"_qs,
                            u"2/3 2026-03-31 31 3400.22 3333.22 67.00"_qs,
                            u"3/3 2026-04-30 30 3400.22 3366.56 33.66"_qs}
            << u"200.66"_qs;
        // The term crosses a common February and a leap one, so the same fixed day 29 gives 28
        // February 2023 in row 1 and 29 February 2024 in row 13.
        QTest::addRow("0: 24 months from 29 January") << 0 << 10000.0 << QDate(2023, 1, 29) << 24 << M << 12.0 << 0.0
            << 29 << QDate(2025, 1, 29) << 24
            << QStringList {u"1/24 2023-02-28 30 100.00 0.00 100.00"_qs, u"2/24 2023-03-29 29 100.00 0.00 100.00"_qs,
                            u"13/24 2024-02-29 31 100.00 0.00 100.00"_qs,
                            u"14/24 2024-03-29 29 100.00 0.00 100.00"_qs,
                            u"24/24 2025-01-29 31 10100.00 10000.00 100.00"_qs}
            << u"2400.00"_qs;
        QTest::addRow("1: day 31 from 31 October keeps November") << 1 << 10000.0 << QDate(2026, 10, 31) << 3 << M
            << 12.0 << 0.0 << 31 << QDate(2027, 1, 31) << 3
            << QStringList {u"1/3 2026-11-30 30 98.63 0.00 98.63"_qs, u"2/3 2026-12-31 31 101.91 0.00 101.91"_qs,
                            u"3/3 2027-01-31 31 10101.91 10000.00 101.91"_qs}
            << u"302.45"_qs;
        QTest::addRow("1: February's last day within a term of days") << 1 << 10000.0 << QDate(2015, 2, 10) << 30 << Dy
            << 12.0 << 0.0 << 30 << QDate(2015, 3, 12) << 2
            << QStringList {u"1/2 2015-02-28 18 59.17 0.00 59.17"_qs, u"2/2 2015-03-12 12 10039.45 10000.00 39.45"_qs}
            << u"98.62"_qs;
        // Day 5 comes before the loan's day 20, so the first due date lies in the next month, and
        // stepping on from December must also advance the year.
        QTest::addRow("0: across the year end") << 0 << 10000.0 << QDate(2016, 12, 20) << 2 << M << 12.0 << 0.0 << 5
            << QDate(2017, 2, 20) << 3
            << QStringList {u"1/3 2017-01-05 16 100.00 0.00 100.00"_qs, u"2/3 2017-02-05 31 100.00 0.00 100.00"_qs,
                            u"3/3 2017-02-20 15 10100.00 10000.00 100.00"_qs}
            << u"300.00"_qs;
        // With day 0 no calendar day matches, and the end date still gives the one row that
        // returns the principal.
        QTest::addRow("1: fixed day 0 matches nothing") << 1 << 10000.0 << jan15 << 10 << Dy << 12.0 << 0.0 << 0
            << QDate(2016, 1, 25) << 1 << QStringList {u"1/1 2016-01-25 10 10032.87 10000.00 32.87"_qs}
            << u"32.87"_qs;

        // Term limits.
        QTest::addRow("2: one month") << 2 << 10000.0 << jan15 << 1 << M << 12.0 << 0.0 << 15 << QDate(2016, 2, 15)
            << 1 << QStringList {u"1/1 2016-02-15 31 10100.00 10000.00 100.00"_qs} << u"100.00"_qs;
        QTest::addRow("2: 60 months") << 2 << 10000.0 << jan15 << 60 << M << 12.0 << 0.0 << 15 << QDate(2021, 1, 15)
            << 60
            << QStringList {u"1/60 2016-02-15 31 222.44 122.44 100.00"_qs,
                            u"60/60 2021-01-15 31 222.44 220.24 2.20"_qs}
            << u"3346.39"_qs;
        // 1825 days are five times 365, and the two leap days in the span bring the end to 13
        // January instead of the 15th. Taken at once the interest would be exactly 6000.00, as the
        // maturity case shows; cutting 60 rows one by one loses 29 cents.
        QTest::addRow("1: 1825 days") << 1 << 10000.0 << jan15 << 1825 << Dy << 12.0 << 0.0 << 15
            << QDate(2021, 1, 13) << 60
            << QStringList {u"1/60 2016-02-15 31 101.91 0.00 101.91"_qs,
                            u"60/60 2021-01-13 29 10095.34 10000.00 95.34"_qs}
            << u"5999.71"_qs;
        QTest::addRow("3: 1825 days") << 3 << 10000.0 << jan15 << 1825 << Dy << 12.0 << 0.0 << 15
            << QDate(2021, 1, 13) << 1 << QStringList {u"1/1 2021-01-13 1825 16000.00 10000.00 6000.00"_qs}
            << u"6000.00"_qs;

        // Method 2 uses the term as n even when a fixed day other than the loan date's gives more rows.
        QTest::addRow("2: n is the term, not the row count") << 2 << 10000.0 << QDate(2016, 1, 10) << 3 << M << 12.0
            << 0.0 << 20 << QDate(2016, 4, 10) << 4
            << QStringList {u"1/4 2016-01-20 10 3400.22 3300.22 100.00"_qs,
                            u"2/4 2016-02-20 31 3400.22 3333.22 67.00"_qs,
                            u"3/4 2016-03-20 29 3400.22 3366.56 33.66"_qs,
                            u"4/4 2016-04-10 21 3400.22 3400.22 0.00"_qs}
            << u"200.66"_qs;

        // Negative amounts mirror positive ones: cut and rounding both go away from or toward zero alike.
        QTest::addRow("0: negative amount") << 0 << -5000.0 << jan15 << 2 << M << 12.0 << 0.0 << 15
            << QDate(2016, 3, 15) << 2
            << QStringList {u"1/2 2016-02-15 31 -50.00 0.00 -50.00"_qs,
                            u"2/2 2016-03-15 29 -5050.00 -5000.00 -50.00"_qs}
            << u"-100.00"_qs;
        // The exact figure is -32.8767. Rounding down instead of cutting toward zero would give
        // -32.88.
        QTest::addRow("1: negative amount cut toward zero") << 1 << -10000.0 << QDate(2016, 1, 10) << 10 << Dy << 12.0
            << 0.0 << 20 << QDate(2016, 1, 20) << 1 << QStringList {u"1/1 2016-01-20 10 -10032.87 -10000.00 -32.87"_qs}
            << u"-32.87"_qs;
        QTest::addRow("2: negative amount, fee 10") << 2 << -10000.0 << jan15 << 3 << M << 12.0 << 10.0 << 15
            << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 -3390.22 -3300.22 -90.00"_qs,
                            u"2/3 2016-03-15 29 -3393.52 -3333.22 -60.30"_qs,
                            u"3/3 2016-04-15 31 -3396.85 -3366.56 -30.29"_qs}
            << u"-180.59"_qs;

        // A fee of 100 takes all the interest.
        QTest::addRow("1: fee 100") << 1 << 10000.0 << QDate(2016, 1, 10) << 2 << M << 12.0 << 100.0 << 20
            << QDate(2016, 3, 10) << 3
            << QStringList {u"1/3 2016-01-20 10 0.00 0.00 0.00"_qs, u"2/3 2016-02-20 31 0.00 0.00 0.00"_qs,
                            u"3/3 2016-03-10 19 10000.00 10000.00 0.00"_qs}
            << u"0.00"_qs;
        // The fee leaves the principal split alone. The instalment shrinks to its principal part,
        // so the amounts differ from row to row.
        QTest::addRow("2: fee 100") << 2 << 10000.0 << jan15 << 3 << M << 12.0 << 100.0 << 15 << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 3300.22 3300.22 0.00"_qs,
                            u"2/3 2016-03-15 29 3333.22 3333.22 0.00"_qs,
                            u"3/3 2016-04-15 31 3366.56 3366.56 0.00"_qs}
            << u"0.00"_qs;
        QTest::addRow("3: fee 100") << 3 << 10000.0 << jan15 << 3 << M << 12.0 << 100.0 << 15 << QDate(2016, 4, 15)
            << 1 << QStringList {u"1/1 2016-04-15 91 10000.00 10000.00 0.00"_qs} << u"0.00"_qs;

        // Rate 0 with equal instalments: equal principal, the last row takes the leftover cents.
        QTest::addRow("2: rate 0") << 2 << 10000.0 << jan15 << 3 << M << 0.0 << 0.0 << 15 << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 3333.33 3333.33 0.00"_qs,
                            u"2/3 2016-03-15 29 3333.33 3333.33 0.00"_qs,
                            u"3/3 2016-04-15 31 3333.34 3333.34 0.00"_qs}
            << u"0.00"_qs;
        // At rate 0 the usual instalment formula would divide by zero, so the principal is shared
        // out evenly. 100 / 7 = 14.2857 rounds up to 14.29; six such shares make 85.74, and the
        // last row takes the remaining 14.26 so that the sum is exact.
        QTest::addRow("2: rate 0, shares round up") << 2 << 100.0 << jan15 << 7 << M << 0.0 << 0.0 << 15
            << QDate(2016, 8, 15) << 7
            << QStringList {u"1/7 2016-02-15 31 14.29 14.29 0.00"_qs, u"7/7 2016-08-15 31 14.26 14.26 0.00"_qs}
            << u"0.00"_qs;
        // The comparison is on text, so zero interest on a negative amount must print as 0.00 and
        // not as -0.00.
        QTest::addRow("2: rate 0, negative") << 2 << -10000.0 << jan15 << 3 << M << 0.0 << 0.0 << 15
            << QDate(2016, 4, 15) << 3
            << QStringList {u"1/3 2016-02-15 31 -3333.33 -3333.33 0.00"_qs,
                            u"3/3 2016-04-15 31 -3333.34 -3333.34 0.00"_qs}
            << u"0.00"_qs;

        // An exact half cent (5.005 as written) rounds away from zero.
        QTest::addRow("3: half cent") << 3 << 1001.0 << jan15 << 6 << M << 1.0 << 0.0 << 15 << QDate(2016, 7, 15) << 1
            << QStringList {u"1/1 2016-07-15 182 1006.01 1001.00 5.01"_qs} << u"5.01"_qs;
        // Rounding a half upward would give -5.00 here, and so would cutting. Only rounding away
        // from zero mirrors the positive case.
        QTest::addRow("3: half cent, negative") << 3 << -1001.0 << jan15 << 6 << M << 1.0 << 0.0 << 15
            << QDate(2016, 7, 15) << 1 << QStringList {u"1/1 2016-07-15 182 -1006.01 -1001.00 -5.01"_qs}
            << u"-5.01"_qs;

        // No method: dates and days only.
        QTest::addRow("no method") << NoMethod << 10000.0 << QDate(2016, 1, 10) << 3 << M << 12.0 << 0.0 << 20
            << QDate(2016, 4, 10) << 4
            << QStringList {u"1/4 2016-01-20 10"_qs, u"2/4 2016-02-20 31"_qs, u"3/4 2016-03-20 29"_qs,
                            u"4/4 2016-04-10 21"_qs}
            << u"0.00"_qs;
    }

    void schedule()
    {
        QFETCH(int, method);
        QFETCH(double, amount);
        QFETCH(QDate, loanDate);
        QFETCH(int, term);
        QFETCH(TermUnit, unit);
        QFETCH(double, rate);
        QFETCH(double, fee);
        QFETCH(int, day);
        QFETCH(QDate, end);
        QFETCH(int, count);
        QFETCH(QStringList, rows);
        QFETCH(QString, total);

        LoanTerms terms;
        // Quotes and non-ASCII characters check that the platform reaches each row unchanged.
        terms.platform = u"平台\"A\""_qs;
        terms.amount = amount;
        terms.loanDate = loanDate;
        terms.term = term;
        terms.unit = unit;
        // NoMethod becomes nullopt here, which asks for dates and day counts without money.
        terms.method = repayMethodFromNumber(method);
        terms.rate = rate;
        terms.fee = fee;
        terms.fixedDay = day;

        const Schedule s = ComputeSchedule(terms);
        QCOMPARE(s.endDate, end);
        QCOMPARE(s.rows.size(), count);
        QCOMPARE(s.interestTotal, total);
        for (const QString& expected : rows) {
            // The number before the slash selects the row, so a case may list rows with gaps:
            // "13/24 ..." is compared with s.rows[12]. The range check keeps a mistyped entry from
            // indexing outside the list.
            const int number = expected.section(u'/', 0, 0).toInt();
            QVERIFY2(number >= 1 && number <= s.rows.size(), qPrintable(expected));
            QCOMPARE(rowText(s.rows[number - 1]), expected);
        }

        // What must hold on every row, listed above or not.
        const QString methodName = terms.method ? repayMethodName(*terms.method) : QString();
        // Starting from the loan date makes the first period obey the same rule as the others:
        // each row's days run from the previous due date, and the dates strictly increase.
        QDate previous = loanDate;
        qint64 interestCents = 0;
        for (qsizetype k = 0; k < s.rows.size(); ++k) {
            const ScheduleRow& row = s.rows[k];
            const QDate due = QDate::fromString(row.due, u"yyyy-MM-dd"_qs);
            QCOMPARE(row.number, k + 1);
            QCOMPARE(row.period, QStringLiteral("%1/%2").arg(k + 1).arg(count));
            QVERIFY2(due > previous, qPrintable(row.due));
            QCOMPARE(row.days, previous.daysTo(due));
            QCOMPARE(row.method, methodName);
            QCOMPARE(row.platform, terms.method ? terms.platform : QString());
            if (terms.method) {
                // In whole cents the printed parts must add up exactly, which would fail if
                // amount, principal and interest were each rounded independently.
                QCOMPARE(cents(row.amount), cents(row.principal) + cents(row.interest));
                // Principal before the last row only with equal instalments.
                if (k + 1 < s.rows.size() && method != int(RepayMethod::EqualInstalments))
                    QCOMPARE(row.principal, u"0.00"_qs);
            } else {
                // Empty text, not "0.00", marks money that was not calculated.
                QVERIFY(row.amount.isEmpty() && row.principal.isEmpty() && row.interest.isEmpty());
            }
            interestCents += cents(row.interest);
            previous = due;
        }
        // The last due date must be the end date. As each row's days join up with the row before,
        // the periods then cover the whole term without a gap.
        QCOMPARE(previous, end);
        // The total has to be the sum of the printed interest. A total taken from unrounded values
        // could differ by some cents.
        QCOMPARE(interestCents, cents(total));
    }

    void equalInstalmentPrincipals_data()
    {
        QTest::addColumn<QDate>("loanDate");
        QTest::addColumn<double>("amount");
        QTest::addColumn<double>("rate");
        QTest::addColumn<int>("term");
        QTest::addColumn<QString>("principalSum");
        const QDate jan15(2016, 1, 15);
        // Each principal is rounded on its own, and the twelve printed ones add up to one cent
        // more than the loan. The case pins this down, so moving the difference into the last row
        // would fail it.
        QTest::addRow("residue not carried") << jan15 << 10000.0 << 12.0 << 12 << u"10000.01"_qs;
        QTest::addRow("rate 0 adds up exactly") << jan15 << 100.0 << 0.0 << 7 << u"100.00"_qs;
        // 1000.01 / 60 = 16.6668 rounds to 16.67. Fifty-nine such shares make 983.53, and the last
        // row takes 16.48.
        QTest::addRow("rate 0, odd cents") << jan15 << 1000.01 << 0.0 << 60 << u"1000.01"_qs;
        // No month is left out, so no principal is left unscheduled.
        QTest::addRow("31st across February") << QDate(2026, 1, 31) << 10000.0 << 12.0 << 3 << u"10000.00"_qs;
        QTest::addRow("30th, two Februaries") << QDate(2023, 1, 30) << 10000.0 << 12.0 << 24 << u"10000.00"_qs;
    }
    void equalInstalmentPrincipals()
    {
        QFETCH(QDate, loanDate);
        QFETCH(double, amount);
        QFETCH(double, rate);
        QFETCH(int, term);
        QFETCH(QString, principalSum);
        LoanTerms terms;
        terms.amount = amount;
        terms.loanDate = loanDate;
        terms.term = term;
        // The unit is left at its default in LoanTerms, and the expected sums need that default to
        // be months.
        terms.method = RepayMethod::EqualInstalments;
        terms.rate = rate;
        // The loan date's own day gives as many rows as the term has months. Another day could add
        // a row and so change the sum.
        terms.fixedDay = loanDate.day();
        qint64 sum = 0;
        for (const ScheduleRow& row : ComputeSchedule(terms).rows)
            sum += cents(row.principal);
        QCOMPARE(sum, cents(principalSum));
    }

    void unusableTermsGiveNoRows_data()
    {
        QTest::addColumn<QDate>("loanDate");
        QTest::addColumn<int>("term");
        QTest::addRow("term 0") << QDate(2016, 1, 15) << 0;
        QTest::addRow("negative term") << QDate(2016, 1, 15) << -3;
        QTest::addRow("no date") << QDate() << 3;
    }
    void unusableTermsGiveNoRows()
    {
        QFETCH(QDate, loanDate);
        QFETCH(int, term);
        // Starting at NoMethod also covers the calculation of dates alone, which must refuse the
        // same terms.
        for (int method = NoMethod; method < RepayMethodCount; ++method) {
            LoanTerms terms;
            terms.amount = 10000;
            terms.loanDate = loanDate;
            terms.term = term;
            terms.method = repayMethodFromNumber(method);
            terms.rate = 12;
            terms.fixedDay = 15;
            const Schedule s = ComputeSchedule(terms);
            QVERIFY(s.rows.isEmpty());
            // The total stays a printable zero even when there are no rows.
            QCOMPARE(s.interestTotal, u"0.00"_qs);
        }
    }

    void longestTerm()
    {
        // Recomputed on every keystroke in the loan window.
        LoanTerms terms;
        // Daily interest over 1825 days gives one row a month for about five years, and day 31
        // makes the shorter months fall back to their last day. The result is discarded, since
        // only the time is measured here.
        terms.amount = 123456.78;
        terms.loanDate = QDate(2016, 1, 31);
        terms.term = 1825;
        terms.unit = TermUnit::Days;
        terms.method = RepayMethod::MonthlyInterestByDay;
        terms.rate = 12.34;
        terms.fixedDay = 31;
        QBENCHMARK {
            ComputeSchedule(terms);
        }
    }
};

// Runs the tests without a GUI application. The moc file is included afterwards because the
// Q_OBJECT class is defined in this source file itself.
QTEST_GUILESS_MAIN(TestSchedule)
#include "tst_schedule.moc"
