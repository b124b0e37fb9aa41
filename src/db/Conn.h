#pragma once

#include "db/DbError.h"
#include "db/Odbc.h"

struct DatabaseSettings;

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>

#include <optional>

// Database access. One connection and one result set serve the whole process; every user
// action opens a connection of one of three kinds, reads or changes rows, and closes it.
// Values always travel as bound parameters ("?" in the SQL text), never inside it.
// Every failure throws DbError; the window that started the action shows its message.
namespace conn {

enum class ConnectionKind {
    Template, // the template database asjk (the user table)
    Server,   // the server without a database (creating user databases)
    User,     // the logged-in user's own database, exchanging text in GB2312
};

// The ODBC connection text of a kind, built from the database settings file; on a shared
// server, for the host'th address of its list.
QString connectionText(ConnectionKind kind, int host = 0);
// The same for the given settings, account and (for ConnectionKind::User) database.
struct Account {
    QString name;
    QString password;
};
QString connectionTextFor(const DatabaseSettings& settings, ConnectionKind kind, int host, const Account& account,
                          const QString& database);

// The shared server's address that the last connection reached ("host" or "host:port"); empty
// on the private server. notice hears of each change, to show the user which node is in use.
QString connectedHost();
// This program's session row on a shared server (0: none): every transaction that stores
// something, and every change stored outside one, adds one to the row's count of changes.
void setSessionRow(qint64 row);
void setHostNotice(std::function<void(const QString& host)> notice);

// How a connection starts: committing every statement, or ready for a Transaction that
// follows at once. The driver sets the mode as part of connecting, so starting Manual
// saves the switch (one round trip to the server) when the transaction begins.
enum class CommitMode { Automatic, Manual };

class Connection {
public:
    ~Connection();
    // Opens a fresh connection of kind, replacing (and closing) any open one.
    void open(ConnectionKind kind, CommitMode mode = CommitMode::Automatic);
    // Opens on a text from connectionTextFor, as it is: no other host, no restarted server
    // (testing settings before they are saved).
    void openWithText(const QString& text, ConnectionKind kind);
    void close();
    bool isOpen() const;
    ConnectionKind kind() const { return m_kind; }
    // Open on kind, in the commit mode that mode opens, with no transaction running.
    bool isOpenAs(ConnectionKind kind, CommitMode mode) const;
    // Runs sql with params; throws DbError when the connection is closed or the server refuses.
    odbc::Result execute(const QString& sql, const QVariantList& params = {});
    // The same, with the rows as the texts the lists show (see odbc::TextResult).
    odbc::TextResult executeTexts(const QString& sql, const QVariantList& params = {});
    // The same, a row at a time (see odbc::Connection::executeTextRows).
    void executeTextRows(const QString& sql, const QVariantList& params, const odbc::Connection::RowsComing& expect,
                         const odbc::Connection::EachRow& each);
    // The same, with each value handed to sink as it comes (see odbc::Connection::RowSink).
    qsizetype executeInto(const QString& sql, const QVariantList& params, odbc::Connection::RowSink& sink);
    QString decodeText(const char* data, qsizetype length) const { return m_odbc.decodeText(data, length); }
    // Runs sql once for each row of values, the rows sent together; returns the rows changed.
    long long executeForEach(const QString& sql, const QList<QVariantList>& rows);

    // A transaction ends without switching automatic commits back on: most connections close
    // right after their one transaction. A statement run after it switches them on first.
    // See odbc::Connection::returnsFromInsert.
    bool returnsFromInsert() const { return m_odbc.returnsFromInsert(); }

    void beginTransaction();
    void commit();
    void rollback();
    bool inTransaction() const { return m_inTransaction; }
    // Off for the connection that keeps the session row itself: its heartbeats are no changes.
    void setCountsChanges(bool counts) { m_countsChanges = counts; }

private:
    void commitEachStatementOutsideTransactions();
    // One more stored change on this program's session row, if it has one.
    void countStoredChange();
    template <typename Connect>
    void openShared(ConnectionKind kind, const DatabaseSettings& settings, const Connect& connect);
    // Checks every parameter, then runs a driver call with automatic commits as the connection
    // needs them; a failure says it was the database's.
    template <typename Run>
    auto onDriver(const QList<QVariantList>& parameterRows, const Run& run);

    odbc::Connection m_odbc;
    ConnectionKind m_kind = ConnectionKind::Template;
    bool m_inTransaction = false;
    bool m_autoCommit = true;
    quint64 m_writesAtBegin = 0; // odbc::writeCount() when the transaction began
    bool m_countsChanges = true;
};

// A result fetched whole into memory, optionally editable. Edits are written back by key
// (the table's key column must be among the selected columns, as with "select *").
class Recordset {
public:
    void open(Connection& connection, const QString& sql, const QVariantList& params, bool editable);
    // Drops the rows; a change not yet saved is discarded.
    void close();
    bool isOpen() const { return m_open; }

    bool eof() const { return m_current >= m_rows.size(); }
    // Saves the current row when it was changed, then moves to the next row.
    void moveNext();
    void moveFirst();
    // The number of rows (rows deleted through this result are no longer counted).
    int recordCount() const;

    int columnCount() const { return int(m_columns.size()); }
    QString columnName(int position) const { return m_columns.value(position); }

    QVariant value(const QString& column) const;
    QVariant value(int position) const;
    // The value as text: empty for null, "yyyy-mm-dd" for a date.
    QString text(const QString& column) const;
    QString text(int position) const;
    // The value as a number by the leading-number rule (null and non-numbers count as 0).
    double number(const QString& column) const;
    double number(int position) const;
    bool isNull(const QString& column) const;

    void setValue(const QString& column, const QVariant& value);
    void setValue(int position, const QVariant& value);

    // Appends an empty row and makes it current (saving a changed current row first).
    void addNew();
    // Writes the current row's changes; a new row gets its server-assigned key back.
    // Throws DbError when the row is no longer in the table (removed since it was read).
    void update();
    // Deletes the current row from the table; moveNext() then goes on to the next row.
    // Throws DbError when the row was already gone.
    void deleteCurrent();

private:
    struct Row {
        QVector<QVariant> values;
        QVector<bool> changed;
        QVariant key; // the key value as read, used to find the row when writing back
        bool isNew = false;
        bool deleted = false;
    };

    int columnIndex(const QString& column) const;
    Row& currentRow();
    const Row& currentRow() const;
    void skipDeleted();
    void checkEditable() const;

    Connection* m_connection = nullptr;
    bool m_open = false;
    bool m_editable = false;
    QString m_table;
    int m_keyIndex = -1;
    QVector<QString> m_columns;
    QVector<Row> m_rows;
    qsizetype m_current = 0;
};

// Runs sql with params on connection; returns the number of rows it changed.
int execute(Connection& connection, const QString& sql, const QVariantList& params = {});
// Refuses (with DbError) text that the user connection would turn into "?".
void checkTransferable(const Connection& connection, const QVariant& value);

Connection& SharedConnection();
Recordset& SharedRecordset();

void OpenTemplateConnection();
void OpenServerConnection();
void OpenUserConnection();
void CloseConnection();

void OpenReadOnly(const QString& sql, const QVariantList& params = {});
void OpenForEdit(const QString& sql, const QVariantList& params = {});
// Statements that return no rows (creating a database or a table).
void RunStatement(const QString& sql, const QVariantList& params = {});
// A statement executed directly on the connection; returns the rows it changed.
int ExecuteStatement(const QString& sql, const QVariantList& params = {});
// Appends rows (each one value per column) to table in as few round trips as it can: one
// insert of bound values sent with all the rows at once, inserted in the given order, so that
// a generated key ascends with it. Run it inside the caller's Transaction.
void InsertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows);
// Saves the current row's pending change, then closes the connection.
void SaveAndClose();

// The connection of one user action: opened on construction, closed however the action
// ends. Declared before a Transaction, it closes only after that has committed or rolled back;
// an action that begins with its Transaction opens it with CommitMode::Manual.
class ScopedConnection {
public:
    explicit ScopedConnection(ConnectionKind kind = ConnectionKind::User, CommitMode mode = CommitMode::Automatic);
    explicit ScopedConnection(CommitMode mode)
        : ScopedConnection(ConnectionKind::User, mode)
    {
    }
    ~ScopedConnection();
    ScopedConnection(const ScopedConnection&) = delete;
    ScopedConnection& operator=(const ScopedConnection&) = delete;
};

// Keeps the shared connection open for the reads of its scope (a report's several queries):
// a ScopedConnection of the kind and commit mode already open uses that connection and
// leaves it open, since connecting costs more than a short query. The connection closes
// when the outermost KeptConnection ends.
class KeptConnection {
public:
    KeptConnection();
    ~KeptConnection();
    KeptConnection(const KeptConnection&) = delete;
    KeptConnection& operator=(const KeptConnection&) = delete;
};

// One user action that writes several rows: everything between construction and commit()
// is one transaction on SharedConnection(); leaving the scope without commit() rolls back.
// Inside an OuterTransaction it is a savepoint of that one instead: commit() keeps its
// changes for the outer transaction to decide on, leaving the scope undoes them alone.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    bool m_done = false;
    int m_savepoint = 0; // its number inside an OuterTransaction, 0 outside one
};

// Several actions, each written as if it were alone, stored together or not at all: a command
// line, a whole batch, or a trial run that is always rolled back. It opens the user's
// connection and begins a transaction; until it ends, every ScopedConnection of the user's
// database uses that connection and every Transaction becomes a savepoint in it. Asking for a
// connection of another kind meanwhile is refused with DbError (it would end the transaction).
// Leaving the scope without commit() rolls everything back and closes the connection.
class OuterTransaction {
public:
    OuterTransaction();
    ~OuterTransaction();
    OuterTransaction(const OuterTransaction&) = delete;
    OuterTransaction& operator=(const OuterTransaction&) = delete;
    void commit();
    void rollback();
    // Whether one is open: an action made of several actions (an import) then runs as a
    // savepoint of it.
    static bool active();

private:
    bool m_done = false;
};

// The transaction of an action made of several actions: an OuterTransaction of its own, or a
// savepoint of the one already open (a command line runs it inside its own).
class ActionGroup {
public:
    ActionGroup();
    ActionGroup(const ActionGroup&) = delete;
    ActionGroup& operator=(const ActionGroup&) = delete;
    void commit();

private:
    std::optional<OuterTransaction> m_outer;
    std::optional<Transaction> m_savepoint;
};

// How often a user action is tried when the server keeps aborting it for a conflict.
constexpr int kConflictAttempts = 3;

// Whether the server rolled back the transaction for a conflict that trying again can get
// past: a deadlock, or a Galera cluster's certification failure (reported as a deadlock: another
// node committed a change to the same rows first), or a node that is not part of the cluster's
// majority for the moment.
bool isConflict(const DbError& error);
// After such a failure: a pause of a few tens of milliseconds, longer after each attempt and
// different in each program, so that two programs that collided do not collide again in step;
// and a node that is out of the cluster is not tried first again.
void afterConflict(const DbError& error, int attempt);
// What the user hears when every attempt failed; nothing of the action was stored.
DbError conflictGivenUp(const DbError& last);

// Runs action (one user action: its connection, its transaction, its reads and writes) and, when
// the server aborted it for a conflict, runs it again from the start, up to kConflictAttempts
// times in all. Each attempt reads the ledger anew, so it acts on the other's change (a receipt
// already made is refused as such). Inside an OuterTransaction nothing is retried here: the
// conflict rolled the whole group back, and the group is retried, or refused, as a whole.
template <typename Action>
auto retryOnConflict(Action&& action) -> decltype(action())
{
    for (int attempt = 1;; ++attempt) {
        try {
            return action();
        } catch (const DbError& e) {
            if (OuterTransaction::active() || !isConflict(e))
                throw;
            if (attempt >= kConflictAttempts)
                throw conflictGivenUp(e);
            afterConflict(e, attempt);
        }
    }
}

} // namespace conn
