/*
 * Paints the program's pictures at run time with QPainter. The small pictures are functions that
 * draw in the coordinates of a 32 x 32 grid, and their callers scale the painter first, so one
 * function serves every size. Each function sets its own pen and brush before drawing. Only the
 * program icon is kept after its first use; the other icons are drawn anew on each request. The
 * two large pictures are painted at the size asked for, with the program icon placed on top.
 */
#include "windowkit/Artwork.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace Artwork {

namespace {

const QColor kBlue(41, 98, 176);
const QColor kGold(232, 178, 46);
const QColor kRed(196, 48, 43);
const QColor kGreen(46, 139, 87);

using Draw = void (*)(QPainter&);

QIcon drawnIcon(Draw draw)
{
    QIcon icon;
    // Each size is drawn by itself instead of being shrunk from a larger one, which keeps the
    // lines sharp: a pen 2 wide becomes 1 pixel at side 16 and 3 pixels at side 48.
    for (int side : {16, 24, 32, 48}) {
        QPixmap pixmap(side, side);
        // A new pixmap has undefined contents, so it is cleared before anything is drawn on it.
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        // The divisor has to be a floating-point number: in whole numbers 16 / 32 would be 0 and
        // the picture would vanish.
        p.scale(side / 32.0, side / 32.0);
        draw(p);
        // Painting has to be finished before the icon takes the pixmap.
        p.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

// Every picture is drawn on a 32 x 32 grid.
void drawProgram(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kBlue);
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 6, 6);
    p.setBrush(kGold);
    p.drawEllipse(QRectF(7, 7, 18, 18));
    p.setPen(QPen(kBlue, 2.4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    // The two arms of a ¥ sign on the gold coin; the stem and the crossbar follow.
    p.drawPolyline(QPolygonF({QPointF(12, 10.5), QPointF(16, 15.5), QPointF(20, 10.5)}));
    p.drawLine(QPointF(16, 15.5), QPointF(16, 22));
    p.drawLine(QPointF(12.5, 16.5), QPointF(19.5, 16.5));
}

void drawOverview(QPainter& p)
{
    p.setPen(QPen(Qt::white, 1));
    p.setBrush(kBlue);
    // Angles are in sixteenths of a degree, from three o'clock, with positive ones
    // counterclockwise. Blue runs from the top through 250 degrees, and gold takes the other 110
    // clockwise. The gold box lies 2 units further right, which sets that slice apart.
    p.drawPie(QRectF(3, 3, 26, 26), 90 * 16, 250 * 16);
    p.setBrush(kGold);
    p.drawPie(QRectF(5, 3, 26, 26), 90 * 16, -110 * 16);
}

void drawLoanDetails(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(5.5, 3.5, 21, 25));
    p.setPen(QPen(kBlue, 2));
    for (int y : {9, 14, 19, 24})
        p.drawLine(QPointF(9, y), QPointF(23, y));
}

void drawStatistics(QPainter& p)
{
    p.setPen(Qt::NoPen);
    const struct {
        qreal x, height;
        QColor colour;
    } bars[] = {{4, 10, kBlue}, {11.5, 18, kGreen}, {19, 24, kRed}};
    for (const auto& bar : bars) {
        p.setBrush(bar.colour);
        // y grows downwards, so a bar starts at 28 minus its height: the one 18 high reaches from
        // 10 to 28, just above the base line.
        p.drawRect(QRectF(bar.x, 28 - bar.height, 6, bar.height));
    }
    p.setPen(QPen(QColor(70, 70, 70), 1.5));
    p.drawLine(QPointF(2, 28.5), QPointF(30, 28.5));
}

void drawMonthly(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(3.5, 5.5, 25, 23), 2, 2);
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    p.drawRect(QRectF(4, 6, 24, 6));
    p.setBrush(kBlue);
    // The last cell starts at x = 6.5 + 3 * 5.5 = 23 and y = 14.5 + 2 * 4.5 = 23.5, so the grid
    // ends at 26 both ways, inside the frame.
    for (int row = 0; row < 3; ++row) {
        for (int col = 0; col < 4; ++col)
            p.drawRect(QRectF(6.5 + col * 5.5, 14.5 + row * 4.5, 3, 2.5));
    }
}

// A clock past its hour, over a red band: instalments past due.
void drawOverdue(QPainter& p)
{
    p.setPen(Qt::NoPen);
    p.setBrush(kRed);
    // 150 degrees clockwise from the top is five o'clock. The clock face is painted over this pie
    // and leaves a red band 3.5 wide around it.
    p.drawPie(QRectF(3, 3, 26, 26), 90 * 16, -150 * 16);
    p.setPen(QPen(QColor(60, 60, 60), 1.5));
    p.setBrush(Qt::white);
    p.drawEllipse(QRectF(6.5, 6.5, 19, 19));
    p.setPen(QPen(QColor(40, 40, 40), 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(16, 9.5));
    p.setPen(QPen(kRed, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(16, 16), QPointF(21, 19));
}

void drawCalculator(QPainter& p)
{
    p.setPen(QPen(QColor(60, 60, 60), 1));
    p.setBrush(QColor(220, 222, 226));
    p.drawRoundedRect(QRectF(6.5, 2.5, 19, 27), 2, 2);
    p.setBrush(QColor(190, 230, 190));
    p.drawRect(QRectF(9, 5, 14, 5));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 70, 70));
    for (int row = 0; row < 4; ++row) {
        for (int col = 0; col < 3; ++col)
            p.drawRect(QRectF(9 + col * 5, 13 + row * 4, 3.5, 2.5));
    }
}

void drawTextEditor(QPainter& p)
{
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(255, 252, 220));
    p.drawRect(QRectF(4.5, 3.5, 19, 25));
    p.setPen(QPen(QColor(120, 120, 120), 1.2));
    for (int y : {9, 13, 17, 21})
        p.drawLine(QPointF(7.5, y), QPointF(20.5, y));
    // Drawn last, because the pen lies across the edge of the page.
    p.setPen(QPen(kGold, 3.5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(28, 9), QPointF(17, 25));
}

void drawExit(QPainter& p)
{
    p.setPen(QPen(kRed, 3.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // From 120 degrees the arc runs 300 counterclockwise and ends at 60, leaving a gap of 60
    // degrees at the top for the upright line.
    p.drawArc(QRectF(5, 6, 22, 22), 120 * 16, 300 * 16);
    p.drawLine(QPointF(16, 3.5), QPointF(16, 15));
}

} // namespace

QIcon programIcon()
{
    // Drawn at the first call and shared afterwards. Pixmaps need the running GUI application, so
    // that call must not come before it exists.
    static const QIcon icon = drawnIcon(drawProgram);
    return icon;
}

QImage programIconImage(int side)
{
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    // A new image is uninitialised too, and the corners around the rounded square must stay
    // transparent.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(side / 32.0, side / 32.0);
    drawProgram(p);
    p.end();
    return image;
}

QIcon picture(Picture picture)
{
    // There is no default case, so compilers can warn when a new Picture is not handled; a value
    // outside the enum gets an empty icon.
    switch (picture) {
    case Picture::Overview:
        return drawnIcon(drawOverview);
    case Picture::LoanDetails:
        return drawnIcon(drawLoanDetails);
    case Picture::Statistics:
        return drawnIcon(drawStatistics);
    case Picture::Monthly:
        return drawnIcon(drawMonthly);
    case Picture::Overdue:
        return drawnIcon(drawOverdue);
    case Picture::Calculator:
        return drawnIcon(drawCalculator);
    case Picture::TextEditor:
        return drawnIcon(drawTextEditor);
    case Picture::Exit:
        return drawnIcon(drawExit);
    }
    return {};
}

QPixmap loginBackground(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(24, 62, 122));
    sky.setColorAt(0.72, QColor(64, 128, 196));
    // Two stops almost at the same place make a hard edge instead of a blend: at a height of 400
    // the light floor starts at y = 288.
    sky.setColorAt(0.72001, QColor(238, 241, 245));
    sky.setColorAt(1, QColor(222, 227, 234));
    p.fillRect(pixmap.rect(), sky);

    // A rising line of coins: what the ledger is about.
    p.setPen(Qt::NoPen);
    for (int i = 0; i < 6; ++i) {
        const qreal x = size.width() * 0.52 + i * 34;
        // The stacks grow from 3 coins to 13. They stand 34 apart with coins 28 wide, which leaves
        // gaps of 6.
        const qreal stack = 3 + i * 2;
        for (int c = 0; c < stack; ++c) {
            p.setBrush(c % 2 ? kGold : kGold.darker(115));
            // Each coin lies 7 above the one before and is 10 high, so drawing from the bottom up
            // lets it cover the rim of the coin below.
            p.drawEllipse(QRectF(x, size.height() * 0.68 - c * 7, 28, 10));
        }
    }

    p.drawPixmap(QPoint(36, 48), programIcon().pixmap(48, 48));
    QFont title(QStringLiteral("Arial"), 30, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    // Given a point, drawText puts the left end of the baseline there, not the top left corner of
    // the text.
    p.drawText(QPoint(96, 88), QStringLiteral("Corvalt"));
    QFont subtitle = title;
    subtitle.setPointSize(14);
    subtitle.setBold(false);
    p.setFont(subtitle);
    p.setPen(QColor(220, 230, 245));
    p.drawText(QPoint(98, 118), QStringLiteral("网贷记账"));
    return pixmap;
}

QPixmap aboutBanner(const QSize& size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, size.width(), 0);
    band.setColorAt(0, QColor(24, 62, 122));
    band.setColorAt(1, QColor(64, 128, 196));
    p.fillRect(pixmap.rect(), band);
    // Leaves at least 6 pixels above and below the icon: a banner 40 high gets one of 28 at y = 6,
    // and a banner 80 high one of 48 at y = 16.
    const int side = qMin(48, size.height() - 12);
    p.drawPixmap(QPoint(14, (size.height() - side) / 2), programIcon().pixmap(side, side));
    QFont title(QStringLiteral("Arial"), 18, QFont::Bold);
    p.setFont(title);
    p.setPen(Qt::white);
    // The icon ends at 14 + side, so the text starts 14 pixels to the right of it.
    p.drawText(QRect(side + 28, 0, size.width() - side - 28, size.height()), Qt::AlignVCenter | Qt::AlignLeft,
               QStringLiteral("Corvalt 网贷记账"));
    return pixmap;
}

} // namespace Artwork
