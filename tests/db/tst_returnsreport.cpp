/*
 * Takes the report program's path inside the test process: parseReportArguments() turns the
 * options into a request, produceReport() computes it from the database, and the result is read
 * back as JSON or as a workbook. The ledger is seeded once in initTestCase() and the tests only
 * read it, so their order does not matter. "Today" is passed in as returnsledger::Today, which
 * keeps outstanding amounts and rates independent of the clock.
 */
#include "support/CalcXirr.h"
#include "support/ReturnsLedger.h"
#include "support/TestDatabase.h"
#include "support/WorkbookCells.h"

#include "report/ReportCli.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>


// corvalt-report's returns and flows on a seeded ledger, the rates checked against
// LibreOffice Calc's XIRR over the flows that the report lists.
class TestReturnsReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;

    // Runs the report with the common options followed by the given ones and returns the parsed
    // JSON. Errors end the program through qFatal(), because QVERIFY leaves with a bare return and
    // cannot be used in a function that returns a value.
    QJsonObject report(const QStringList& arguments)
    {
        // The user's name doubles as the name of the database, so the scratch database is reached
        // by passing its name as the user.
        const auto parsed = parseReportArguments(QStringList{u"--user"_qs, m_db->name(), u"--json"_qs, u"--today"_qs,
                                                             returnsledger::Today.toString(u"yyyy-MM-dd"_qs)}
                                                     + arguments,
                                                 returnsledger::Today);
        if (!parsed.error.isEmpty())
            qFatal("%s", qPrintable(parsed.error));
        const QString json = reportJson(produceReport(parsed.request));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(json.toUtf8(), &error);
        if (error.error != QJsonParseError::NoError)
            qFatal("%s", qPrintable(error.errorString()));
        return doc.object();
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(TestDatabase::available(), "the test database server is not configured");
        QVERIFY(m_dir.isValid());
        m_db = std::make_unique<TestDatabase>(u"rep"_qs);
        returnsledger::fill(*m_db);
    }
    void cleanupTestCase() { m_db.reset(); }

    void shape()
    {
        const QJsonObject returns = report({u"--view"_qs, u"returns"_qs});
        QCOMPARE(returns.value(u"view"_qs).toString(), u"returns"_qs);
        QStringList columns;
        for (const QJsonValue& c : returns.value(u"columns"_qs).toArray())
            columns << c.toString();
        QCOMPARE(columns, (QStringList{u"平台名称"_qs, u"借出总额"_qs, u"已收回"_qs, u"待收本金"_qs, u"平均年化"_qs,
                                       u"加权年利率"_qs, u"已实现年化"_qs, u"保守年化"_qs, u"预期年化"_qs,
                                       u"已实现年化值"_qs, u"保守年化值"_qs, u"预期年化值"_qs}));
        // The table starts with the totals, whereas the chart checked below starts with a
        // platform: the totals are no category of it.
        QCOMPARE(returns.value(u"rows"_qs).toArray().first().toArray().first().toString(), u"合  计"_qs);
        const QJsonObject chart = returns.value(u"chart"_qs).toObject();
        QCOMPARE(chart.value(u"categories"_qs).toArray().first().toString(), u"人人贷"_qs);
        QCOMPARE(chart.value(u"values"_qs).toArray().size(), 2);
        QVERIFY(returns.contains(u"labels"_qs));

        // No basis option is given, so the conservative flows come back: what is still out, 3000,
        // closes the list as a receipt dated today, 2022-01-01.
        const QJsonObject flows = report({u"--view"_qs, u"flows"_qs, u"--platform"_qs, u"拍拍贷"_qs});
        QCOMPARE(flows.value(u"view"_qs).toString(), u"flows"_qs);
        QCOMPARE(flows.value(u"columns"_qs).toArray().toVariantList(),
                 (QVariantList{u"日期"_qs, u"金额"_qs, u"类别"_qs, u"借款"_qs}));
        const QJsonArray rows = flows.value(u"rows"_qs).toArray();
        QCOMPARE(rows.size(), 4);
        // The fourth column, the loan, is left out of the comparison.
        QCOMPARE(rows.first().toArray().toVariantList().mid(0, 3),
                 (QVariantList{u"2020-06-01"_qs, u"-2000"_qs, u"借出"_qs}));
        QCOMPARE(rows.last().toArray().toVariantList().mid(0, 3),
                 (QVariantList{u"2022-01-01"_qs, u"3000"_qs, u"待收本金"_qs}));
    }

    // 导出Excel's workbook: the visible columns from sheet row 4, the totals first.
    void workbook()
    {
        // Without --json, as the output goes straight into the workbook writer and not through
        // report().
        const auto parsed = parseReportArguments({u"--user"_qs, m_db->name(), u"--view"_qs, u"returns"_qs, u"--today"_qs,
                                                  returnsledger::Today.toString(u"yyyy-MM-dd"_qs)},
                                                 returnsledger::Today);
        QCOMPARE(parsed.error, QString());
        const ReportOutput output = produceReport(parsed.request);
        const QString file = m_dir.filePath(u"returns.xlsx"_qs);
        QCOMPARE(writeReportWorkbook(output, file), QString());
        const auto cells = readWorkbookCells(file);
        QVERIFY(cells);
        // Sheet cells count from 1 and the headings stand in row 3, so column 7 is the table's
        // column 6.
        QCOMPARE(cells->cell(3, 7).value, u"已实现年化"_qs);
        QCOMPARE(cells->cell(3, 8).value, u"保守年化"_qs);
        QCOMPARE(cells->cell(3, 9).value, u"预期年化"_qs);
        QCOMPARE(cells->cell(4, 1).value, u"合  计"_qs);
        // Three sheet rows come before the data: with the ledger's five rows the last one used is
        // 8.
        QCOMPARE(cells->rows().last(), 3 + output.table.rowCount());
        // The JSON has twelve columns and the sheet nine; the three unformatted rate values at the
        // end are not written.
        QCOMPARE(cells->columns(5).last(), 9);
        // Sheet row 5 is the second data row, which the table counts as row 1 from zero.
        QCOMPARE(cells->cell(5, 1).value, output.table.cell(1, 0));
    }

    // Every row's three rates are XIRR's over the flows that the report lists for them.
    void ratesAgreeWithCalc()
    {
        const QJsonArray rows = report({u"--view"_qs, u"returns"_qs}).value(u"rows"_qs).toArray();
        QVector<calcxirr::Check> checks;
        // Row 0 holds the totals, so its flows are requested without a platform; the other rows
        // pass their own name.
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            const QString platform = row.at(0).toString();
            const struct {
                const char16_t* option;
                // The column with the unformatted rate, since the percentage shown in columns 6 to
                // 8 is rounded. The conservative basis is the default and therefore has no option.
                int value;
            } bases[] = {{u"--realized", 9}, {nullptr, 10}, {u"--scheduled", 11}};
            for (const auto& basis : bases) {
                QStringList args{u"--view"_qs, u"flows"_qs};
                if (r > 0)
                    args << u"--platform"_qs << platform;
                if (basis.option)
                    args << QString::fromUtf16(basis.option);
                calcxirr::Check check{platform + u' ' + args.join(u' '), {}, row.at(basis.value).toString().toDouble()};
                // Amounts become whole cents. Rounding matters because a product such as 0.29 *
                // 100 lies just below 29 in floating point and would be cut to 28.
                for (const QJsonValue& flow : report(args).value(u"rows"_qs).toArray())
                    check.flows.append({QDate::fromString(flow[0].toString(), u"yyyy-MM-dd"_qs),
                                        qRound64(flow[1].toString().toDouble() * 100)});
                checks << check;
            }
        }
        // Five rows with three rates each. The count keeps an empty report from passing with
        // nothing compared.
        QCOMPARE(checks.size(), 15);
        QString error;
        const QStringList disagreeing = calcxirr::disagreements(checks, m_dir.filePath(u"calc"_qs), &error);
        // Looked at before the list, so that a calculation which could not run is not taken for
        // agreement.
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QCOMPARE(disagreeing, QStringList());
    }
};

QTEST_GUILESS_MAIN(TestReturnsReport)
#include "tst_returnsreport.moc"
