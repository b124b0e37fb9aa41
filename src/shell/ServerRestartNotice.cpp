#include "shell/ServerRestartNotice.h"

#include "db/PrivateServer.h"
#include "shell/MainWindow.h"

#include <QApplication>
#include <QStatusBar>

namespace ServerRestartNotice {

namespace {

QStatusBar* shownStatusBar()
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* main = qobject_cast<MainWindow*>(top); main && main->isVisible())
            return main->statusBar();
    }
    return nullptr; // the login window: the wait cursor says it alone
}

} // namespace

void enable()
{
    PrivateServer::RestartNotices notices;
    notices.starting = [] {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        if (QStatusBar* bar = shownStatusBar()) {
            bar->showMessage(QStringLiteral("数据库服务器没有运行，正在重新启动……"));
            // The helper runs on this thread for seconds: paint the words before it starts.
            bar->repaint();
        }
    };
    notices.finished = [](bool started) {
        QApplication::restoreOverrideCursor();
        if (QStatusBar* bar = shownStatusBar()) {
            if (started)
                bar->showMessage(QStringLiteral("数据库服务器已经重新启动。"), ShownMs);
            else
                bar->clearMessage(); // a message box says why
        }
    };
    PrivateServer::enableRestart(std::move(notices));
}

} // namespace ServerRestartNotice
