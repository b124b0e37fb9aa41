/*
 * Runs matchRepayments over small tables of statement lines and instalments and checks what each
 * line is given. matches_data() fills the tables with line() and split(), and matches() runs once
 * per row with a window of three days. outcome() flattens the returned structs to short strings,
 * so a row states its result as a list with one entry per line, in line order.
 */
#include "import/RepaymentMatch.h"

#include <QTest>

using namespace statement;

namespace {

const QDate Due(2026, 3, 15);

// The amount is stored with its sign, and principalCents and interestCents keep the defaults of
// Line.
Line line(const QDate& date, qint64 amount, const QString& reference = {})
{
    Line l;
    l.date = date;
    l.amountCents = amount;
    l.loanRef = reference;
    l.kind = Kind::Repayment;
    return l;
}

Line split(const QDate& date, qint64 principal, qint64 interest)
{
    Line l = line(date, principal + interest);
    l.principalCents = principal;
    l.interestCents = interest;
    return l;
}

// What each line got: "M:id" matched, "U:id,id" to pick from, "N" nothing, "R:id" received already.
QStringList outcome(const QList<RepaymentMatch>& matches)
{
    QStringList out;
    for (const RepaymentMatch& m : matches) {
        QStringList ids;
        // Candidates stay in the order returned, so U:2,1 and U:1,2 are different results and the
        // ranking is tested too. A star marks a candidate whose interest differs.
        for (const Candidate& c : m.candidates)
            ids << QString::number(c.instalmentId) + (c.interestDiffers ? u"*"_qs : QString());
        // Each case adds exactly one entry; a new state without a case would add none and shift
        // the entries after it.
        switch (m.state) {
        case MatchState::Matched:
            out << u"M:"_qs + ids.join(u',');
            break;
        case MatchState::Uncertain:
            out << u"U:"_qs + ids.join(u',');
            break;
        case MatchState::Unmatched:
            out << u"N"_qs;
            break;
        case MatchState::Received:
            out << u"R:"_qs + QString::number(m.receivedId);
            break;
        }
    }
    return out;
}

} // namespace

// Statement lines matched to instalments: the window of days, amounts to the cent, references,
// lines that look alike, and instalments confirmed by hand before.
class TestRepaymentMatch : public QObject {
    Q_OBJECT

private slots:
    void matches_data()
    {
        QTest::addColumn<QList<Line>>("lines");
        QTest::addColumn<QList<OpenInstalment>>("open");
        QTest::addColumn<QList<ReceivedInstalment>>("received");
        QTest::addColumn<QStringList>("expected");

        // Fields are instalment id, loan id, due date, principal and interest in cents.
        const QList<OpenInstalment> one{{1, 10, Due, 0, 1250}};
        QTest::addRow("same amount, same day") << QList<Line>{line(Due, 1250)} << one << QList<ReceivedInstalment>{}
                                               << QStringList{u"M:1"_qs};
        // Three days is still inside the window on both sides. Nothing tells the two instalments
        // apart, so neither line is given one by its order.
        QTest::addRow("three days off, either side")
            << QList<Line>{line(Due.addDays(3), 1250), line(Due.addDays(-3), 1250)}
            << QList<OpenInstalment>{{1, 10, Due, 0, 1250}, {2, 11, Due, 0, 1250}} << QList<ReceivedInstalment>{}
            << QStringList{u"U:1,2"_qs, u"U:1,2"_qs};
        QTest::addRow("four days off is too far") << QList<Line>{line(Due.addDays(4), 1250)} << one
                                                  << QList<ReceivedInstalment>{} << QStringList{u"N"_qs};
        QTest::addRow("a cent apart is another amount") << QList<Line>{line(Due, 1251)} << one
                                                         << QList<ReceivedInstalment>{} << QStringList{u"N"_qs};
        QTest::addRow("signed negative counts by its size") << QList<Line>{line(Due, -1250)} << one
                                                              << QList<ReceivedInstalment>{} << QStringList{u"M:1"_qs};
        // The line is dated 16 March: instalment 2 is due that day, instalment 1 three days
        // earlier. Closeness sorts the candidates but does not choose one.
        QTest::addRow("nearest due date first")
            << QList<Line>{line(Due.addDays(1), 1250)}
            << QList<OpenInstalment>{{1, 10, Due.addDays(-2), 0, 1250}, {2, 11, Due.addDays(1), 0, 1250}}
            << QList<ReceivedInstalment>{} << QStringList{u"U:2,1"_qs};
        // The reference is compared with the loan id, so 11 picks instalment 2 from two equal
        // fits.
        QTest::addRow("a reference to a loan decides")
            << QList<Line>{line(Due, 1250, u"11"_qs)}
            << QList<OpenInstalment>{{1, 10, Due, 0, 1250}, {2, 11, Due, 0, 1250}} << QList<ReceivedInstalment>{}
            << QStringList{u"M:2"_qs};
        QTest::addRow("a reference to no candidate is no help")
            << QList<Line>{line(Due, 1250, u"P-2026-77"_qs)}
            << QList<OpenInstalment>{{1, 10, Due, 0, 1250}, {2, 11, Due, 0, 1250}} << QList<ReceivedInstalment>{}
            << QStringList{u"U:1,2"_qs};
        // Line two fits 1 and 2, line one only 1: line one takes 1, which leaves 2 to line two.
        QTest::addRow("a single fit settles the others")
            << QList<Line>{line(Due.addDays(3), 1250), line(Due.addDays(-1), 1250)}
            << QList<OpenInstalment>{{1, 10, Due, 0, 1250}, {2, 11, Due.addDays(-4), 0, 1250}}
            << QList<ReceivedInstalment>{} << QStringList{u"M:1"_qs, u"M:2"_qs};
        // An instalment is given out once: the first line takes it and the second gets nothing.
        QTest::addRow("two alike lines, one instalment")
            << QList<Line>{line(Due, 1250), line(Due, 1250)} << one << QList<ReceivedInstalment>{}
            << QStringList{u"M:1"_qs, u"N"_qs};
        // Both instalments total 101250, so only the split can tell them apart.
        QTest::addRow("principal and interest as the statement splits them")
            << QList<Line>{split(Due, 100000, 1250)}
            << QList<OpenInstalment>{{1, 10, Due, 100000, 1250}, {2, 11, Due, 0, 101250}} << QList<ReceivedInstalment>{}
            << QStringList{u"M:1"_qs};
        // The totals differ, 101190 against 101250, yet equal principal is enough for a match; the
        // star reports the 60 cents.
        QTest::addRow("same principal, other interest")
            << QList<Line>{split(Due, 100000, 1190)} << QList<OpenInstalment>{{1, 10, Due, 100000, 1250}}
            << QList<ReceivedInstalment>{} << QStringList{u"M:1*"_qs};
        // A received instalment is used up like an open one: the first line reports id 7, its twin
        // finds nothing left.
        QTest::addRow("confirmed by hand already")
            << QList<Line>{line(Due, 1250), line(Due, 1250)} << QList<OpenInstalment>{}
            << QList<ReceivedInstalment>{{7, 10, Due, 0, 1250}} << QStringList{u"R:7"_qs, u"N"_qs};
    }
    void matches()
    {
        QFETCH(QList<Line>, lines);
        QFETCH(QList<OpenInstalment>, open);
        QFETCH(QList<ReceivedInstalment>, received);
        QFETCH(QStringList, expected);
        QCOMPARE(outcome(matchRepayments(lines, open, received, 3)), expected);
    }
};

QTEST_GUILESS_MAIN(TestRepaymentMatch)
#include "tst_repaymentmatch.moc"
