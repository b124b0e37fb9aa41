/*
 * Installs the Chinese interface first and then builds a button box and a calendar, checking that
 * the standard button texts and the calendar's month and day names come out in Chinese.
 */
#include "windowkit/ChineseInterface.h"

#include <QCalendarWidget>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

// The tests run under LC_ALL=C.UTF-8: what the windows show must be Chinese all the same.
class TestChineseInterface : public QObject {
    Q_OBJECT
private slots:
    void qtTextsAndCalendarsReadChinese()
    {
        QVERIFY(ChineseInterface::install());
        QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
        QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), u"确定"_qs);
        QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), u"取消"_qs);
        QCalendarWidget calendar;
        // Months and weekdays count from 1 here, with day 1 being Monday.
        QCOMPARE(calendar.locale().standaloneMonthName(1), u"一月"_qs);
        QCOMPARE(calendar.locale().standaloneDayName(1, QLocale::ShortFormat), u"周一"_qs);
    }
};

QTEST_MAIN(TestChineseInterface)
#include "tst_chineseinterface.moc"
