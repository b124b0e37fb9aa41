#include "failure/ui/StatusMark.h"

#include <QHash>
#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

namespace StatusMark {

namespace {

QPixmap draw(int colour, int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal edge = size / 8.0;
    painter.setPen(QPen(Qt::white, edge));
    painter.setBrush(QColor::fromRgb(QRgb(colour)));
    painter.drawEllipse(QRectF(edge / 2, edge / 2, size - edge, size - edge));
    // The "!" tells the mark from a plain dot of colour, for readers who do not see the colour.
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::white);
    const qreal bar = size / 8.0;
    const qreal centre = size / 2.0;
    painter.drawRect(QRectF(centre - bar / 2, size * 0.22, bar, size * 0.36));
    painter.drawRect(QRectF(centre - bar / 2, size * 0.66, bar, bar));
    return pixmap;
}

} // namespace

QIcon icon(const QString& status)
{
    const int colour = PlatformStatus::markColour(status);
    if (colour < 0)
        return {};
    // Drawn once per status: the lists ask for every visible cell at each paint.
    static QHash<int, QIcon> icons;
    auto it = icons.find(colour);
    if (it == icons.end()) {
        QIcon made;
        // The same picture on a selected row: the icon's own selected look tints it with the
        // highlight, which takes the contrast away.
        for (int size : {Size, Size * 2}) {
            const QPixmap pixmap = draw(colour, size);
            made.addPixmap(pixmap, QIcon::Normal);
            made.addPixmap(pixmap, QIcon::Selected);
        }
        it = icons.insert(colour, made);
    }
    return *it;
}

void markItem(QTreeWidgetItem* item, int column, const PlatformStatus::Current& current, bool tipEvery)
{
    const bool marked = current.status != PlatformStatus::normal();
    if (marked)
        item->setIcon(column, icon(current.status));
    if (marked || tipEvery)
        item->setToolTip(column, PlatformStatus::describe(current));
}

} // namespace StatusMark
