/*
 * Runs the statement import window from end to end against a new database for each test. The setup
 * fixes the date, stores one platform with a balance and three loans, and notes each loan's March
 * instalment. A test then writes a file, lets the window read it, and compares labels, table cells
 * and database rows. Dialogs are answered from m_prompts, so an answer has to be queued before the
 * click that asks for it.
 */
#include "support/ScriptedPrompts.h"
#include "support/StatementFiles.h"
#include "support/TestDatabase.h"

#include "base/Clock.h"
#include "import/ui/StatementImportWindow.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QDate Today(2026, 4, 10);
const QString Platform = QStringLiteral("甲平台");

} // namespace

// 导入对账单 walked through: a GB18030 statement read, its lines shown with their states and
// totals, an uncertain line picked, 应用 and 撤销导入 answered, and what reached the ledger.
class TestImportWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TestDatabase> m_db;
    std::unique_ptr<ScriptedPrompts> m_prompts;
    QTemporaryDir m_dir;
    QList<int> m_due; // gjid of each loan's March instalment, in loan order

    // Saves a six-month loan at 12 % with monthly interest, so 1000 brings 1000 × 12 % / 12 =
    // 10.00 a month and 2000 brings 20.00. The amounts in the statement below depend on these
    // terms.
    int addLoan(double amount, int day)
    {
        LoanTerms t;
        t.platform = Platform;
        t.amount = amount;
        t.loanDate = QDate(2026, 1, day);
        t.term = 6;
        t.method = RepayMethod::MonthlyInterestByMonth;
        t.rate = 12;
        t.fixedDay = day;
        return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
    }

    QString column(QTableWidget* list, int row, int column) { return list->item(row, column) ? list->item(row, column)->text() : QString(); }

private slots:
    void initTestCase()
    {
        // A failure in initTestCase makes Qt Test skip the test functions, so none of them runs
        // without a database.
        QVERIFY2(TestDatabase::available(), "run the tests through scripts/test.sh");
        QVERIFY(m_dir.isValid());
    }
    void init()
    {
        Clock::setToday(Today);
        m_db = std::make_unique<TestDatabase>();
        m_prompts = std::make_unique<ScriptedPrompts>();
        PlatformStore::AddPlatform({Platform, 0, 12, 0, u"a.cn"_qs});
        // The amount is in cents. Saving the three loans takes 4000 off it, so a test starts from
        // 96000.00.
        RowActions::setPlatformBalance(Platform, 100000'00);
        // Two alike loans (the same instalment on the same day) and one of its own.
        m_due.clear();
        for (const auto& [amount, day] : QList<std::pair<double, int>>{{1000, 5}, {1000, 5}, {2000, 12}}) {
            const int loan = addLoan(amount, day);
            // A monthly loan has one instalment within March, so the date range finds a single
            // gjid; day 5 gives the one due on 2026-03-05.
            m_due << m_db->scalar(u"select gjid from dsmx where jgid=? and 到期时间 between '2026-03-01' and '2026-03-31'"_qs, {loan}).toInt();
        }
    }
    void cleanup()
    {
        m_prompts.reset();
        m_db.reset();
        Clock::setToday({});
    }

    void previewPickApplyAndUndo()
    {
        const QString path = m_dir.filePath(u"甲平台流水.csv"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The two 10.00 lines each fit either of the 1000 loans and are therefore uncertain. 20.00
        // on the 12th fits the third loan alone, 500.00 is a deposit, and the negative line is
        // ignored.
        file.write(encodeStatement(u"甲平台 资金流水\n交易日期,摘要,金额\n2026-03-05,回款,10.00\n2026-03-05,回款,10.00\n"
                                   "2026-03-12,回款,20.00\n2026-03-20,充值,500.00\n2026-03-21,投资,-300.00\n"_qs,
                                   statement::Encoding::Gb18030, false));
        file.close();
        // Every column of both tables is kept, to be compared again after the undo. Sorting dsmx
        // by gjid keeps the comparison independent of the order in which updated rows come back.
        const QStringList before = m_db->rows(u"select * from dsmx order by gjid"_qs) + m_db->rows(u"select * from jcxq"_qs);

        StatementImportWindow window;
        window.show();
        auto* platform = window.findChild<QComboBox*>(u"cboPT"_qs);
        platform->setCurrentText(Platform);
        m_prompts->answerFiles({path});
        QTest::mouseClick(window.findChild<QPushButton*>(u"cmdLL"_qs), Qt::LeftButton);
        QCOMPARE(m_prompts->unanswered(), 0);

        auto* list = window.findChild<QTableWidget*>(u"lstYL"_qs);
        QCOMPARE(list->rowCount(), 5);
        const QStringList states{u"不确定"_qs, u"不确定"_qs, u"已匹配"_qs, u"已匹配"_qs, u"忽略"_qs};
        for (int row = 0; row < 5; ++row)
            QCOMPARE(column(list, row, 6), states[row]);
        QVERIFY(window.findChild<QLabel*>(u"lblLY"_qs)->text().contains(u"GB18030"_qs));
        // Uncertain lines do not count until an instalment is picked, so the 2 are the 20.00 line
        // and the deposit.
        QVERIFY2(window.findChild<QLabel*>(u"lblHJ"_qs)->text().contains(u"将导入勾选的 2 行"_qs),
                 qPrintable(window.findChild<QLabel*>(u"lblHJ"_qs)->text()));

        // The alike lines: each gets one of the two, and neither can take the other's.
        for (int row = 0; row < 2; ++row) {
            auto* box = qobject_cast<QComboBox*>(list->cellWidget(row, 7));
            QVERIFY(box);
            QCOMPARE(box->itemText(0), u"（请选择）"_qs);
            // Entry 0 is the request to choose, so row 0 takes entry 1 and row 1 takes entry 2.
            // QComboBox emits activated for a user's choice but not for setCurrentIndex, so the
            // signal is emitted by hand.
            box->setCurrentIndex(row + 1);
            emit box->activated(row + 1);
            // Lets work queued for the event loop finish before the next row's box is looked up.
            QTest::qWait(0);
            QCoreApplication::processEvents();
        }
        QCOMPARE(column(list, 0, 6), u"已匹配"_qs);
        QVERIFY(window.findChild<QLabel*>(u"lblHJ"_qs)->text().contains(u"将导入勾选的 4 行"_qs));
        // Unticking the deposit leaves it out.
        qobject_cast<QCheckBox*>(list->cellWidget(3, 0))->setChecked(false);
        QCoreApplication::processEvents();
        QVERIFY(window.findChild<QLabel*>(u"lblHJ"_qs)->text().contains(u"将导入勾选的 3 行"_qs));

        m_prompts->answerQuestions({true});
        QTest::mouseClick(window.findChild<QPushButton*>(u"cmdYY"_qs), Qt::LeftButton);
        QVERIFY2(m_prompts->last().text.contains(u"已导入 3 行"_qs), qPrintable(m_prompts->summary().join(u'\n')));
        for (int gjid : m_due)
            QCOMPARE(m_db->scalar(u"select 是否还款 from dsmx where gjid=?"_qs, {gjid}), u"是"_qs);
        QCOMPARE(m_db->scalar(u"select 到期时间 from dsmx where gjid=?"_qs, {m_due[2]}), u"2026-03-12"_qs);
        // The unticked 500.00 must not show up here; the 40 is 10 + 10 + 20.
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"96040.00"_qs); // 100000 − 4000 lent + 40 received
        // Read again after 应用: the stored lines are 重复, the deposit left out is still there to take.
        QCOMPARE(column(list, 0, 6), u"重复"_qs);
        QCOMPARE(column(list, 3, 6), u"已匹配"_qs);

        m_prompts->answerQuestions({true});
        QTest::mouseClick(window.findChild<QPushButton*>(u"cmdCXDR"_qs), Qt::LeftButton);
        // The question names the import by its time, file and platform.
        const QString asked = m_prompts->shown().value(m_prompts->count() - 2).text;
        // The question comes just before the closing message, hence the entry last but one. The
        // time is checked by its shape only.
        QVERIFY2(QRegularExpression(u"撤销 \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d 导入的“甲平台流水.csv”（甲平台"_qs).match(asked).hasMatch(),
                 qPrintable(asked));
        QVERIFY2(m_prompts->last().text.contains(u"已撤销导入"_qs), qPrintable(m_prompts->summary().join(u'\n')));
        // Undoing must restore the rows exactly, not just clear the paid marks.
        QCOMPARE(m_db->rows(u"select * from dsmx order by gjid"_qs) + m_db->rows(u"select * from jcxq"_qs), before);
        // The 40.00 received is taken back, while the 4000 lent stays out.
        QCOMPARE(m_db->scalar(u"select 可用余额 from ptsz"_qs), u"96000.00"_qs);
        QCOMPARE(m_db->scalar(u"select count(*) from drjl"_qs), u"0"_qs);
        QCOMPARE(m_prompts->unanswered(), 0);
    }

    // The bytes start with the ZIP signature, as a real xlsx does, but no workbook follows.
    // Calling openFile directly leaves out the file dialog, so the one prompt counted is the error
    // message.
    void aFileItCannotReadIsSaidAndNothingChanges()
    {
        const QString path = m_dir.filePath(u"broken.xlsx"_qs);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("PK\x03\x04 not really a workbook");
        file.close();
        StatementImportWindow window;
        window.show();
        window.openFile(path);
        QCOMPARE(m_prompts->count(), 1);
        QCOMPARE(m_prompts->last().kind, ScriptedPrompts::Kind::Message);
        QVERIFY(!window.findChild<QPushButton*>(u"cmdYY"_qs)->isEnabled());
        QCOMPARE(window.findChild<QTableWidget*>(u"lstYL"_qs)->rowCount(), 0);
    }
};

QTEST_MAIN(TestImportWindow)
#include "tst_importwindow.moc"
