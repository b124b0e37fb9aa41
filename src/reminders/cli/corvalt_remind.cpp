#include "base/Clock.h"
#include "base/KeyringHelperStore.h"
#include "base/TextOutput.h"
#include "db/CommandLineLogin.h"
#include "db/Conn.h"
#include "db/DbError.h"
#include "db/LedgerUpgrade.h"
#include "db/PrivateServer.h"
#include "reminders/DesktopNotification.h"
#include "reminders/DueList.h"
#include "reminders/ReminderSettings.h"
#include "reminders/RemindCli.h"

#include <QCoreApplication>

#include <cstdio>

using TextOutput::write;

namespace {

// The ledger's open instalments. A private server that is not running is started for the
// read and stopped again after it: a reminder run leaves the computer as it found it.
QVector<reminders::Instalment> readLedger(const QString& user)
{
    const PrivateServer::Start server = PrivateServer::ensureRunning();
    if (!server.ok)
        throw DbError(server.message);
    struct StopAfter {
        bool startedHere;
        ~StopAfter()
        {
            if (startedHere)
                PrivateServer::stopIfIdle();
        }
    } stop{server.startedHere};
    CommandLineLogin::openLedger(user);
    conn::KeptConnection oneConnection;
    {
        conn::ScopedConnection connection;
        LedgerUpgrade::addMissingTables();
    }
    return reminders::readInstalments();
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    // On a shared server the account's password is the one remembered at its last login
    // (read by a helper program, which alone loads the keyring's libraries).
    KeyringHelperStore keyring;
    setSecretStore(&keyring);
    const reminders::cli::Parsed parsed = reminders::cli::parse(app.arguments().mid(1), Clock::today());
    if (!parsed.error.isEmpty()) {
        write(stderr, QStringLiteral("corvalt-remind: %1 (see --help)\n").arg(parsed.error));
        return 2;
    }
    const reminders::cli::Request& r = parsed.request;
    if (r.help) {
        write(stdout, reminders::cli::usage());
        return 0;
    }
    const int days = r.days.value_or(reminders::loadSettings(r.user).leadDays);
    reminders::Summary summary;
    try {
        summary = reminders::summarize(readLedger(r.user), r.today, days);
    } catch (const DbError& e) {
        write(stderr, QStringLiteral("corvalt-remind: %1\n").arg(e.message()));
        return 1;
    }
    if (r.json) {
        const QByteArray out = reminders::cli::json(summary, r.today, days);
        std::fwrite(out.constData(), 1, size_t(out.size()), stdout);
    } else {
        write(stdout, reminders::cli::table(summary, r.today));
    }
    // Nothing due and nothing late: no notification to wave away.
    if (r.notify && !summary.isEmpty()) {
        reminders::DesktopNotification notification;
        if (!notification.show(reminders::DesktopNotification::title(), reminders::notificationText(summary), false))
            write(stderr, QStringLiteral("corvalt-remind: 没有桌面通知服务，提醒只在这里列出。\n"));
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
