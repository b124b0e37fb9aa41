#include "backup/AutoBackup.h"

#include "db/Odbc.h"

namespace backup {

namespace {
QString g_user;
quint64 g_writesBefore = 0;
} // namespace

void sessionStarted(const QString& user)
{
    g_user = user;
    g_writesBefore = odbc::writeCount();
}

QString automaticBackupDue()
{
    return odbc::writeCount() > g_writesBefore ? g_user : QString();
}

} // namespace backup
