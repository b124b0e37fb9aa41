/*
 * Gives the lending dialogs their common look: a fixed-size window, title band, side picture,
 * report lists, labels and edit fields. Measures come in as twips and pass through px() before
 * they reach Qt. New widgets are children of the dialog or parent handed in, which deletes them,
 * so callers must not. A list is built first and refitted with fitColumnsToText() once it has
 * rows; centring relies on the window size being set already.
 */
#include "lending/ui/LendingDecor.h"

#include "base/ProgramFolder.h"
#include "base/Prompts.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QTreeWidget>

#include <algorithm>

namespace LendingDecor {

void setUpWindow(QDialog* dialog, QWidget* opener, int widthTwips, int heightTwips)
{
    dialog->setWindowTitle(programTitle());
    // The opener may be null; the application's icon is used then.
    dialog->setWindowIcon(opener ? opener->window()->windowIcon() : QApplication::windowIcon());
    // Replaces all earlier flags. CustomizeWindowHint switches off the default title bar buttons,
    // so only those named here remain. Changing flags hides a window that is already visible, so
    // this belongs before showing it.
    dialog->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint);
    QFont font = dialog->font();
    // Families are tried in order: the first two are the Chinese and English names of one font,
    // the others serve systems without it.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Sans CJK SC"),
                      QStringLiteral("WenQuanYi Micro Hei")});
    font.setPointSize(9);
    dialog->setFont(font);
    dialog->setFixedSize(px(widthTwips), px(heightTwips));
}

QLabel* addTitleBand(QDialog* dialog, const QString& title, int widthTwips)
{
    auto* band = new QWidget(dialog);
    band->setObjectName(QStringLiteral("Picture3"));
    band->setGeometry(0, 0, px(widthTwips), px(495));
    // A plain child widget lets its parent's background show through; without this the highlight
    // colour set below would not be painted.
    band->setAutoFillBackground(true);
    QPalette bandPalette = band->palette();
    bandPalette.setColor(QPalette::Window, bandPalette.color(QPalette::Highlight));
    band->setPalette(bandPalette);

    auto* label = new QLabel(title, band);
    label->setObjectName(QStringLiteral("Label3"));
    QFont font(QStringLiteral("Arial"));
    font.setPointSizeF(10.5);
    font.setBold(true);
    label->setFont(font);
    QPalette labelPalette = label->palette();
    labelPalette.setColor(QPalette::WindowText, Qt::white);
    label->setPalette(labelPalette);
    label->setGeometry(px(240), px(120), px(1695), px(255));
    return label;
}

QLabel* addSidePicture(QDialog* dialog, int heightTwips)
{
    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("Picture1"));
    picture->setGeometry(0, px(480), px(1695), px(heightTwips));
    picture->setFrameShape(QFrame::StyledPanel);
    picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    const QPixmap image(ProgramFolder::file(QStringLiteral("bg/bg1.jpg")));
    // A file that cannot be loaded gives a null pixmap and leaves the framed panel empty.
    // Otherwise the image is scaled to cover the panel and the excess cut off at the right or
    // bottom: a 200x100 image on a 100x100 panel keeps its left half.
    if (!image.isNull())
        picture->setPixmap(image.scaled(picture->size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation)
                               .copy(QRect(QPoint(0, 0), picture->size())));
    return picture;
}

QTreeWidget* addReportList(QWidget* parent, const QString& objectName, const QStringList& headers,
                           const QList<int>& widthsTwips)
{
    auto* list = new QTreeWidget(parent);
    list->setObjectName(objectName);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAllColumnsShowFocus(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list->setColumnCount(int(headers.size()));
    list->setHeaderLabels(headers);
    list->header()->setStretchLastSection(false);
    list->header()->setSectionsMovable(false);
    // Grid lines between the cells, as a report list shows them. A style sheet on the items
    // leaves their selected look to the style, which may pair a pale highlight with white text:
    // the selected row gets dark text on pale blue, readable with or without focus.
    list->setStyleSheet(QStringLiteral("QTreeView::item { border-right: 1px solid #d8d8d8;"
                                       " border-bottom: 1px solid #d8d8d8; }"
                                       " QTreeView::item:selected { background: #cce4f7; color: black; }"));
    for (int column = 0; column < headers.size(); ++column) {
        // value() gives 0 past the end of the list, so a column without a width is hidden just
        // like one with width 0. Column 0 is hidden whatever its width.
        const int width = widthsTwips.value(column);
        list->setColumnHidden(column, column == 0 || width == 0);
        list->setColumnWidth(column, px(width));
        if (column > 0)
            list->headerItem()->setTextAlignment(column, Qt::AlignCenter);
    }
    return list;
}

void fitColumnsToText(QTreeWidget* list, const QList<int>& widthsTwips)
{
    const QFontMetrics metrics(list->font());
    constexpr int padding = 16; // the cell's margins and grid line
    for (int column = 0; column < list->columnCount(); ++column) {
        if (list->isColumnHidden(column))
            continue;
        // Digits are equally wide in the fonts the lists use, so the longest text is measured
        // rather than all of them: a schedule of 1825 rows refits at every keystroke.
        QString longest = list->headerItem()->text(column);
        for (int row = 0; row < list->topLevelItemCount(); ++row) {
            const QString text = list->topLevelItem(row)->text(column);
            if (text.size() > longest.size())
                longest = text;
        }
        // The heading is measured again in the header's own font, which may be wider than the
        // list's.
        const int needed = std::max(metrics.horizontalAdvance(longest),
                                    QFontMetrics(list->header()->font()).horizontalAdvance(
                                        list->headerItem()->text(column)))
            + padding;
        // The designed width is the minimum. It is compared afresh on each call, so a column
        // widened for a long text shrinks back once that text is gone.
        list->setColumnWidth(column, std::max(px(widthsTwips.value(column)), needed));
    }
}

QLabel* addLabel(QWidget* parent, const QString& objectName, const QString& text, int left, int top, int width,
                 int height)
{
    auto* label = new QLabel(text, parent);
    label->setObjectName(objectName);
    // A width of 0 or less means the label takes the size of its text, and the height is ignored.
    if (width > 0) {
        label->setGeometry(px(left), px(top), px(width), px(height));
    } else {
        label->move(px(left), px(top));
        label->adjustSize();
    }
    return label;
}

QLineEdit* addLineEdit(QWidget* parent, const QString& objectName, int left, int top, int width, const QString& text)
{
    auto* edit = new QLineEdit(text, parent);
    edit->setObjectName(objectName);
    edit->setGeometry(px(left), px(top), px(width), px(345));
    return edit;
}

void centreOnScreen(QDialog* dialog)
{
    const QScreen* screen = dialog->screen() ? dialog->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The frame rectangle is used because move() places the frame's corner, not that of the
    // contents. Centring in the available area leaves out space taken by a taskbar.
    QRect frame = dialog->frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    dialog->move(frame.topLeft());
}

} // namespace LendingDecor
