#include "db/PrivateServer.h"

#include "db/Conn.h"
#include "db/DatabaseSettings.h"
#include "db/DbError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QThread>

#include <optional>

namespace PrivateServer {

namespace {

QString g_helper;
std::optional<RestartNotices> g_restart;
bool g_restarting = false; // the helper runs: its own probe must not restart again
bool g_restartedHere = false;

// The helper's status when a Debian package that the server needs is not installed; it then
// names the package as "(Debian package NAME)".
constexpr int kMissingPackage = 3;
// A first start initialises the data folder, which takes a while on a slow disk.
constexpr int kStartTimeoutMs = 180000;

bool answers()
{
    try {
        conn::Connection probe;
        probe.open(conn::ConnectionKind::Server);
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// A server process of this folder runs (it may still refuse connections: being set up, a driver
// registration gone): the pid file names a live mariadbd.
bool serverProcessRuns()
{
    QFile pidFile(folder() + QStringLiteral("/run/mysqld.pid"));
    if (!pidFile.open(QIODevice::ReadOnly))
        return false;
    bool ok = false;
    const qint64 pid = pidFile.readAll().trimmed().toLongLong(&ok);
    if (!ok || pid <= 0)
        return false;
    // "/proc/PID/stat" is "PID (NAME) STATE …"; a killed server that nobody reaped yet is a
    // zombie, gone as far as its clients are concerned.
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray text = stat.readAll();
    const qsizetype nameEnd = text.lastIndexOf(')');
    return text.contains("(mariadbd)") && nameEnd > 0 && text.mid(nameEnd + 2, 1) != "Z";
}

struct HelperRun {
    int exitCode = -1;
    QString errorOutput;
};

HelperRun runHelper(const QString& command, int timeoutMs)
{
    QProcess helper;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The same folder the program reads its settings from, whatever the helper would pick.
    env.insert(QStringLiteral("CORVALT_HOME"), folder());
    helper.setProcessEnvironment(env);
    helper.setStandardOutputFile(QProcess::nullDevice());
    helper.setStandardInputFile(QProcess::nullDevice());
    helper.start(helperPath(), {command});
    HelperRun run;
    if (!helper.waitForStarted()) {
        run.errorOutput = helper.errorString();
        return run;
    }
    if (!helper.waitForFinished(timeoutMs)) {
        helper.kill();
        helper.waitForFinished();
        run.errorOutput = QStringLiteral("timed out");
        return run;
    }
    run.exitCode = helper.exitStatus() == QProcess::NormalExit ? helper.exitCode() : -1;
    run.errorOutput = QString::fromLocal8Bit(helper.readAllStandardError()).trimmed();
    return run;
}

} // namespace

QString helperPath()
{
    if (!g_helper.isEmpty())
        return g_helper;
    const QString programDir = QCoreApplication::applicationDirPath();
    if (programDir.isEmpty())
        return {};
    const QFileInfo installed(programDir + QStringLiteral("/../libexec/corvalt/corvalt-dbserver"));
    return installed.isFile() && installed.isExecutable() ? installed.absoluteFilePath() : QString();
}

void setHelperPath(const QString& path)
{
    g_helper = path;
}

QString folder()
{
    return QFileInfo(DatabaseSettings::filePath()).absolutePath();
}

bool settingsNameThePrivateServer()
{
    if (!QFileInfo::exists(DatabaseSettings::filePath()))
        return true;
    const DatabaseSettings settings = DatabaseSettings::load();
    return !settings.isRemote() && !settings.socket.isEmpty()
        && QDir::cleanPath(settings.socket) == QDir::cleanPath(folder() + QStringLiteral("/run/mysqld.sock"));
}

Start ensureRunning()
{
    Start start;
    // Without settings there is no server to try, and trying would do harm: unixODBC reads
    // where its driver list is (ODBCSYSINI, which the settings give) once per process, so a
    // connection tried before the helper writes the settings would leave the program unable
    // to find the driver the helper registers.
    const bool settingsExist = QFileInfo::exists(DatabaseSettings::filePath());
    if (helperPath().isEmpty() || !settingsNameThePrivateServer() || (settingsExist && answers()))
        return start;
    // A server that runs already is someone else's to stop (scripts/dbserver.sh, an earlier
    // session): the helper only sets up what it lacks.
    const bool wasRunning = serverProcessRuns();
    const HelperRun run = runHelper(QStringLiteral("start"), kStartTimeoutMs);
    if (run.exitCode != 0) {
        start.ok = false;
        start.message = failureMessage(run.exitCode, run.errorOutput);
        return start;
    }
    start.startedHere = !wasRunning;
    return start;
}

QString unreachableAdvice()
{
    const DatabaseSettings settings = DatabaseSettings::load();
    if (settings.isRemote())
        return QStringLiteral("请确认共享数据库服务器（%1）正在运行，并且这台计算机可以通过网络连接它；"
                              "地址可在登录窗口的“连接设置”中修改。")
            .arg(DatabaseSettings::hostsText(settings.hosts));
    if (!settingsNameThePrivateServer())
        return QStringLiteral("请确认设置文件 %1 中的数据库服务器正在运行，并且这台计算机可以连接它。")
            .arg(QDir::toNativeSeparators(DatabaseSettings::filePath()));
    if (helperPath().isEmpty())
        return QStringLiteral("请启动数据库服务器后再试：在 Corvalt 的目录中运行 scripts/dbserver.sh start"
                              "（或重新运行 scripts/run.sh）。");
    if (g_restart)
        return QStringLiteral("请再试一次；如果仍然不行，请退出 Corvalt 后重新启动它。");
    return QStringLiteral("请启动 Corvalt（它会启动自己的数据库服务器），或者在终端中运行 %1 start。")
        .arg(helperPath());
}

void enableRestart(RestartNotices notices)
{
    g_restart = std::move(notices);
}

void disableRestart()
{
    g_restart.reset();
}

Restart restartAfterLoss()
{
    Restart restart;
    // Only the user's own actions restart: work on another thread (a backup under its busy
    // panel) reports the loss, and the notices speak through the windows of the main thread.
    const QCoreApplication* app = QCoreApplication::instance();
    const bool mainThread = app && QThread::currentThread() == app->thread();
    if (!g_restart || g_restarting || !mainThread || helperPath().isEmpty() || !settingsNameThePrivateServer()
        || serverProcessRuns())
        return restart;
    g_restarting = true;
    if (g_restart->starting)
        g_restart->starting();
    const HelperRun run = runHelper(QStringLiteral("start"), kStartTimeoutMs);
    g_restarting = false;
    const bool started = run.exitCode == 0;
    if (g_restart->finished)
        g_restart->finished(started);
    if (!started) {
        restart.outcome = Restart::Outcome::Failed;
        restart.message = failureMessage(run.exitCode, run.errorOutput);
        return restart;
    }
    g_restartedHere = true;
    restart.outcome = Restart::Outcome::Restarted;
    return restart;
}

bool restartedHere()
{
    return g_restartedHere;
}

void stopIfIdle()
{
    if (!helperPath().isEmpty())
        runHelper(QStringLiteral("stop-if-idle"), 60000);
}

QString failureMessage(int exitCode, const QString& errorOutput)
{
    static const QRegularExpression package(QStringLiteral("\\(Debian package ([a-z0-9.+-]+)\\)"));
    const QRegularExpressionMatch missing = package.match(errorOutput);
    if (exitCode == kMissingPackage && missing.hasMatch()) {
        const QString name = missing.captured(1);
        return QStringLiteral("Corvalt 无法启动它的数据库服务器：没有安装软件包 %1。\n\n"
                              "请先安装它（例如在终端中运行 sudo apt install %1），然后再启动 Corvalt。")
            .arg(name);
    }
    // The helper's own words are English; the tail of what it said shows what went wrong, and
    // the server's log the rest.
    QStringList lines = errorOutput.split(u'\n', Qt::SkipEmptyParts);
    if (lines.size() > 6)
        lines = lines.mid(lines.size() - 6);
    QString message = QStringLiteral("Corvalt 无法启动它的数据库服务器（数据文件夹 %1）。\n\n%2")
                          .arg(QDir::toNativeSeparators(folder()), lines.join(u'\n'));
    const QString log = folder() + QStringLiteral("/mysqld.err");
    if (QFileInfo::exists(log))
        message += QStringLiteral("\n\n数据库服务器的记录：%1").arg(QDir::toNativeSeparators(log));
    return message;
}

} // namespace PrivateServer
