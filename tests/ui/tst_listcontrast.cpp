#include "lending/ui/LendingDecor.h"

#include <QHash>
#include <QImage>
#include <QTest>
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

} // namespace

// The report lists of the platform and income windows: a selected row stays readable.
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
};

QTEST_MAIN(TestListContrast)
#include "tst_listcontrast.moc"
