#pragma once

// For window tests (header only: it needs the widgets, which the support library does not link).

#include <QApplication>
#include <QTimer>
#include <QWidget>

#include <functional>

namespace modal {

// Runs open, which may show a modal dialog and wait in it, and returns the objectName of the
// modal window it showed (closed again at once); empty when it showed none.
inline QString shownBy(const std::function<void()>& open)
{
    bool opening = true;
    QString shown;
    QTimer::singleShot(0, qApp, [&] {
        if (QWidget* window = QApplication::activeModalWidget(); window && opening) {
            shown = window->objectName();
            window->close();
        }
    });
    open();
    opening = false;
    QCoreApplication::processEvents();
    return shown;
}

} // namespace modal
