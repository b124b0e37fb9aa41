#include "StartUp.h"
#include "TerminationSignal.h"
#include "backup/ui/BackupActions.h"
#include "backup/ui/BusyPanel.h"
#include "base/ProgramFolder.h"
#include "base/Prompts.h"
#include "base/SingleInstance.h"
#include "db/PrivateServer.h"
#include "windowkit/ChineseInterface.h"
#include "windowkit/MessageBoxPrompts.h"

#include <QApplication>
#include <QFileInfo>

#include <cstdio>

static bool haveDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")
        || !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

int main(int argc, char* argv[])
{
    if (!haveDisplay()) {
        std::fputs("Corvalt is a desktop program and needs a display: none was found (DISPLAY is not set).\n"
                   "Corvalt 需要图形界面：没有找到可用的显示器。\n",
                   stderr);
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Corvalt"));
    QApplication::setApplicationVersion(QStringLiteral(CORVALT_VERSION));
    // The desktop entry the window belongs to (its icon and name in a Wayland session's panels).
    QApplication::setDesktopFileName(QStringLiteral("org.corvalt.Corvalt"));
    ChineseInterface::install();
    MessageBoxPrompts messageBoxes;
    setPrompts(&messageBoxes);

    SingleInstance instance;
    if (!instance.acquired()) {
        prompts().message(nullptr, QStringLiteral("程序已经运行！"), QStringLiteral("错误！"), Prompts::Icon::Stop);
        return 1;
    }
    // Installed and started from the menu, nothing has started the database server yet. Its
    // first start makes the private database, which takes a while: a panel says so meanwhile
    // (and not at all when the server answers at once).
    PrivateServer::Start server;
    const bool firstStart = !QFileInfo::exists(PrivateServer::folder() + QStringLiteral("/mysql"));
    const QString failed = runBusy(
        nullptr, QStringLiteral("Corvalt"),
        [&](const backup::Progress& progress) {
            progress(-1, firstStart ? QStringLiteral("正在初始化数据库……") : QStringLiteral("正在启动数据库……"));
            server = PrivateServer::ensureRunning();
        },
        300);
    if (!failed.isEmpty())
        server = {false, false, failed};
    if (!server.ok) {
        prompts().message(nullptr, server.message, QStringLiteral("错误！"), Prompts::Icon::Stop);
        return 1;
    }
    TerminationSignal::quitEventLoopOnSignal();
    StartUp::showFirstWindow();
    const int status = app.exec();
    // However the program was ended: a session that changed the ledger leaves a backup.
    BackupActions::backUpAtProgramEnd();
    if (server.startedHere || PrivateServer::restartedHere())
        PrivateServer::stopIfIdle();
    return status;
}
