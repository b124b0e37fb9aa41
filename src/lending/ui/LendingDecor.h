#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QDialog;
class QLabel;
class QLineEdit;
class QTreeWidget;
class QWidget;

// What the lending windows share: geometry given in twips (the unit their layout was drawn in,
// 15 to a pixel at 96 dpi), the caption band, the side picture and the report-style list.
namespace LendingDecor {

constexpr int px(int twips)
{
    return (twips + 7) / 15;
}

// Fixed size, the product name as caption, the opener's icon, no minimise or maximise button.
void setUpWindow(QDialog* dialog, QWidget* opener, int widthTwips, int heightTwips);
// The highlight-coloured band across the top (Picture3) with its white caption (Label3).
QLabel* addTitleBand(QDialog* dialog, const QString& title, int widthTwips);
// The picture down the left side (Picture1), from the program folder; empty when missing.
QLabel* addSidePicture(QDialog* dialog, int heightTwips);
// A report list with the given headers; the first column, hidden, carries each line's key.
// Every other column is centred; widths in twips, 0 hides the column.
QTreeWidget* addReportList(QWidget* parent, const QString& objectName, const QStringList& headers,
                           const QList<int>& widthsTwips);
// Widens each visible column of a report list that is narrower than its widest text (header
// included), so that nothing is cut; columns are never made narrower than their drawn width.
void fitColumnsToText(QTreeWidget* list, const QList<int>& widthsTwips);
// A label at a position in twips, sized to its text unless a size is given.
QLabel* addLabel(QWidget* parent, const QString& objectName, const QString& text, int left, int top, int width = 0,
                 int height = 0);
// A one-line text box, 345 twips high.
QLineEdit* addLineEdit(QWidget* parent, const QString& objectName, int left, int top, int width,
                       const QString& text = {});
// Centres the dialog on the screen it will appear on.
void centreOnScreen(QDialog* dialog);

} // namespace LendingDecor
