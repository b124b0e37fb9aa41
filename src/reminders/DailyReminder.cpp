/*
 * Switches a daily systemd user timer on and off by writing small files and calling systemctl.
 * Turning on checks the user and time, writes the environment file, adds unit copies where no
 * installed service unit exists, writes the time drop-in, then reloads and enables. The first
 * failing step ends it with a message, and files already written stay. Paths and the process
 * runner are passed in, so the steps depend on no fixed folder or real process.
 */
#include "reminders/DailyReminder.h"

#include "base/ProgramFolder.h"
#include "db/DatabaseName.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>

// Resources of a static library are made known by name, from outside any namespace.
static void initSystemdUnits() { Q_INIT_RESOURCE(systemd); }

namespace reminders::daily {

namespace {

const QString kService = QStringLiteral("corvalt-remind.service");
const QString kTimer = QStringLiteral("corvalt-remind.timer");
const QString kInstalledProgram = QStringLiteral("/usr/bin/corvalt-remind");

QString resourceText(const QString& name)
{
    // Without this call the linker may drop the static library's resource data and the open below
    // would fail; repeating it does no harm.
    initSystemdUnits();
    QFile file(QStringLiteral(":/systemd/") + name);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

bool writeFile(const QString& path, const QString& text)
{
    if (!QDir().mkpath(QFileInfo(path).path()))
        return false;
    // QSaveFile writes to a temporary file and commit() renames it into place, so systemd never
    // reads half a file; commit() also reports an earlier failed write.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(text.toUtf8());
    return file.commit();
}

QString userUnitFolder(const Paths& paths) { return paths.configFolder + QStringLiteral("/systemd/user"); }

QString systemctl(const QStringList& arguments, const Run& run)
{
    QString output;
    const int code = run(QStringLiteral("systemctl"), QStringList{QStringLiteral("--user")} + arguments, &output);
    if (code == 0)
        return {};
    // A negative code is kept for a program that could not start; a positive one means systemctl
    // ran and refused, so its own output goes into the message.
    if (code < 0)
        return QStringLiteral("无法运行 systemctl：这台电脑没有 systemd，每日提醒无法设置。");
    return QStringLiteral("systemctl --user %1 没有成功：%2").arg(arguments.join(u' '), output.trimmed());
}

} // namespace

// Returns -1 only when the start fails, leaving output untouched. A timeout or a crash gives 1, so
// systemctl() doesn't mistake either for a missing program. Merged channels bring error text into
// output too.
int runProcess(const QString& program, const QStringList& arguments, QString* output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(10000))
        return -1;
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        if (output)
            *output = QStringLiteral("30 秒内没有结束");
        return 1;
    }
    if (output)
        *output = QString::fromLocal8Bit(process.readAll());
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : 1;
}

Paths defaultPaths()
{
    return {QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation),
            QStringLiteral("/usr/lib/systemd/user"),
            QCoreApplication::applicationDirPath() + QStringLiteral("/corvalt-remind")};
}

QString serviceUnit(const QString& program)
{
    QString text = resourceText(kService);
    text.replace(kInstalledProgram, program);
    return text;
}

QString timerUnit() { return resourceText(kTimer); }

// For 08:05 the last line becomes "OnCalendar=*-*-* 08:05:00", that is, every day at that time.
QString timeDropIn(const QTime& at)
{
    // The empty OnCalendar= drops the unit's own time before the user's is added.
    return QStringLiteral("[Timer]\nOnCalendar=\nOnCalendar=*-*-* %1:00\n").arg(at.toString(QStringLiteral("HH:mm")));
}

QString turnOn(const QString& user, const QTime& at, const Paths& paths, const Run& run)
{
    const QString problem = DatabaseName::problem(user);
    if (!problem.isEmpty())
        return problem;
    if (!at.isValid())
        return QStringLiteral("提醒时间无效。");
    // The user's name is a database name (letters, digits, underscore): nothing in it can
    // change what systemd reads from this file.
    if (!writeFile(paths.configFolder + QStringLiteral("/corvalt/remind.env"),
                   QStringLiteral("CORVALT_REMIND_USER=%1\n").arg(user)))
        return QStringLiteral("无法写入每日提醒的设置：%1").arg(paths.configFolder + QStringLiteral("/corvalt/remind.env"));
    const QString units = userUnitFolder(paths);
    // A build tree has no installed units: copies that run its own corvalt-remind.
    if (!QFileInfo::exists(paths.installedUnits + u'/' + kService)) {
        if (!writeFile(units + u'/' + kService, serviceUnit(paths.remindProgram))
            || !writeFile(units + u'/' + kTimer, timerUnit()))
            return QStringLiteral("无法写入每日提醒的定时设置：%1").arg(units);
    }
    // The drop-in goes to the user's folder even when the units are installed: systemd merges it
    // with the timer unit found elsewhere.
    if (!writeFile(units + u'/' + kTimer + QStringLiteral(".d/corvalt-time.conf"), timeDropIn(at)))
        return QStringLiteral("无法写入每日提醒的定时设置：%1").arg(units);
    // The reload must come after the files are written and before enabling, or systemd would work
    // from the units it had loaded earlier.
    if (QString error = systemctl({QStringLiteral("daemon-reload")}, run); !error.isEmpty())
        return error;
    return systemctl({QStringLiteral("enable"), QStringLiteral("--now"), kTimer}, run);
}

// Only the timer is disabled; the environment file, drop-in and any unit copies stay, and turnOn()
// overwrites those it needs.
QString turnOff(const Paths& paths, const Run& run)
{
    Q_UNUSED(paths);
    return systemctl({QStringLiteral("disable"), QStringLiteral("--now"), kTimer}, run);
}

} // namespace reminders::daily
