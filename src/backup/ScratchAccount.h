#pragma once

#include "db/DatabaseSettings.h"

#include <QString>

// The database account the SQL of a backup file runs under during a restore. The account of
// database.ini may do anything on the server; a backup file is only text, whoever wrote it,
// so its SQL gets an account of its own that may create, fill and drop tables in the
// restore's scratch database and reach nothing else. The account is named after the scratch
// database, so that one left by a restore that was killed is known for what it is and the
// next restore of that user removes it; the restore lock keeps two restores of one user apart.
namespace backup {

class ScratchAccount {
public:
    // Removes a left-over account of this name, then creates it with a new random password,
    // allowed only on database (which the restore creates and drops). Throws BackupError when
    // the server refuses.
    explicit ScratchAccount(const QString& database);
    // Removes the account; a failure is left for the next restore.
    ~ScratchAccount();
    ScratchAccount(const ScratchAccount&) = delete;
    ScratchAccount& operator=(const ScratchAccount&) = delete;

    // The settings of database.ini with this account in place of the configured one.
    const DatabaseSettings& settings() const { return m_settings; }

    // Removes every account named after database (whatever host it is for). Throws BackupError
    // when the server refuses.
    static void removeLeftovers(const QString& database);

private:
    QString m_database;
    DatabaseSettings m_settings;
};

} // namespace backup
