/*
 * Stacks labels, grey bars and a filling widget in a vertical layout on a given panel. Each call
 * appends below what is already there, so the order of calls is the order on screen. Widgets and
 * layout belong to the panel through Qt's parent relation, so a PanelDecor is needed only while
 * the panel is built. Indented value labels carry a dynamic property by which the static
 * setCompact finds them later.
 */
#include "views/ui/PanelDecor.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QVariant>
#include <QVBoxLayout>

namespace {
constexpr int LeftMargin = 28, CompactLeftMargin = 8;
constexpr int ValueIndent = 24, CompactValueIndent = 10;
constexpr char IndentedProperty[] = "corvaltIndented";
} // namespace

// The panel must not have a layout yet, since Qt does not install a second one.
PanelDecor::PanelDecor(QWidget* panel)
    : m_panel(panel)
    , m_layout(new QVBoxLayout(panel))
{
    m_layout->setContentsMargins(LeftMargin, 12, 8, 8);
    m_layout->setSpacing(6);
}

void PanelDecor::setCompact(QWidget* panel, bool compact)
{
    if (QLayout* layout = panel->layout()) {
        // Only the sides change: 28 and 8 become 8 and 4 when compact, while top and bottom keep
        // their values.
        const QMargins m = layout->contentsMargins();
        layout->setContentsMargins(compact ? CompactLeftMargin : LeftMargin, m.top(), compact ? 4 : 8, m.bottom());
    }
    for (QLabel* label : panel->findChildren<QLabel*>()) {
        // Headings, section captions and the values of captionedValue lack the property, so their
        // margins stay as they are.
        if (label->property(IndentedProperty).toBool())
            label->setContentsMargins(compact ? CompactValueIndent : ValueIndent, 0, 0, 0);
    }
}

void PanelDecor::heading(const QString& objectName, const QString& text, const QString& barName)
{
    auto* label = new QLabel(text, m_panel);
    label->setObjectName(objectName);
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
    auto* bar = new QFrame(m_panel);
    bar->setObjectName(barName);
    bar->setFixedHeight(9);
    // Without this the grey Window colour set below would not be painted.
    bar->setAutoFillBackground(true);
    QPalette grey = bar->palette();
    grey.setColor(QPalette::Window, QColor(224, 224, 224));
    bar->setPalette(grey);
    m_layout->addSpacing(6);
    m_layout->addWidget(label);
    m_layout->addWidget(bar);
}

QLabel* PanelDecor::section(const QString& objectName, const QString& text)
{
    auto* label = new QLabel(text, m_panel);
    label->setObjectName(objectName);
    label->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    m_layout->addSpacing(8);
    m_layout->addWidget(label);
    return label;
}

// Leaves the label outside any layout; value and captionedValue each place it in their own way.
QLabel* PanelDecor::makeValue(const QString& objectName, int rgb)
{
    auto* label = new QLabel(m_panel);
    label->setObjectName(objectName);
    QFont font(QStringLiteral("Arial"), 9);
    font.setBold(true);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(QRgb(rgb)));
    label->setPalette(palette);
    return label;
}

QLabel* PanelDecor::value(const QString& objectName, int rgb)
{
    QLabel* label = makeValue(objectName, rgb);
    label->setWordWrap(true);
    label->setContentsMargins(ValueIndent, 0, 0, 0);
    label->setProperty(IndentedProperty, true);
    m_layout->addWidget(label);
    return label;
}

QLabel* PanelDecor::captionedValue(const QString& captionName, const QString& caption, const QString& valueName,
                                   int rgb)
{
    auto* row = new QHBoxLayout;
    auto* label = new QLabel(caption, m_panel);
    label->setObjectName(captionName);
    label->setFont(QFont(QStringLiteral("微软雅黑"), 9));
    QLabel* value = makeValue(valueName, rgb);
    row->addWidget(label);
    // Stretch 1 gives the value the rest of the line.
    row->addWidget(value, 1);
    m_layout->addLayout(row);
    return value;
}

void PanelDecor::fill(QWidget* widget)
{
    // The other items have stretch 0, so this widget gets the spare height; a second call would
    // have to share it.
    m_layout->addWidget(widget, 1);
}
