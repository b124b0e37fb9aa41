#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

// A backup file: one line of JSON (the header), then the dump of the user's tables as one gzip
// stream (all of Schema::userTables(); a backup of a ledger made before a table was added, by
// this program or an earlier one, lacks that table). The header names the user and the time, each table's row count and
// CHECKSUM TABLE value (checked after the dump has been loaded again), the user's xtyh row,
// and a SHA-256 over the header and the dump, so that a file cut short or changed anywhere is
// refused before anything is touched.
namespace backup {

enum class Kind {
    Manual,        // 备份数据 or corvalt-backup: kept until the user deletes it
    Automatic,     // at program end: the last 10 of each user are kept
    BeforeRestore, // the ledger as it was before a restore replaced it: kept
};

struct TableState {
    QString table;
    qint64 rows = 0;
    QString checksum; // CHECKSUM TABLE, as text (a 64-bit value does not fit JSON's numbers)
    friend bool operator==(const TableState&, const TableState&) = default;
};

// The user's row of asjk.xtyh.
struct Account {
    QString name;   // czy
    QString pass;   // the password hash
    QString rights; // czyqx
    friend bool operator==(const Account&, const Account&) = default;
};

struct Header {
    int format = 1;
    QString program; // the Corvalt version that wrote it
    QString user;
    QDateTime created;
    Kind kind = Kind::Manual;
    QVector<TableState> tables; // in Schema::userTables() order; see above for which
    QStringList tableNames() const;
    Account account;
    qint64 sqlBytes = 0;     // the dump's size before compression
    qint64 payloadBytes = 0; // the gzip stream's size
    QString sha256;          // over the header without this member, "\n" and the gzip stream

    // "2016-11-17 09:30:05", the way messages name a backup.
    QString createdText() const;
};

struct Contents {
    Header header;
    QByteArray payload; // the gzip stream
};

// The newest format this program reads and the one it writes.
constexpr int kFormat = 1;

// Writes header and payload into file, all or nothing (written aside, then renamed), readable
// and writable by its owner only; sets the header's payload size and hash. Throws BackupError
// when the file cannot be written.
void write(const QString& file, Header header, const QByteArray& payload);

// Reads and checks a file: the header must be whole and of a known format, the payload of the
// size and hash the header gives. Throws BackupError saying what is wrong with the file.
Contents read(const QString& file);

} // namespace backup
