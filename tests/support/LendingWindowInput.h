#pragma once

// Real keyboard and mouse input for the window tests of the lending windows (header only:
// it needs the widgets, which the support library does not link).

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <QTreeWidget>

namespace LendingInput {

// Types text key by key into the focused widget; other than QTest::keyClicks it also carries
// characters outside Latin-1 (platform names). "\b" is backspace.
inline void typeText(QWidget* widget, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\b') {
            QTest::keyClick(widget, Qt::Key_Backspace);
            continue;
        }
        const Qt::Key key = c.unicode() < 0x7f ? Qt::Key(c.toUpper().unicode()) : Qt::Key_unknown;
        QTest::sendKeyEvent(QTest::Click, widget, key, QString(c), Qt::NoModifier);
    }
}

// Focuses the line edit as a click would, selects everything and types over it.
inline void typeOver(QLineEdit* edit, const QString& text)
{
    edit->setFocus(Qt::MouseFocusReason);
    edit->selectAll();
    typeText(edit, text);
}

// Chooses a combo box entry with the arrow keys, as a user without the mouse does; the entry
// is chosen (and reported) even when it was already current.
inline void choose(QComboBox* combo, int index)
{
    combo->setFocus(Qt::TabFocusReason);
    if (combo->currentIndex() == index && combo->count() > 1)
        QTest::keyClick(combo, index > 0 ? Qt::Key_Up : Qt::Key_Down);
    while (combo->currentIndex() < index)
        QTest::keyClick(combo, Qt::Key_Down);
    while (combo->currentIndex() > index)
        QTest::keyClick(combo, Qt::Key_Up);
}

inline void clickLine(QTreeWidget* list, int line)
{
    QTreeWidgetItem* item = list->topLevelItem(line);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
}

// Every line of a list, its visible and hidden columns joined by "|".
inline QStringList lines(const QTreeWidget* list, int firstColumn = 0)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i) {
        QStringList cells;
        for (int column = firstColumn; column < list->columnCount(); ++column)
            cells << list->topLevelItem(i)->text(column);
        out << cells.join(u'|');
    }
    return out;
}

} // namespace LendingInput
