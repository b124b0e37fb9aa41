#include "backup/ClientPrograms.h"

#include "backup/BackupError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <QCoreApplication>

#include <cerrno>
#include <csignal>

#include <sys/prctl.h>

namespace backup {

namespace {

// What the client said, without the failing statement it echoes between lines of dashes (an
// INSERT of a dump runs to a megabyte): the ERROR line says what went wrong.
QString withoutEchoedStatements(const QString& text)
{
    QStringList kept;
    bool inEcho = false;
    for (const QString& line : text.split(u'\n')) {
        if (line.size() >= 5 && line.count(u'-') == line.size()) {
            inEcho = !inEcho;
            continue;
        }
        if (!inEcho && !line.trimmed().isEmpty())
            kept << line;
    }
    return kept.join(u'\n');
}

QString clientMessage(QProcess& process)
{
    const QString said = withoutEchoedStatements(QString::fromUtf8(process.readAllStandardError())).trimmed();
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 意外终止。%2").arg(QFileInfo(process.program()).fileName(), said);
    return said.isEmpty() ? QStringLiteral("%1 失败（退出码 %2）。")
                                .arg(QFileInfo(process.program()).fileName())
                                .arg(process.exitCode())
                          : said;
}

// A client left running by a restore that was killed could still write into the scratch
// database that the next restore loads: the client ends with the program that started it.
void endWithParent(QProcess& process)
{
    process.setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
}

QString requireProgram(const QString& name)
{
    const QString path = findClientProgram(name);
    if (path.isEmpty())
        throw BackupError(QStringLiteral("找不到数据库工具 %1，请安装 Debian 软件包 mariadb-client。").arg(name));
    return path;
}

void start(QProcess& process, const QString& program, const QStringList& arguments)
{
    process.setProgram(program);
    process.setArguments(arguments);
    endWithParent(process);
    process.start();
    if (!process.waitForStarted(-1))
        throw BackupError(QStringLiteral("无法运行 %1：%2").arg(program, process.errorString()));
}

} // namespace

QString findClientProgram(const QString& name)
{
    const QString onPath = QStandardPaths::findExecutable(name);
    if (!onPath.isEmpty())
        return onPath;
    return QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin"), QStringLiteral("/usr/local/bin"),
                                                 QStringLiteral("/usr/sbin"), QStringLiteral("/bin")});
}

QString ClientOptionFile::quoted(const QString& value)
{
    QString v = value;
    v.replace(u'\\', QStringLiteral("\\\\"));
    v.replace(u'"', QStringLiteral("\\\""));
    return u'"' + v + u'"';
}

void ClientOptionFile::removeLeftovers()
{
    const QDir temp(QDir::tempPath());
    for (const QString& name : temp.entryList({QStringLiteral("corvalt-client-*.cnf")}, QDir::Files)) {
        const pid_t pid = pid_t(name.section(u'-', 2, 2).toLongLong());
        if (pid > 0 && ::kill(pid, 0) != 0 && errno == ESRCH)
            QFile::remove(temp.filePath(name));
    }
}

ClientOptionFile::ClientOptionFile(const DatabaseSettings& settings)
{
    removeLeftovers();
    // Named after this process, so that the file of a program that was killed before it could
    // remove it is known for one and removed by the next.
    QTemporaryFile file(QDir::tempPath()
                        + QStringLiteral("/corvalt-client-%1-XXXXXX.cnf").arg(QCoreApplication::applicationPid()));
    file.setAutoRemove(false);
    // QTemporaryFile creates its file readable and writable by its owner only.
    if (!file.open())
        throw BackupError(QStringLiteral("无法创建临时文件：%1").arg(file.errorString()));
    m_path = file.fileName();
    QString text = QStringLiteral("[client]\nuser=%1\npassword=%2\nhost=%3\n")
                       .arg(quoted(settings.uid), quoted(settings.pwd), quoted(settings.server));
    if (settings.port > 0)
        text += QStringLiteral("port=%1\n").arg(settings.port);
    if (!settings.socket.isEmpty())
        text += QStringLiteral("socket=%1\n").arg(quoted(settings.socket));
    text += QStringLiteral("default-character-set=utf8mb4\n");
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size() || !file.flush()) {
        file.remove();
        throw BackupError(QStringLiteral("无法写入临时文件：%1").arg(file.errorString()));
    }
}

ClientOptionFile::~ClientOptionFile()
{
    QFile::remove(m_path);
}

void dumpTables(const QString& database, const QStringList& tables,
                const std::function<void(const QByteArray&)>& sink)
{
    const QString program = requireProgram(QStringLiteral("mariadb-dump"));
    const ClientOptionFile options(DatabaseSettings::load());
    QProcess dump;
    // The option file must come first; --single-transaction reads every table as of one
    // moment without locking out the program's writes.
    start(dump, program,
          QStringList{QStringLiteral("--defaults-file=") + options.path(), QStringLiteral("--single-transaction"),
                      QStringLiteral("--skip-lock-tables"), QStringLiteral("--order-by-primary"),
                      QStringLiteral("--skip-dump-date"), QStringLiteral("--skip-comments"), database}
              + tables);
    dump.closeWriteChannel();
    while (dump.state() != QProcess::NotRunning) {
        dump.waitForReadyRead(200);
        const QByteArray piece = dump.readAllStandardOutput();
        if (!piece.isEmpty())
            sink(piece);
    }
    const QByteArray rest = dump.readAllStandardOutput();
    if (!rest.isEmpty())
        sink(rest);
    if (dump.exitStatus() != QProcess::NormalExit || dump.exitCode() != 0)
        throw BackupError(QStringLiteral("导出数据失败：") + clientMessage(dump));
}

void runSql(const DatabaseSettings& settings, const QString& database, const std::function<QByteArray()>& source)
{
    const QString program = requireProgram(QStringLiteral("mariadb"));
    const ClientOptionFile options(settings);
    QProcess client;
    client.setStandardOutputFile(QProcess::nullDevice());
    // --sandbox: the SQL of a backup file may not reach the file system or run commands.
    start(client, program,
          {QStringLiteral("--defaults-file=") + options.path(), QStringLiteral("--batch"),
           QStringLiteral("--sandbox"), QStringLiteral("--database=") + database});
    for (QByteArray piece = source(); !piece.isEmpty(); piece = source()) {
        client.write(piece);
        // Keep little in hand: the client takes the SQL at the pace the server runs it.
        while (client.bytesToWrite() > 4 * 1024 * 1024 && client.state() == QProcess::Running)
            client.waitForBytesWritten(1000);
        if (client.state() != QProcess::Running)
            break;
    }
    while (client.bytesToWrite() > 0 && client.state() == QProcess::Running)
        client.waitForBytesWritten(1000);
    client.closeWriteChannel();
    client.waitForFinished(-1);
    if (client.exitStatus() != QProcess::NormalExit || client.exitCode() != 0)
        throw BackupError(QStringLiteral("载入数据失败：") + clientMessage(client));
}

} // namespace backup
