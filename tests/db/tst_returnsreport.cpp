#include "support/ReturnsLedger.h"
#include "support/TestDatabase.h"
#include "support/WorkbookCells.h"

#include "report/ReportCli.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

// corvalt-report's returns and flows on a seeded ledger, the rates checked against
// LibreOffice Calc's XIRR over the flows that the report lists.
class TestReturnsReport : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    QTemporaryDir m_dir;

    QJsonObject report(const QStringList& arguments)
    {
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

    // A flat OpenDocument sheet whose first cell is XIRR over the flows, shown with 12 decimals.
    QString calcSheet(const QString& name, const QJsonArray& rows)
    {
        const QDate first = QDate::fromString(rows.first().toArray().at(0).toString(), u"yyyy-MM-dd"_qs);
        const QString range = QString::number(rows.size() + 1);
        QString xml = u"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<office:document xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                      "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                      "xmlns:of=\"urn:oasis:names:tc:opendocument:xmlns:of:1.2\" office:version=\"1.2\" "
                      "office:mimetype=\"application/vnd.oasis.opendocument.spreadsheet\"><office:body>"
                      "<office:spreadsheet><table:table table:name=\"x\"><table:table-row>"
                      "<table:table-cell table:formula=\"of:=TEXT(XIRR([.B2:.B"_qs
            + range + u"];[.A2:.A"_qs + range
            + u"]);&quot;0.000000000000&quot;)\" office:value-type=\"string\"/></table:table-row>"_qs;
        for (const QJsonValue& v : rows) {
            const QJsonArray row = v.toArray();
            const qint64 day = first.daysTo(QDate::fromString(row.at(0).toString(), u"yyyy-MM-dd"_qs));
            xml += u"<table:table-row><table:table-cell office:value-type=\"float\" office:value=\""_qs
                + QString::number(day + 40000) + u"\"/><table:table-cell office:value-type=\"float\" office:value=\""_qs
                + row.at(1).toString() + u"\"/></table:table-row>"_qs;
        }
        xml += u"</table:table></office:spreadsheet></office:body></office:document>\n"_qs;
        const QString file = m_dir.filePath(name + u".fods"_qs);
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(xml.toUtf8()) < 0)
            qFatal("cannot write %s", qPrintable(file));
        return file;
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
                                       u"加权年化"_qs, u"实际年化"_qs, u"预期年化"_qs, u"实际年化值"_qs,
                                       u"预期年化值"_qs}));
        QCOMPARE(returns.value(u"rows"_qs).toArray().first().toArray().first().toString(), u"合  计"_qs);
        const QJsonObject chart = returns.value(u"chart"_qs).toObject();
        QCOMPARE(chart.value(u"categories"_qs).toArray().first().toString(), u"人人贷"_qs);
        QCOMPARE(chart.value(u"values"_qs).toArray().size(), 2);
        QVERIFY(returns.contains(u"labels"_qs));

        const QJsonObject flows = report({u"--view"_qs, u"flows"_qs, u"--platform"_qs, u"拍拍贷"_qs});
        QCOMPARE(flows.value(u"view"_qs).toString(), u"flows"_qs);
        QCOMPARE(flows.value(u"columns"_qs).toArray().toVariantList(),
                 (QVariantList{u"日期"_qs, u"金额"_qs, u"类别"_qs, u"借款"_qs}));
        const QJsonArray rows = flows.value(u"rows"_qs).toArray();
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows.first().toArray().toVariantList().mid(0, 3),
                 (QVariantList{u"2020-06-01"_qs, u"-2000"_qs, u"借出"_qs}));
        QCOMPARE(rows.last().toArray().toVariantList().mid(0, 3),
                 (QVariantList{u"2022-01-01"_qs, u"3000"_qs, u"待收本金"_qs}));
    }

    // 导出Excel's workbook: the visible columns from sheet row 4, the totals first.
    void workbook()
    {
        const auto parsed = parseReportArguments({u"--user"_qs, m_db->name(), u"--view"_qs, u"returns"_qs, u"--today"_qs,
                                                  returnsledger::Today.toString(u"yyyy-MM-dd"_qs)},
                                                 returnsledger::Today);
        QCOMPARE(parsed.error, QString());
        const ReportOutput output = produceReport(parsed.request);
        const QString file = m_dir.filePath(u"returns.xlsx"_qs);
        QCOMPARE(writeReportWorkbook(output, file), QString());
        const auto cells = readWorkbookCells(file);
        QVERIFY(cells);
        QCOMPARE(cells->cell(3, 7).value, u"实际年化"_qs);
        QCOMPARE(cells->cell(4, 1).value, u"合  计"_qs);
        QCOMPARE(cells->rows().last(), 3 + output.table.rowCount());
        QCOMPARE(cells->columns(5).last(), 8);
        QCOMPARE(cells->cell(5, 1).value, output.table.cell(1, 0));
    }

    // Every row's rates, to date and as scheduled, are XIRR's over the listed flows.
    void ratesAgreeWithCalc()
    {
        const QJsonArray rows = report({u"--view"_qs, u"returns"_qs}).value(u"rows"_qs).toArray();
        QStringList files;
        QVector<std::pair<QString, QString>> expected; // (what, our rate)
        for (int r = 0; r < rows.size(); ++r) {
            const QJsonArray row = rows[r].toArray();
            const QString platform = row.at(0).toString();
            for (bool scheduled : {false, true}) {
                QStringList args{u"--view"_qs, u"flows"_qs};
                if (r > 0)
                    args << u"--platform"_qs << platform;
                if (scheduled)
                    args << u"--scheduled"_qs;
                const QJsonArray flows = report(args).value(u"rows"_qs).toArray();
                files << calcSheet(u"f%1%2"_qs.arg(r).arg(int(scheduled)), flows);
                expected.append({platform + (scheduled ? u" 预期"_qs : u" 实际"_qs), row.at(scheduled ? 9 : 8).toString()});
            }
        }
        QString error;
        const auto sheets = calcSheetsAsCsv(files, m_dir.filePath(u"calc"_qs), &error);
        QVERIFY2(sheets, qPrintable(error));
        int compared = 0;
        for (int i = 0; i < files.size(); ++i) {
            const QString calc = sheets->at(i).value(0).value(0);
            const QString ours = expected[i].second;
            bool isNumber = false;
            const double calcRate = calc.toDouble(&isNumber);
            if (ours == u"-1") {
                // Money out and nothing back: Calc has no rate at all, we say -100 %.
                QVERIFY2(!isNumber || std::abs(calcRate + 1) < 1e-6, qPrintable(expected[i].first + u' ' + calc));
                continue;
            }
            QVERIFY2(isNumber, qPrintable(expected[i].first + u": Calc shows "_qs + calc));
            QVERIFY2(std::abs(calcRate - ours.toDouble()) < 1e-6,
                     qPrintable(expected[i].first + u": Calc "_qs + calc + u", ours "_qs + ours));
            ++compared;
        }
        QVERIFY(compared >= 7);
    }
};

QTEST_GUILESS_MAIN(TestReturnsReport)
#include "tst_returnsreport.moc"
