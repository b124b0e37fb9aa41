#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

namespace conn {
class Connection;
}

// A ledger's dump written and loaded through the program's own connection, for a shared
// server. The MariaDB client programs cannot pin a server's certificate, and they would need
// the account's password in a file; the program's connection already speaks TLS as the
// settings ask and keeps the password in memory. The text is what mariadb-dump writes for the
// same tables (the statements DumpCheck admits), so a backup of either kind restores on
// either server.
namespace backup {

// Dumps tables of database over connection (of the kind Server), every table as of one moment
// (one transaction with a consistent snapshot), handing the text to sink piece by piece.
// Throws BackupError with the server's words.
void dumpThroughConnection(conn::Connection& connection, const QString& database, const QStringList& tables,
                           const std::function<void(const QByteArray&)>& sink);

// Runs the statements of a dump that DumpCheck has passed, as source hands its text over
// (piece by piece; an empty piece ends it), in database over connection. Statements that
// only lock tables for the load are left out (a Galera cluster does not take LOCK TABLES).
// Throws BackupError with the server's words and the start of the failing statement.
void loadThroughConnection(conn::Connection& connection, const QString& database,
                           const std::function<QByteArray()>& source);

// The statements of a dump's text, split at the semicolons that end them (not those inside
// quotes, backticks or comments), for loadThroughConnection.
class StatementSplitter {
public:
    // Appends text; complete statements come out of next().
    void feed(const QByteArray& text);
    // The text is all there: a last statement without its ";" comes out of next() too.
    void finish();
    // The next complete statement, without its ";", or an empty array when none is complete.
    QByteArray next();
    // What is left after the last ";" (blank or comments only in a sound dump).
    QByteArray rest() const { return m_buffer.mid(m_start); }

private:
    enum class State { Code, Quoted, LineComment, BlockComment };
    QByteArray m_buffer;
    qsizetype m_start = 0; // where the statement being read begins
    qsizetype m_at = 0;    // how far the text is read
    State m_state = State::Code;
    char m_quote = 0;
    bool m_escaped = false;
    bool m_final = false;
};

} // namespace backup
