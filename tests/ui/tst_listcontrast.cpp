#include "failure/PlatformStatus.h"
#include "failure/ui/StatusMark.h"
#include "lending/ui/LendingDecor.h"
#include "views/Overdue.h"
#include "views/Overview.h"
#include "views/ui/ViewTableModel.h"

#include <QHash>
#include <QImage>
#include <QTest>
#include <QHeaderView>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>
#include <cmath>

namespace {

double luminance(QRgb rgb)
{
    const auto channel = [](int value) {
        const double c = value / 255.0;
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(rgb)) + 0.7152 * channel(qGreen(rgb)) + 0.0722 * channel(qBlue(rgb));
}

double contrast(QRgb a, QRgb b)
{
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// The contrast between the most common colour of a rendered area (its background) and the
// colour that stands out most from it (the text's strokes).
double textContrast(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb background = 0;
    int most = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > most)
            most = it.value(), background = it.key();
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, contrast(background, it.key()));
    return best;
}

// Pixels of area in colour (give or take the rounding of a drawn edge).
int pixelsOf(const QImage& image, const QRect& area, QRgb colour)
{
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QRgb p = image.pixel(x, y);
            if (std::abs(qRed(p) - qRed(colour)) <= 6 && std::abs(qGreen(p) - qGreen(colour)) <= 6
                && std::abs(qBlue(p) - qBlue(colour)) <= 6)
                ++count;
        }
    return count;
}

// The most common colour of a rendered area.
QRgb background(const QImage& image, const QRect& area)
{
    QHash<QRgb, int> counts;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            ++counts[image.pixel(x, y)];
    QRgb most = 0;
    int best = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        if (it.value() > best)
            best = it.value(), most = it.key();
    return most;
}

} // namespace

// The report lists of the platform and income windows: a selected row stays readable. The
// overview's overdue marks read against the list, selected or not, and tell the buckets apart;
// the mark of a failed platform beside its name stands out from the row.
class TestListContrast : public QObject {
    Q_OBJECT
private slots:
    void selectedRowIsReadable_data()
    {
        QTest::addColumn<bool>("focused");
        QTest::addRow("list with focus") << true;
        QTest::addRow("list without focus") << false;
    }
    void selectedRowIsReadable()
    {
        QFETCH(bool, focused);
        QWidget window;
        QTreeWidget* list = LendingDecor::addReportList(&window, u"ListView1"_qs, {u"key"_qs, u"平台名称"_qs},
                                                        {0, 3000});
        list->setGeometry(0, 0, 300, 200);
        for (const QString& name : {u"人人贷"_qs, u"安心宝"_qs})
            new QTreeWidgetItem(list, {QString(), name + name + name});
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (focused)
            list->setFocus();
        list->setCurrentItem(list->topLevelItem(0));
        const QImage image = list->viewport()->grab().toImage();
        const QRect row = list->visualItemRect(list->topLevelItem(0)).adjusted(2, 2, -3, -3);
        QVERIFY2(textContrast(image, row) >= 4.5, qPrintable(QString::number(textContrast(image, row))));
    }

    void overdueMarksRead_data()
    {
        QTest::addColumn<bool>("selected");
        QTest::addRow("plain rows") << false;
        QTest::addRow("selected rows") << true;
    }
    void overdueMarksRead()
    {
        QFETCH(bool, selected);
        using namespace views;
        const QDate today(2016, 11, 17);
        // One row in each bucket, oldest first, then one due today.
        TextGrid rows;
        for (int days : {120, 75, 45, 20, 5, 0})
            rows.addRow({QString::number(days), u"人人贷"_qs, today.addDays(-days).toString(u"yyyy-MM-dd"_qs),
                         u"101.50"_qs, u"100.00"_qs, u"1.50"_qs, u"1/3"_qs, u"按月每月付息"_qs, u"7"_qs});
        ViewTableModel model;
        model.setTable(overview::compute({rows, {}, 0, true, today}).table);
        QTreeView list;
        list.setRootIsDecorated(false);
        list.setUniformRowHeights(true);
        list.setSelectionBehavior(QAbstractItemView::SelectRows);
        list.setSelectionMode(QAbstractItemView::MultiSelection);
        list.setModel(&model);
        list.resize(900, 300);
        for (int c = 0; c < model.columnCount(); ++c)
            list.setColumnWidth(c, 80);
        list.show();
        QVERIFY(QTest::qWaitForWindowExposed(&list));
        if (selected) {
            list.setFocus();
            list.selectAll();
        }
        const QImage image = list.viewport()->grab().toImage();
        QVector<int> markPixels;
        for (int r = 0; r < model.rowCount(); ++r) {
            const QRect cell = list.visualRect(model.index(r, overview::DaysLeft));
            const QRect row = list.visualRect(model.index(r, overview::Due)).united(cell).adjusted(1, 1, -2, -2);
            // The mark sits at the cell's left, before the centred days.
            const QRect mark(cell.left(), cell.top(), list.iconSize().isValid() ? list.iconSize().width() + 8 : 24,
                             cell.height());
            const int bucket = overdue::bucketOf(-model.table().cell(r, overview::DaysLeft).toInt());
            if (bucket == overdue::NotOverdue) {
                for (int b = 1; b <= overdue::BucketCount; ++b)
                    QCOMPARE(pixelsOf(image, mark, QRgb(overdue::bucketColour(b))), 0);
                continue;
            }
            const QRgb colour = QRgb(overdue::bucketColour(bucket));
            const int drawn = pixelsOf(image, mark, colour);
            QVERIFY2(drawn >= 8, qPrintable(QString::number(drawn)));
            markPixels << drawn;
            // The bars stand 3:1 against the tile they are drawn on, and the tile against
            // the row; on a plain row the bucket colour against the row as well.
            const QRgb tile = qRgb(255, 255, 255);
            QVERIFY(pixelsOf(image, mark, tile) >= 40);
            QVERIFY(contrast(colour, tile) >= 3);
            const QRgb behind = background(image, row);
            if (selected)
                QVERIFY2(contrast(tile, behind) >= 3, qPrintable(QColor(behind).name()));
            else
                QVERIFY2(contrast(colour, behind) >= 3, qPrintable(QColor(behind).name()));
        }
        // Older rows show more bars: the count of marked pixels falls from 90天以上 to 1-15天.
        QCOMPARE(markPixels.size(), overdue::BucketCount);
        for (int i = 1; i < markPixels.size(); ++i)
            QVERIFY2(markPixels[i] < markPixels[i - 1], qPrintable(QString::number(markPixels[i])));
    }

    // At least 3:1 against the row, whether the row is selected (the list with or without the
    // focus) or not, for every status that is marked.
    void statusMarkStandsOut_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("selected");
        QTest::addColumn<bool>("focused");
        for (const QString& status : PlatformStatus::names().mid(1)) {
            const QByteArray name = status.toUtf8();
            QTest::addRow("%s", name.constData()) << status << false << false;
            QTest::addRow("%s, selected", name.constData()) << status << true << true;
            QTest::addRow("%s, selected without focus", name.constData()) << status << true << false;
        }
    }
    void statusMarkStandsOut()
    {
        QFETCH(QString, status);
        QFETCH(bool, selected);
        QFETCH(bool, focused);
        QWidget window;
        auto* list = new QTreeView(&window);
        list->setRootIsDecorated(false);
        list->setSelectionBehavior(QAbstractItemView::SelectRows);
        list->setAllColumnsShowFocus(true);
        ViewTableModel model;
        views::ViewTable table;
        table.columns = {{u"zgid"_qs, 0}, {u"平台名称"_qs, 1}};
        table.addRow({u"1"_qs, u"人人贷"_qs});
        table.addRow({u"2"_qs, u"安心宝"_qs});
        model.setTable(table);
        model.setPlatformStatuses(1, {{u"人人贷"_qs, {status, QDate(2016, 11, 1)}}}, false);
        list->setModel(&model);
        list->setColumnHidden(0, true);
        list->setGeometry(0, 0, 300, 200);
        window.resize(300, 200);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* other = new QWidget(&window); // takes the focus from the list
        other->setFocusPolicy(Qt::StrongFocus);
        other->setGeometry(0, 0, 1, 1);
        other->show();
        (focused ? static_cast<QWidget*>(list) : other)->setFocus();
        if (selected)
            list->selectionModel()->setCurrentIndex(model.index(0, 1), QItemSelectionModel::ClearAndSelect
                                                                           | QItemSelectionModel::Rows);
        const QImage image = list->viewport()->grab().toImage();
        const QRect cell = list->visualRect(model.index(0, 1));
        const QRect mark(cell.left() + 1, cell.top() + 1, StatusMark::Size + 6, cell.height() - 2);
        QVERIFY2(textContrast(image, mark) >= 3, qPrintable(QString::number(textContrast(image, mark))));
        // The area holds the mark only: the name is centred, far to its right.
        QVERIFY(list->fontMetrics().horizontalAdvance(u"人人贷"_qs) < cell.width() - 2 * mark.width() - 20);
    }
};

QTEST_MAIN(TestListContrast)
#include "tst_listcontrast.moc"
