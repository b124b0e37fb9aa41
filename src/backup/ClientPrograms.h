#pragma once

#include "db/DatabaseSettings.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The MariaDB client programs a backup is made and loaded with: mariadb-dump writes the
// tables as SQL, mariadb runs that SQL again. Both reach the server of database.ini (the dump
// with its account, the load with the restore's own) through an option file of their own; the
// password is never on a command line.
namespace backup {

// The program's path: on PATH, else in the folders Debian installs to (a desktop's PATH may
// lack some). Empty when it is not installed.
QString findClientProgram(const QString& name);

// A temporary MariaDB option file ([client]: user, password, host, port, socket) readable
// only by its owner, removed when the object goes.
class ClientOptionFile {
public:
    explicit ClientOptionFile(const DatabaseSettings& settings);
    ~ClientOptionFile();
    ClientOptionFile(const ClientOptionFile&) = delete;
    ClientOptionFile& operator=(const ClientOptionFile&) = delete;

    const QString& path() const { return m_path; }

    // An option file value: in double quotes, with backslash and double quote escaped.
    static QString quoted(const QString& value);

    // Removes the option files whose program is gone (killed before it could remove its own).
    static void removeLeftovers();

private:
    QString m_path;
};

// mariadb-dump of tables of database in one transaction, handed to sink piece by piece.
// Throws BackupError with what the tool said when it fails.
void dumpTables(const QString& database, const QStringList& tables,
                const std::function<void(const QByteArray&)>& sink);

// Runs the SQL that source produces (piece by piece; an empty piece ends it) with the mariadb
// client in database, under the account of settings (not database.ini's: see ScratchAccount),
// stopping at the first failing statement. Throws BackupError with what the client said.
void runSql(const DatabaseSettings& settings, const QString& database, const std::function<QByteArray()>& source);

} // namespace backup
