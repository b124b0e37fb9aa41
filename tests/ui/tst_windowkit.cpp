#include "windowkit/ChineseInterface.h"
#include "windowkit/MessageBoxPrompts.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

// What every window shares: its language and its message boxes.
class TestWindowKit : public QObject {
    Q_OBJECT
private slots:
    // The tests run under LC_ALL=C.UTF-8: what the windows show must be Chinese all the same.
    void qtTextsAndCalendarsReadChinese()
    {
        QVERIFY(ChineseInterface::install());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"确定"_qs);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_qs);
        QCalendarWidget calendar;
        QCOMPARE(calendar.locale().standaloneMonthName(1), u"一月"_qs);
        QCOMPARE(calendar.locale().standaloneDayName(1, QLocale::ShortFormat), u"周一"_qs);
    }

    // A short message leaves room for its whole title in the title bar.
    void messageBoxesAreWideEnoughForTheirTitle_data()
    {
        QTest::addColumn<bool>("question");
        QTest::addRow("message") << false;
        QTest::addRow("question") << true;
    }
    void messageBoxesAreWideEnoughForTheirTitle()
    {
        QFETCH(bool, question);
        const QString title = u"错误提示"_qs;
        int width = 0;
        int titleWidth = 0;
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            width = box->width();
            titleWidth = box->fontMetrics().horizontalAdvance(title);
            box->done(0);
        });
        MessageBoxPrompts boxes;
        if (question)
            boxes.question(nullptr, u"删？"_qs, title, Prompts::Icon::Question);
        else
            boxes.message(nullptr, u"密码错误！"_qs, title, Prompts::Icon::Warning);
        QVERIFY(titleWidth > 0);
        QVERIFY2(width >= 2 * titleWidth + 160, qPrintable(QString::number(width)));
    }
};

QTEST_MAIN(TestWindowKit)
#include "tst_windowkit.moc"
