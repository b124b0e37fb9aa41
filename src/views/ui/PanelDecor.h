#pragma once

#include <QString>

class QLabel;
class QVBoxLayout;
class QWidget;

// Builds a view's white left panel from top to bottom: headings with their grey bar, section
// captions, the bold value labels under them, and a last widget that takes the rest.
class PanelDecor {
public:
    explicit PanelDecor(QWidget* panel);

    // A heading such as "统计信息" with the grey bar (objectName barName) under it.
    void heading(const QString& objectName, const QString& text, const QString& barName);
    // A caption such as "回款信息：".
    QLabel* section(const QString& objectName, const QString& text);
    // A bold Arial 9 value label in colour rgb, indented under the last caption.
    QLabel* value(const QString& objectName, int rgb);
    // A caption and its value label on one line, as "待收总额：" and its total.
    QLabel* captionedValue(const QString& captionName, const QString& caption, const QString& valueName, int rgb);
    // A widget under the rest, taking the panel's remaining height.
    void fill(QWidget* widget);

    // Narrow margins and indents for a panel that gave way to its list, the usual ones again
    // at its full width: the texts and the chart keep what width there is.
    static void setCompact(QWidget* panel, bool compact);

private:
    QLabel* makeValue(const QString& objectName, int rgb);

    QWidget* m_panel;
    QVBoxLayout* m_layout;
};
