#include "db/Conn.h"

#include "base/ChineseCodec.h"
#include "base/LoginState.h"
#include "base/NumberText.h"
#include "db/DatabaseName.h"
#include "db/DatabaseSettings.h"
#include "db/PrivateServer.h"
#include "db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QThread>

#include <functional>
#include <optional>

namespace conn {

namespace {

// A connection-text value in braces when it holds characters that would end or change the text.
QString odbcValue(const QString& value)
{
    static const QRegularExpression special(QStringLiteral("[;{}=\\s]"));
    if (!value.contains(special))
        return value;
    QString escaped = value;
    escaped.replace(u'}', QStringLiteral("}}"));
    return u'{' + escaped + u'}';
}

void makeDriverFindable(const DatabaseSettings& settings)
{
    // The driver is registered in a project-local odbcinst.ini unless the system has it.
    if (!settings.odbcSysIni.isEmpty() && qEnvironmentVariableIsEmpty("ODBCSYSINI"))
        qputenv("ODBCSYSINI", settings.odbcSysIni.toLocal8Bit());
}

// A read-only login never tries a write: the program stops it before the server would.
void refuseOnReadOnlyLogin()
{
    if (loginState().ReadOnly)
        throw DbError(QStringLiteral("只读账户：这个账户只能查看账本，不能修改。"));
}

// This program's row in the ledger's session table on a shared server (0: none): each stored
// transaction adds one to its count, which the other computers' programs watch.
qint64 g_sessionRow = 0;

// The host of a shared server's list that answered last: later connections try it first, so
// a node that is down costs its time-out once, not on every action.
int g_preferredHost = 0;
QString g_connectedHost;
std::function<void(const QString&)> g_hostNotice;

QString serverPart(const DatabaseSettings& s, int host)
{
    if (!s.isRemote()) {
        QString server = QStringLiteral("server=") + odbcValue(s.server);
        if (s.port > 0)
            server += QStringLiteral(";port=%1").arg(s.port);
        if (!s.socket.isEmpty())
            server += QStringLiteral(";socket=") + odbcValue(s.socket);
        return server;
    }
    const DatabaseSettings::Host& h = s.hosts.at(host);
    QString server = QStringLiteral("server=") + odbcValue(h.name) + QStringLiteral(";port=%1").arg(h.port);
    switch (s.tls) {
    case DatabaseSettings::Tls::Verify:
        // FORCETLS: a server that offers no encryption is refused, not used in the clear.
        server += QStringLiteral(";FORCETLS=1;SSLVERIFY=1");
        if (!s.caFile.isEmpty())
            server += QStringLiteral(";SSLCA=") + odbcValue(s.caFile);
        break;
    case DatabaseSettings::Tls::Pin:
        if (s.pinSha1.isEmpty())
            throw DbError(QStringLiteral("共享服务器证书的指纹尚未核对：请在登录窗口的“连接设置”中再保存一次（保存时核对服务器的证书）。"));
        server += QStringLiteral(";FORCETLS=1;TLSPEERFP=") + s.pinSha1;
        break;
    case DatabaseSettings::Tls::Off:
        break;
    }
    return server;
}

} // namespace

QString connectionTextFor(const DatabaseSettings& s, ConnectionKind kind, int host, const Account& account,
                          const QString& database)
{
    makeDriverFindable(s);
    if (s.isRemote() && (host < 0 || host >= s.hosts.size()))
        throw DbError(QStringLiteral("共享数据库服务器的地址列表中没有第 %1 个地址。").arg(host + 1));
    QString server = serverPart(s, host);
    // A server that is up but does not answer (stopped, swapped out, hung) is reported instead of
    // holding the window: after 5 s when connecting, which every action does first, and after a
    // minute of silence inside a statement. The minute is well beyond the longest view and
    // beyond the server's own row lock wait (50 s), which reports itself.
    server += QStringLiteral(";CONN_TIMEOUT=5;READ_TIMEOUT=60;WRITE_TIMEOUT=60");
    const QString accountText = QStringLiteral(";uid=") + odbcValue(account.name) + QStringLiteral(";pwd=")
        + odbcValue(account.password);
    const QString driver = QStringLiteral("Driver={") + odbcDriverName() + QStringLiteral("};");
    switch (kind) {
    // Text travels as bytes in the connection's character set (see Odbc.h); the template
    // and server connections name theirs so that the bytes are known to be UTF-8.
    // OPTION=2 (matched rows as affected rows) on every kind: a saved row that changes no
    // value still counts 1, so a count of 0 always means the row is gone.
    case ConnectionKind::Template:
        // A shared server's accounts reach their own ledger only; the logins of the private
        // server's user table do not exist there.
        if (s.isRemote())
            throw DbError(QStringLiteral("共享数据库服务器上不能这样做：它的账户由服务器管理员用 corvalt-admin 管理。"));
        return driver + server + accountText + QStringLiteral(";database=asjk;OPTION=2;CHARSET=utf8mb4");
    case ConnectionKind::Server:
        return driver + server + accountText + QStringLiteral(";OPTION=2;CHARSET=utf8mb4");
    case ConnectionKind::User: {
        const QString problem = DatabaseName::problem(database);
        if (!problem.isEmpty())
            throw DbError(problem);
        // OPTION=3: report full column widths and matched (not only changed) rows.
        // CHARSET=gb2312: the server exchanges text with this connection in GB2312.
        return driver + server + QStringLiteral(";database=") + database + accountText
            + QStringLiteral(";OPTION=3;CHARSET=gb2312");
    }
    }
    return {};
}

namespace {

// The text of a kind for settings already read: a connection reads its settings file once.
QString connectionTextOf(const DatabaseSettings& s, ConnectionKind kind, int host)
{
    Account account{s.uid, s.pwd};
    if (s.isRemote()) {
        const LoginState& login = loginState();
        if (login.ServerAccount.isEmpty())
            throw DbError(QStringLiteral("尚未登录共享数据库服务器。"));
        account = {login.ServerAccount, login.ServerPassword};
    }
    return connectionTextFor(s, kind, host, account, loginState().CurrentUser);
}

} // namespace

QString connectionText(ConnectionKind kind, int host)
{
    return connectionTextOf(DatabaseSettings::load(), kind, host);
}

void setSessionRow(qint64 row)
{
    g_sessionRow = row;
}

QString connectedHost()
{
    return g_connectedHost;
}

void setHostNotice(std::function<void(const QString& host)> notice)
{
    g_hostNotice = std::move(notice);
}

// ---- Connection -------------------------------------------------------------------------

Connection::~Connection()
{
    close();
}

void Connection::open(ConnectionKind kind, CommitMode mode)
{
    close();
    const bool autoCommit = mode == CommitMode::Automatic;
    const auto connect = [&](const QString& text) {
        m_odbc.open(text,
                    kind == ConnectionKind::User ? odbc::Connection::Encoding::Gb2312
                                                 : odbc::Connection::Encoding::Utf8,
                    autoCommit);
    };
    const DatabaseSettings settings = DatabaseSettings::load();
    if (settings.isRemote()) {
        openShared(kind, settings, connect);
    } else {
        const QString text = connectionTextOf(settings, kind, 0);
        try {
            connect(text);
        } catch (const DbError& e) {
            if (!e.serverUnreachable())
                throw e.prefixed(QStringLiteral("无法连接数据库服务器："));
            // Nothing of the action has happened yet: with its server started again, the action
            // goes on as if it had never been gone.
            const PrivateServer::Restart restart = PrivateServer::restartAfterLoss();
            if (restart.outcome == PrivateServer::Restart::Outcome::NotTried)
                throw;
            if (restart.outcome == PrivateServer::Restart::Outcome::Failed)
                throw DbError(restart.message, DbError::Kind::ServerUnreachable);
            connect(text);
        }
    }
    m_kind = kind;
    m_autoCommit = autoCommit;
}

void Connection::openWithText(const QString& text, ConnectionKind kind)
{
    close();
    m_odbc.open(text, kind == ConnectionKind::User ? odbc::Connection::Encoding::Gb2312 : odbc::Connection::Encoding::Utf8,
                true);
    m_kind = kind;
    m_autoCommit = true;
}

template <typename Connect>
void Connection::openShared(ConnectionKind kind, const DatabaseSettings& settings, const Connect& connect)
{
    // The hosts of a cluster in turn, from the one that answered last: a host that cannot be
    // reached hands over to the next; any other refusal (the account, the certificate) is the
    // answer, since every node would give it.
    const int count = int(settings.hosts.size());
    const int first = g_preferredHost < count ? g_preferredHost : 0;
    std::optional<DbError> lastUnreachable;
    for (int i = 0; i < count; ++i) {
        const int host = (first + i) % count;
        try {
            connect(connectionTextOf(settings, kind, host));
        } catch (const DbError& e) {
            if (!e.serverUnreachable())
                throw e.prefixed(QStringLiteral("无法连接数据库服务器 %1：").arg(DatabaseSettings::hostsText({settings.hosts.at(host)})));
            lastUnreachable = e;
            continue;
        }
        g_preferredHost = host;
        const QString name = DatabaseSettings::hostsText({settings.hosts.at(host)});
        if (name != g_connectedHost) {
            g_connectedHost = name;
            if (g_hostNotice)
                g_hostNotice(name);
        }
        return;
    }
    throw *lastUnreachable;
}

void Connection::close()
{
    if (!m_odbc.isOpen())
        return;
    if (m_inTransaction)
        rollback();
    m_odbc.close();
    m_autoCommit = true;
}

bool Connection::isOpen() const
{
    return m_odbc.isOpen();
}

bool Connection::isOpenAs(ConnectionKind kind, CommitMode mode) const
{
    return isOpen() && m_kind == kind && !m_inTransaction && m_autoCommit == (mode == CommitMode::Automatic);
}

template <typename Run>
auto Connection::onDriver(const QList<QVariantList>& parameterRows, const Run& run)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接尚未打开。"));
    for (const QVariantList& row : parameterRows) {
        for (const QVariant& p : row)
            checkTransferable(*this, p);
    }
    try {
        commitEachStatementOutsideTransactions();
        const quint64 writesBefore = odbc::writeCount();
        auto result = run();
        // A statement that changed rows on its own, outside a transaction, is a stored change too.
        if (!m_inTransaction && odbc::writeCount() != writesBefore)
            countStoredChange();
        return result;
    } catch (const DbError& e) {
        throw e.prefixed(QStringLiteral("数据库操作失败："));
    }
}

odbc::Result Connection::execute(const QString& sql, const QVariantList& params)
{
    return onDriver({params}, [&] { return m_odbc.execute(sql, params); });
}

odbc::TextResult Connection::executeTexts(const QString& sql, const QVariantList& params)
{
    return onDriver({params}, [&] { return m_odbc.executeTexts(sql, params); });
}

void Connection::executeTextRows(const QString& sql, const QVariantList& params,
                                 const odbc::Connection::RowsComing& expect, const odbc::Connection::EachRow& each)
{
    onDriver({params}, [&] {
        m_odbc.executeTextRows(sql, params, expect, each);
        return 0;
    });
}

qsizetype Connection::executeInto(const QString& sql, const QVariantList& params, odbc::Connection::RowSink& sink)
{
    return onDriver({params}, [&] { return m_odbc.executeInto(sql, params, sink); });
}

long long Connection::executeForEach(const QString& sql, const QList<QVariantList>& rows)
{
    refuseOnReadOnlyLogin();
    return onDriver(rows, [&] { return m_odbc.executeForEach(sql, rows); });
}

void Connection::beginTransaction()
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接尚未打开。"));
    if (m_autoCommit) {
        m_odbc.setAutoCommit(false);
        m_autoCommit = false;
    }
    m_inTransaction = true;
    m_writesAtBegin = odbc::writeCount();
}

void Connection::countStoredChange()
{
    if (g_sessionRow <= 0 || m_kind != ConnectionKind::User || !m_countsChanges)
        return;
    m_odbc.execute(QStringLiteral("update %1 set 变更次数=变更次数+1 where hhid=?").arg(Schema::sessionTable()),
                   {g_sessionRow});
}

void Connection::commit()
{
    if (!m_inTransaction)
        return;
    try {
        // Counted inside the transaction: the count rises exactly when the change is stored.
        if (odbc::writeCount() != m_writesAtBegin)
            countStoredChange();
        m_odbc.commit();
    } catch (const DbError& e) {
        rollback();
        throw e.prefixed(QStringLiteral("保存失败，数据未作更改："));
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    try {
        m_odbc.rollback();
    } catch (const DbError&) {
        // The connection is gone; the server has dropped the transaction with it.
    }
}

void Connection::commitEachStatementOutsideTransactions()
{
    if (m_inTransaction || m_autoCommit)
        return;
    m_odbc.setAutoCommit(true);
    m_autoCommit = true;
}

// ---- statements ---------------------------------------------------------------------------

void checkTransferable(const Connection& connection, const QVariant& value)
{
    if (connection.kind() != ConnectionKind::User || value.typeId() != QMetaType::QString)
        return;
    const QString text = value.toString();
    const QString bad = ChineseCodec::firstOutsideGb2312(text);
    if (!bad.isEmpty())
        throw DbError(QStringLiteral("“%1”中含有无法保存的字符“%2”，请改用其他文字。").arg(text, bad));
}

int execute(Connection& connection, const QString& sql, const QVariantList& params)
{
    refuseOnReadOnlyLogin();
    return int(connection.execute(sql, params).affectedRows);
}

// ---- Recordset ----------------------------------------------------------------------------

void Recordset::open(Connection& connection, const QString& sql, const QVariantList& params, bool editable)
{
    if (editable)
        refuseOnReadOnlyLogin();
    close();
    odbc::Result result = connection.execute(sql, params);
    m_columns = result.columns;
    m_rows.reserve(result.rows.size());
    for (QVector<QVariant>& values : result.rows) {
        Row row;
        row.values = std::move(values);
        row.changed.fill(false, m_columns.size());
        m_rows << row;
    }
    m_connection = &connection;
    m_editable = editable;
    m_keyIndex = -1;
    m_table.clear();
    if (editable) {
        static const QRegularExpression from(QStringLiteral("\\bfrom\\s+([A-Za-z_][A-Za-z0-9_]*)"),
                                             QRegularExpression::CaseInsensitiveOption);
        m_table = from.match(sql).captured(1);
        m_keyIndex = columnIndex(Schema::keyColumn(m_table));
        if (m_table.isEmpty() || m_keyIndex < 0)
            throw DbError(QStringLiteral("无法编辑该查询的结果：") + sql);
        for (Row& row : m_rows)
            row.key = row.values[m_keyIndex];
    }
    m_current = 0;
    m_open = true;
}

void Recordset::close()
{
    m_open = false;
    m_rows.clear();
    m_columns.clear();
    m_current = 0;
    m_connection = nullptr;
}

void Recordset::moveNext()
{
    if (eof())
        return;
    update();
    ++m_current;
    skipDeleted();
}

void Recordset::moveFirst()
{
    if (!eof())
        update();
    m_current = 0;
    skipDeleted();
}

void Recordset::skipDeleted()
{
    while (m_current < m_rows.size() && m_rows[m_current].deleted)
        ++m_current;
}

int Recordset::recordCount() const
{
    int n = 0;
    for (const Row& row : m_rows)
        n += row.deleted ? 0 : 1;
    return n;
}

int Recordset::columnIndex(const QString& column) const
{
    if (column.isEmpty())
        return -1;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].compare(column, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

Recordset::Row& Recordset::currentRow()
{
    if (!m_open || eof())
        throw DbError(QStringLiteral("没有当前记录。"));
    return m_rows[m_current];
}

const Recordset::Row& Recordset::currentRow() const
{
    if (!m_open || eof())
        throw DbError(QStringLiteral("没有当前记录。"));
    return m_rows[m_current];
}

QVariant Recordset::value(int position) const
{
    const Row& row = currentRow();
    if (position < 0 || position >= row.values.size())
        throw DbError(QStringLiteral("结果中没有第%1列。").arg(position));
    return row.values[position];
}

QVariant Recordset::value(const QString& column) const
{
    const int i = columnIndex(column);
    if (i < 0)
        throw DbError(QStringLiteral("结果中没有列“%1”。").arg(column));
    return value(i);
}

static QString asText(const QVariant& v)
{
    if (v.isNull())
        return {};
    if (v.typeId() == QMetaType::QDate)
        return NumberText::dateText(v.toDate());
    if (v.typeId() == QMetaType::QDateTime)
        return NumberText::dateText(v.toDateTime().date());
    return v.toString();
}

QString Recordset::text(const QString& column) const { return asText(value(column)); }
QString Recordset::text(int position) const { return asText(value(position)); }
double Recordset::number(const QString& column) const { return NumberText::leadingNumber(text(column)); }
double Recordset::number(int position) const { return NumberText::leadingNumber(text(position)); }
bool Recordset::isNull(const QString& column) const { return value(column).isNull(); }

void Recordset::checkEditable() const
{
    refuseOnReadOnlyLogin();
    if (!m_open || !m_editable)
        throw DbError(QStringLiteral("该结果为只读，不能修改。"));
}

void Recordset::setValue(int position, const QVariant& value)
{
    checkEditable();
    Row& row = currentRow();
    if (position < 0 || position >= row.values.size())
        throw DbError(QStringLiteral("结果中没有第%1列。").arg(position));
    checkTransferable(*m_connection, value);
    row.values[position] = value;
    row.changed[position] = true;
}

void Recordset::setValue(const QString& column, const QVariant& value)
{
    const int i = columnIndex(column);
    if (i < 0)
        throw DbError(QStringLiteral("结果中没有列“%1”。").arg(column));
    setValue(i, value);
}

void Recordset::addNew()
{
    checkEditable();
    if (!eof())
        update();
    Row row;
    row.values.resize(m_columns.size());
    row.changed.fill(false, m_columns.size());
    row.isNew = true;
    m_rows << row;
    m_current = m_rows.size() - 1;
}

void Recordset::update()
{
    if (!m_open || !m_editable || eof())
        return;
    Row& row = m_rows[m_current];
    QStringList columns;
    QVariantList values;
    for (int i = 0; i < m_columns.size(); ++i) {
        if (row.changed[i]) {
            columns << m_columns[i];
            values << row.values[i];
        }
    }
    if (columns.isEmpty() && !row.isNew)
        return;
    if (row.isNew) {
        QStringList marks;
        for (qsizetype i = 0; i < columns.size(); ++i)
            marks << QStringLiteral("?");
        const QString sql = columns.isEmpty()
            ? QStringLiteral("insert into %1 () values ()").arg(m_table)
            : QStringLiteral("insert into %1 (%2) values (%3)")
                  .arg(m_table, columns.join(QStringLiteral(",")), marks.join(QStringLiteral(",")));
        execute(*m_connection, sql, values);
        if (Schema::keyIsGenerated(m_table)) {
            const odbc::Result id = m_connection->execute(QStringLiteral("select last_insert_id()"));
            if (!id.rows.isEmpty())
                row.values[m_keyIndex] = id.rows.first().value(0);
        }
        row.isNew = false;
    } else {
        QStringList sets;
        for (const QString& c : columns)
            sets << c + QStringLiteral("=?");
        values << row.key;
        const int matched = execute(*m_connection,
                                    QStringLiteral("update %1 set %2 where %3=?")
                                        .arg(m_table, sets.join(QStringLiteral(",")), m_columns[m_keyIndex]),
                                    values);
        if (matched == 0)
            throw DbError(QStringLiteral("要保存的记录已不存在（可能已在别处被删除），修改未能保存。"));
    }
    row.key = row.values[m_keyIndex];
    row.changed.fill(false);
}

void Recordset::deleteCurrent()
{
    checkEditable();
    Row& row = currentRow();
    if (!row.isNew) {
        const int removed = execute(
            *m_connection, QStringLiteral("delete from %1 where %2=?").arg(m_table, m_columns[m_keyIndex]), {row.key});
        if (removed == 0)
            throw DbError(QStringLiteral("要删除的记录已不存在（可能已在别处被删除）。"));
    }
    row.deleted = true;
}

// ---- the shared objects and the patterns ---------------------------------------------------

Connection& SharedConnection()
{
    static Connection connection;
    return connection;
}

Recordset& SharedRecordset()
{
    static Recordset recordset;
    return recordset;
}

static void openShared(ConnectionKind kind, CommitMode mode = CommitMode::Automatic)
{
    SharedRecordset().close();
    SharedConnection().open(kind, mode);
}

void OpenTemplateConnection() { openShared(ConnectionKind::Template); }
void OpenServerConnection() { openShared(ConnectionKind::Server); }
void OpenUserConnection() { openShared(ConnectionKind::User); }

void CloseConnection()
{
    SharedRecordset().close();
    SharedConnection().close();
}

void OpenReadOnly(const QString& sql, const QVariantList& params)
{
    SharedRecordset().open(SharedConnection(), sql, params, false);
}

void OpenForEdit(const QString& sql, const QVariantList& params)
{
    SharedRecordset().open(SharedConnection(), sql, params, true);
}

void RunStatement(const QString& sql, const QVariantList& params)
{
    SharedRecordset().close();
    execute(SharedConnection(), sql, params);
}

int ExecuteStatement(const QString& sql, const QVariantList& params)
{
    return execute(SharedConnection(), sql, params);
}

void InsertRows(const QString& table, const QStringList& columns, const QList<QVariantList>& rows)
{
    if (columns.isEmpty() || rows.isEmpty())
        return;
    QStringList marks;
    for (qsizetype i = 0; i < columns.size(); ++i)
        marks << QStringLiteral("?");
    const QString sql =
        QStringLiteral("insert into %1 (%2) values (%3)").arg(table, columns.join(u','), marks.join(u','));
    // One insert with its values as parameter arrays: the rows go to the server together and are
    // inserted in their order. Blocks keep each packet well below the server's limit.
    constexpr qsizetype rowsPerBlock = 1024;
    for (qsizetype first = 0; first < rows.size(); first += rowsPerBlock)
        SharedConnection().executeForEach(sql, rows.mid(first, rowsPerBlock));
}

void SaveAndClose()
{
    SharedRecordset().update();
    CloseConnection();
}

static int keptDepth = 0; // KeptConnection scopes open now
static bool outerOpen = false; // an OuterTransaction holds the connection
static int savepoints = 0;     // Transactions open inside it

ScopedConnection::ScopedConnection(ConnectionKind kind, CommitMode mode)
{
    if (outerOpen) {
        if (kind != ConnectionKind::User)
            throw DbError(QStringLiteral("数据库操作失败：一组操作进行中，不能切换数据库连接。"));
        SharedRecordset().close();
        return;
    }
    if (keptDepth > 0 && SharedConnection().isOpenAs(kind, mode)) {
        SharedRecordset().close();
        return;
    }
    openShared(kind, mode);
}

ScopedConnection::~ScopedConnection()
{
    if (keptDepth > 0 || outerOpen) {
        SharedRecordset().close();
        return;
    }
    CloseConnection();
}

KeptConnection::KeptConnection()
{
    ++keptDepth;
}

KeptConnection::~KeptConnection()
{
    if (--keptDepth == 0)
        CloseConnection();
}

static QString savepointName(int number)
{
    return QStringLiteral("corvalt_step_%1").arg(number);
}

Transaction::Transaction()
{
    refuseOnReadOnlyLogin();
    if (outerOpen) {
        execute(SharedConnection(), QStringLiteral("savepoint ") + savepointName(savepoints + 1));
        m_savepoint = ++savepoints;
        return;
    }
    SharedConnection().beginTransaction();
}

Transaction::~Transaction()
{
    if (m_savepoint > 0) {
        --savepoints;
        if (!m_done && outerOpen) {
            try {
                execute(SharedConnection(), QStringLiteral("rollback to savepoint ") + savepointName(m_savepoint));
            } catch (const DbError&) {
                // The connection is gone, and the outer transaction with it.
            }
        }
        return;
    }
    if (!m_done)
        SharedConnection().rollback();
}

void Transaction::commit()
{
    m_done = true;
    if (m_savepoint > 0) {
        execute(SharedConnection(), QStringLiteral("release savepoint ") + savepointName(m_savepoint));
        return;
    }
    SharedConnection().commit();
}

OuterTransaction::OuterTransaction()
{
    if (outerOpen)
        throw DbError(QStringLiteral("数据库操作失败：一组操作已在进行中。"));
    openShared(ConnectionKind::User, CommitMode::Manual);
    SharedConnection().beginTransaction();
    outerOpen = true;
}

OuterTransaction::~OuterTransaction()
{
    if (!m_done)
        rollback();
}

void OuterTransaction::commit()
{
    m_done = true;
    outerOpen = false;
    try {
        SharedConnection().commit();
    } catch (const DbError&) {
        CloseConnection();
        throw;
    }
    CloseConnection();
}

bool OuterTransaction::active()
{
    return outerOpen;
}

void OuterTransaction::rollback()
{
    m_done = true;
    outerOpen = false;
    SharedConnection().rollback();
    CloseConnection();
}

ActionGroup::ActionGroup()
{
    if (OuterTransaction::active()) {
        SharedRecordset().close();
        m_savepoint.emplace();
    } else {
        m_outer.emplace();
    }
}

void ActionGroup::commit()
{
    if (m_outer)
        m_outer->commit();
    else
        m_savepoint->commit();
}

bool isConflict(const DbError& error)
{
    // 1213: deadlock, and Galera's certification failure; 1047: the node is not ready (it lost
    // the cluster's majority, or is still joining).
    return error.code() == 1213 || error.code() == 1047;
}

void afterConflict(const DbError& error, int attempt)
{
    QThread::msleep(QRandomGenerator::global()->bounded(10, 40) * attempt);
    if (error.code() != 1047)
        return;
    const DatabaseSettings s = DatabaseSettings::load();
    if (s.isRemote() && s.hosts.size() > 1)
        g_preferredHost = (g_preferredHost + 1) % int(s.hosts.size());
}

DbError conflictGivenUp(const DbError& last)
{
    return DbError(QStringLiteral("另一台计算机同时修改了同一笔数据，已重试 %1 次仍未成功，本次操作没有保存任何内容。请稍后再试。\n（%2）")
                       .arg(kConflictAttempts)
                       .arg(last.message()))
        .withCode(last.code());
}

} // namespace conn

