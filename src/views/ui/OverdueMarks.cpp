#include "views/ui/OverdueMarks.h"

#include "views/Overdue.h"

#include <QPainter>
#include <QPixmap>

#include <array>

namespace OverdueMarks {

namespace {

// Drawn on a 16 x 16 grid.
QPixmap drawn(int bucket, int side)
{
    const QColor colour = QColor::fromRgb(QRgb(views::overdue::bucketColour(bucket)));
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 16.0, side / 16.0);
    p.setPen(QPen(colour, 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 2.5, 2.5);
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    for (int bar = 0; bar < bucket; ++bar) {
        const double height = 3 + 2 * bar;
        p.drawRect(QRectF(2 + bar * 2.5, 13.5 - height, 2, height));
    }
    return pixmap;
}

} // namespace

QIcon icon(int bucket)
{
    if (bucket < views::overdue::Days1To15 || bucket > views::overdue::Over90)
        return {};
    static std::array<QIcon, views::overdue::BucketCount + 1> icons;
    QIcon& made = icons[bucket];
    if (made.isNull()) {
        // The same picture on a selected row: the style's own selected form would tint it
        // with the highlight, and the colours would no longer tell the buckets apart.
        for (int side : {16, 32}) {
            const QPixmap pixmap = drawn(bucket, side);
            made.addPixmap(pixmap, QIcon::Normal);
            made.addPixmap(pixmap, QIcon::Selected);
        }
    }
    return made;
}

QString text(int bucket)
{
    const QString name = views::overdue::bucketName(bucket);
    return name.isEmpty() ? QString() : QStringLiteral("逾期") + name;
}

} // namespace OverdueMarks
