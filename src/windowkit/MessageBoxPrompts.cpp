/*
 * Answers the program's prompts with modal Qt windows: each call opens one, waits until it closes
 * and returns what the user chose. Where the answer is optional, cancelling gives an empty
 * optional, which callers can tell from an empty text. Each window gets its parent from
 * asWidget(), and the message boxes are also widened by makeRoomForTitle() before they run.
 */
#include "windowkit/MessageBoxPrompts.h"

#include "windowkit/EarlyRepaymentForm.h"

#include <QApplication>
#include <QDateEdit>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLabel>
#include <QMainWindow>
#include <QVBoxLayout>
#include <QGridLayout>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <algorithm>

namespace {

// The window a box or dialog stands over: the asking widget (or the nearest widget above an
// object that is none), when it shows. A window still being made, or one already hidden, has no
// place on the screen yet, and a box over it would open in a corner: the active window (or the
// main window) takes it instead.
QWidget* asWidget(QObject* parent)
{
    QWidget* widget = nullptr;
    // The climb stops at the first widget, visible or not; if that one is hidden, its own parents
    // are not tried and the fallbacks below take over.
    for (QObject* o = parent; o && !widget; o = o->parent())
        widget = qobject_cast<QWidget*>(o);
    if (widget && widget->isVisible())
        return widget;
    if (QWidget* active = QApplication::activeWindow())
        return active;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->isVisible() && qobject_cast<QMainWindow*>(top))
            return top;
    }
    // With no visible window to use, this is the hidden widget or nullptr; a null parent gives a
    // box that stands alone.
    return widget;
}

QMessageBox::Icon boxIcon(Prompts::Icon icon)
{
    switch (icon) {
    case Prompts::Icon::Information:
        return QMessageBox::Information;
    case Prompts::Icon::Warning:
        return QMessageBox::Warning;
    case Prompts::Icon::Stop:
        return QMessageBox::Critical;
    case Prompts::Icon::Question:
        return QMessageBox::Question;
    case Prompts::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

// A box sized to a short text is narrower than its title bar needs: the window manager would
// cut the title ("错…"). A spacer across the bottom keeps room for the title and the bar's buttons.
void makeRoomForTitle(QMessageBox& box, const QString& title)
{
    // QMessageBox arranges its parts in a grid; with any other layout the box keeps its own width.
    auto* grid = qobject_cast<QGridLayout*>(box.layout());
    if (!grid)
        return;
    // A title 100 pixels wide asks for 100 * 2 + 160 = 360; one of 40 would ask for 240 and gets
    // the minimum of 260.
    const int width = std::max(260, box.fontMetrics().horizontalAdvance(title) * 2 + 160);
    // The spacer has no height and spans all columns of a new last row, so it only widens the box.
    // The layout takes ownership of it.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
}

} // namespace

void MessageBoxPrompts::message(QObject* parent, const QString& text, const QString& title, Icon icon)
{
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Ok, asWidget(parent));
    makeRoomForTitle(box, title);
    box.exec();
}

bool MessageBoxPrompts::question(QObject* parent, const QString& text, const QString& title, Icon icon)
{
    // No is the only button with a rejecting role, so Esc or closing the box counts as No and
    // returns false.
    QMessageBox box(boxIcon(icon), title, text, QMessageBox::Yes | QMessageBox::No, asWidget(parent));
    box.button(QMessageBox::Yes)->setText(QStringLiteral("是(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("否(&N)"));
    makeRoomForTitle(box, title);
    return box.exec() == QMessageBox::Yes;
}

std::optional<QString> MessageBoxPrompts::inputText(QObject* parent, const QString& prompt, const QString& title,
                                                    const QString& initial)
{
    // The text alone cannot show a cancel, because an empty text may also be confirmed; ok tells
    // the two apart.
    bool ok = false;
    const QString text = QInputDialog::getText(asWidget(parent), title, prompt, QLineEdit::Normal, initial, &ok);
    if (!ok)
        return std::nullopt;
    return text;
}

std::optional<QDate> MessageBoxPrompts::askDate(QObject* parent, const QString& prompt, const QString& title,
                                                const QDate& initial, const QDate& earliest, const QDate& latest)
{
    // The dialog lives on the stack and owns the widgets made below, so they go with it on return
    // and need no delete.
    QDialog dialog(asWidget(parent));
    dialog.setWindowTitle(title);
    auto* layout = new QVBoxLayout(&dialog);
    auto* label = new QLabel(prompt, &dialog);
    layout->addWidget(label);
    auto* field = new QDateEdit(&dialog);
    field->setObjectName(QStringLiteral("dateAnswer"));
    field->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    field->setCalendarPopup(true);
    // As in EarlyRepaymentForm, an invalid bound leaves its side open, and the bounds come before
    // the initial date.
    if (earliest.isValid())
        field->setMinimumDate(earliest);
    if (latest.isValid())
        field->setMaximumDate(latest);
    field->setDate(initial);
    layout->addWidget(field);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    layout->addWidget(buttons);
    field->setFocus();
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return field->date();
}

std::optional<EarlyRepaymentAnswer> MessageBoxPrompts::askEarlyRepayment(QObject* parent,
                                                                         const EarlyRepaymentQuestion& question)
{
    // The form keeps its own copy of the question. Its fields still exist after exec() returns, so
    // answer() can read them then.
    EarlyRepaymentForm form(question, asWidget(parent));
    if (form.exec() != QDialog::Accepted)
        return std::nullopt;
    return form.answer();
}

std::optional<QString> MessageBoxPrompts::chooseFile(QObject* parent, FileChoice choice, const QString& title,
                                                     const QString& suggested, const QString& filter)
{
    const QString file = choice == FileChoice::Open
        ? QFileDialog::getOpenFileName(asWidget(parent), title, suggested, filter)
        : QFileDialog::getSaveFileName(asWidget(parent), title, suggested, filter);
    // QFileDialog reports a cancel as an empty name.
    if (file.isEmpty())
        return std::nullopt;
    return file;
}
