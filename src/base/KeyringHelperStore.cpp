/*
 * Finds the first executable helper, runs it without arguments and takes its standard output as
 * the password; a missing, failing or slow helper yields nothing.
 */
#include "base/KeyringHelperStore.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

namespace {

QString helperProgram()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& path : {dir + QStringLiteral("/corvalt-keyring"),
                                dir + QStringLiteral("/../libexec/corvalt/corvalt-keyring")}) {
        if (QFileInfo(path).isExecutable())
            return path;
    }
    return {};
}

} // namespace

std::optional<QString> KeyringHelperStore::read()
{
    const QString program = helperProgram();
    if (program.isEmpty())
        return std::nullopt;
    QProcess helper;
    // Error messages pass through to this program's standard error, so they never mix with the
    // password.
    helper.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    helper.start(program, {});
    // The keyring may ask its service to start; a minute is more than that takes.
    if (!helper.waitForFinished(60000) || helper.exitStatus() != QProcess::NormalExit || helper.exitCode() != 0) {
        // After a timeout the helper is still running, so it is ended and waited for before
        // QProcess is destroyed.
        helper.kill();
        helper.waitForFinished();
        return std::nullopt;
    }
    return QString::fromUtf8(helper.readAllStandardOutput());
}
