#include "HostSystem.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace driversetup {

namespace {

void writeLine(const QString& line)
{
    std::fputs((line + u'\n').toUtf8().constData(), stderr);
    std::fflush(stderr);
}

// A display that cannot be opened ends a Qt program with a fatal message. The error has gone to
// stderr before, and the program ends with 0 whatever happens.
void endQuietlyOnFatal(QtMsgType type, const QMessageLogContext&, const QString& message)
{
    writeLine(message);
    if (type == QtFatalMsg)
        std::_Exit(0);
}

} // namespace

HostSystem::HostSystem(int& argc, char** argv)
    : m_argc(argc)
    , m_argv(argv)
{
}

QString HostSystem::environmentVariable(const QString& name) const
{
    return qEnvironmentVariable(name.toUtf8().constData());
}

bool HostSystem::isAdministrator() const
{
    return ::geteuid() == 0;
}

bool HostSystem::fileExists(const QString& path) const
{
    return QFileInfo(path).isFile();
}

QByteArray HostSystem::readFile(const QString& path) const
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString HostSystem::run(const Command& command, bool waitForEnd)
{
    QProcess process;
    process.setProgram(command.program);
    process.setArguments(command.arguments);
    if (!command.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const auto& [name, value] : command.environment)
            environment.insert(name, value);
        process.setProcessEnvironment(environment);
    }
    // The installer talks to the user directly: progress, questions, sudo's password prompt.
    process.setProcessChannelMode(QProcess::ForwardedChannels);
    process.setInputChannelMode(QProcess::ForwardedInputChannel);
    if (!waitForEnd)
        return process.startDetached() ? u"started"_s : u"could not be started"_s;
    process.start();
    if (!process.waitForStarted(-1))
        return u"could not be started: "_s + process.errorString();
    process.waitForFinished(-1);
    if (process.exitStatus() == QProcess::CrashExit)
        return u"ended abnormally"_s;
    return u"ended with exit code %1"_s.arg(process.exitCode());
}

void HostSystem::showError(const QString& title, const QString& text)
{
    writeLine(title + text);
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        return;
    // The only window of the program, so the application exists only while it is shown.
    qInstallMessageHandler(endQuietlyOnFatal);
    QApplication application(m_argc, m_argv);
    QMessageBox::critical(nullptr, title, text);
}

void HostSystem::report(const QString& line)
{
    writeLine(line);
}

QString HostSystem::programFolder()
{
    return QFileInfo(QFile::symLinkTarget(u"/proc/self/exe"_s)).absolutePath();
}

} // namespace driversetup
