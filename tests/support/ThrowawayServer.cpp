/*
 * Runs a database server through a shell script and controls its process with signals. start and
 * stop go through script, while kill, freeze and thaw read the process id afresh from the pid file
 * and do nothing without one. start also sets CORVALT_DB_CONFIG for the whole process, and stop
 * leaves it set.
 */
#include "ThrowawayServer.h"

#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>
#include <cstdio>

ThrowawayServer::ThrowawayServer(QString home)
    : m_home(std::move(home))
{
}

bool ThrowawayServer::script(const QString& command) const
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove(QStringLiteral("CORVALT_DB_FAST"));
    env.insert(QStringLiteral("CORVALT_HOME"), m_home);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.start(QStringLiteral("bash"), {QStringLiteral(CORVALT_SOURCE_DIR "/scripts/dbserver.sh"), command});
    // A timeout after five minutes, a crash and a non-zero exit code all count as failure.
    if (!process.waitForFinished(300000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        std::fprintf(stderr, "dbserver.sh %s failed\n", qPrintable(command));
        return false;
    }
    return true;
}

bool ThrowawayServer::start()
{
    if (!script(QStringLiteral("start")))
        return false;
    qputenv("CORVALT_DB_CONFIG", QFile::encodeName(m_home + QStringLiteral("/database.ini")));
    return true;
}

bool ThrowawayServer::stop() { return script(QStringLiteral("stop")); }

// Gives 0 when the pid file is missing or holds no number, which the callers take as no server.
qint64 ThrowawayServer::pid() const
{
    QFile file(m_home + QStringLiteral("/run/mysqld.pid"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    return file.readAll().trimmed().toLongLong();
}

namespace {

// A killed process keeps its /proc entry as a zombie, state Z, until its parent collects it; that
// counts as gone too.
bool gone(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray text = stat.readAll();
    // The process name stands in parentheses and may itself contain a parenthesis, so the state is
    // looked for after the last one: in 12 (a) b) Z it is two bytes on.
    const qsizetype end = text.lastIndexOf(')');
    return end > 0 && text.mid(end + 2, 1) == "Z";
}

} // namespace

void ThrowawayServer::kill()
{
    const qint64 server = pid();
    // Zero and negative ids would address groups of processes.
    if (server <= 0)
        return;
    ::kill(pid_t(server), SIGKILL);
    // Gone for good before the next start, which would otherwise wait for its file locks.
    for (int i = 0; i < 6000 && !gone(server); ++i)
        QThread::msleep(5);
}

void ThrowawayServer::freeze()
{
    if (const qint64 server = pid(); server > 0)
        ::kill(pid_t(server), SIGSTOP);
}

void ThrowawayServer::thaw()
{
    if (const qint64 server = pid(); server > 0)
        ::kill(pid_t(server), SIGCONT);
}
