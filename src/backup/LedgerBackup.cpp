#include "backup/LedgerBackup.h"
#include "db/DatabaseSettings.h"

#include "backup/BackupError.h"
#include "backup/BackupFolder.h"
#include "backup/ClientPrograms.h"
#include "backup/DriverDump.h"
#include "backup/DumpCheck.h"
#include "backup/Gzip.h"
#include "backup/ScratchAccount.h"
#include "backup/SharedRestoreMark.h"
#include "base/LoginState.h"
#include "db/Conn.h"
#include "db/DatabaseName.h"
#include "db/LedgerUpgrade.h"
#include "db/Schema.h"

#include <QSet>
#include <QSysInfo>

#include <algorithm>
#include <optional>

namespace backup {

namespace {

// A dump that a write overtook is made again, a few times at most.
constexpr int kDumpAttempts = 5;

void report(const Progress& progress, int percent, const QString& step)
{
    if (progress)
        progress(percent, step);
}

// Part of a larger piece of work: percent 0-100 of this part lands between from and to.
Progress scaled(const Progress& progress, int from, int to)
{
    if (!progress)
        return {};
    return [=](int percent, const QString& step) { progress(from + (to - from) * percent / 100, step); };
}

// Database and table names stand in statements only after DatabaseName has accepted the user
// name they are made of; the backticks admit names of digits only and the "-" of ours.
QString quotedName(const QString& name)
{
    return u'`' + name + u'`';
}

QString qualified(const QString& database, const QString& table)
{
    return quotedName(database) + u'.' + quotedName(table);
}

// On a shared server the ledger's account is the server's, not a row of the program's user
// table; the dump and the load go through the program's own connection (see DriverDump), and
// the restore's scratch and trash databases are the account's (corvalt-admin grants them).
bool onSharedServer()
{
    return DatabaseSettings::load().isRemote();
}

void checkUserName(const QString& user)
{
    const QString problem = DatabaseName::problem(user);
    if (!problem.isEmpty())
        throw BackupError(problem);
}

// A connection of our own to the server without a database (utf8mb4), never the shared one:
// a backup runs beside the windows.
class Server {
public:
    Server()
    {
        try {
            m_connection.open(conn::ConnectionKind::Server);
        } catch (const DbError& e) {
            throw BackupError(e.message());
        }
    }

    odbc::Result execute(const QString& sql, const QVariantList& params = {})
    {
        try {
            return m_connection.execute(sql, params);
        } catch (const DbError& e) {
            throw BackupError(e.message());
        }
    }

    // On a shared server: the account as a backup names it, without a password or rights (the
    // server keeps those), so that a restore on a private server knows it has no login to bring.
    std::optional<Account> account(const QString& user)
    {
        if (m_shared)
            return Account{user, {}, {}};
        const odbc::Result r = execute(QStringLiteral("select czy, pass, czyqx from asjk.xtyh where czy=?"), {user});
        if (r.rows.isEmpty())
            return std::nullopt;
        const QVector<QVariant>& row = r.rows.first();
        return Account{row.value(0).toString(), row.value(1).toString(), row.value(2).toString()};
    }

    bool databaseExists(const QString& name)
    {
        return !execute(QStringLiteral("select schema_name from information_schema.schemata where schema_name=?"),
                        {name})
                    .rows.isEmpty();
    }

    QSet<QString> tables(const QString& database)
    {
        QSet<QString> names;
        const odbc::Result r = execute(
            QStringLiteral("select table_name from information_schema.tables where table_schema=?"), {database});
        for (const QVector<QVariant>& row : r.rows)
            names.insert(row.value(0).toString());
        return names;
    }

    // The tables a backup of database holds: every user table, less those added later that a
    // ledger made before them lacks (the login that adds them may not have come yet).
    QStringList ledgerTables(const QString& database)
    {
        const QSet<QString> present = tables(database);
        QStringList names;
        for (const QString& t : Schema::userTables()) {
            if (present.contains(t) || !Schema::tablesAddedLater().contains(t))
                names << t;
        }
        return names;
    }

    // The row count and checksum of each of names (user tables, in Schema::userTables() order).
    QVector<TableState> tableStates(const QString& database, const QStringList& names)
    {
        const QSet<QString> present = tables(database);
        for (const QString& t : names) {
            if (!present.contains(t))
                throw BackupError(QStringLiteral("数据库“%1”中缺少表 %2，数据不完整。").arg(database, t));
        }
        QStringList counts;
        QStringList qualifiedNames;
        for (const QString& t : names) {
            counts << QStringLiteral("(select count(*) from %1)").arg(qualified(database, t));
            qualifiedNames << qualified(database, t);
        }
        const odbc::Result rows = execute(QStringLiteral("select ") + counts.join(u','));
        const odbc::Result sums = execute(QStringLiteral("checksum table ") + qualifiedNames.join(u','));
        if (rows.rows.size() != 1 || sums.rows.size() != names.size())
            throw BackupError(QStringLiteral("无法读取数据库“%1”的校验值。").arg(database));
        QVector<TableState> states;
        for (qsizetype i = 0; i < names.size(); ++i)
            states.append({names[i], rows.rows.first().value(i).toLongLong(), sums.rows[i].value(1).toString()});
        return states;
    }

    // The data size the server gives for the tables: a guess at the dump's size for progress.
    qint64 estimatedSize(const QString& database)
    {
        const odbc::Result r = execute(
            QStringLiteral("select coalesce(sum(data_length), 0) from information_schema.tables where table_schema=?"),
            {database});
        return std::max<qint64>(r.rows.value(0).value(0).toLongLong(), 1);
    }

    void dropDatabase(const QString& name) { execute(QStringLiteral("drop database if exists ") + quotedName(name)); }

    void createDatabase(const QString& name)
    {
        execute(QStringLiteral("create database ") + quotedName(name) + QStringLiteral(" character set utf8mb4"));
    }

    bool shared() const { return m_shared; }
    conn::Connection& connection() { return m_connection; }

private:
    conn::Connection m_connection;
    bool m_shared = onSharedServer();
};

// Every table a ledger has had from the start (those added later may be missing).
bool holdsAWholeLedger(const QSet<QString>& tables)
{
    for (const QString& t : Schema::userTables()) {
        if (!tables.contains(t) && !Schema::tablesAddedLater().contains(t))
            return false;
    }
    return true;
}

QString describe(const TableState& s)
{
    return QStringLiteral("%1 行，校验值 %2").arg(s.rows).arg(s.checksum);
}

struct Written {
    QString file;
    QString user; // as the server knows the name, which may differ in letter case
};

// The backup of the user's ledger, with the user's xtyh row, or with account when xtyh has
// none (the ledger a restore replaces may have lost its row to a restore killed half-way).
// The ledger is the user's database, or from: the tables a restore has just replaced.
Written backUp(const BackupRequest& request, const std::optional<Account>& account, const Progress& progress,
               const QString& from = {})
{
    checkUserName(request.user);
    report(progress, 0, QStringLiteral("正在连接数据库服务器……"));
    Server server;
    const std::optional<Account> stored = server.account(request.user);
    if (!stored && !account)
        throw BackupError(QStringLiteral("用户“%1”不存在。").arg(request.user));
    const QString user = stored ? stored->name : request.user;
    const QString database = from.isEmpty() ? user : from;
    if (!server.databaseExists(database))
        throw BackupError(QStringLiteral("用户“%1”的数据库不存在。").arg(database));
    const QStringList tables = server.ledgerTables(database);

    Header header;
    header.program = QStringLiteral(CORVALT_VERSION);
    header.user = user;
    const QDateTime now = request.now.isValid() ? request.now : QDateTime::currentDateTime();
    header.created = QDateTime(now.date(), QTime(now.time().hour(), now.time().minute(), now.time().second()));
    header.kind = request.kind;
    header.account = stored ? *stored : *account;

    QByteArray payload;
    for (int attempt = 1;; ++attempt) {
        report(progress, 5, QStringLiteral("正在读取各表的校验值……"));
        const QVector<TableState> before = server.tableStates(database, tables);
        const qint64 estimate = server.estimatedSize(database);
        gzip::Writer writer;
        const auto sink = [&](const QByteArray& piece) {
            writer.append(piece);
            const qint64 done = std::min<qint64>(writer.bytesIn(), estimate);
            report(progress, 10 + int(80 * done / estimate), QStringLiteral("正在导出数据……"));
        };
        if (server.shared())
            dumpThroughConnection(server.connection(), database, tables, sink);
        else
            dumpTables(database, tables, sink);
        header.sqlBytes = writer.bytesIn();
        payload = writer.finish();
        const QVector<TableState> after = server.tableStates(database, tables);
        if (before == after) {
            header.tables = after;
            break;
        }
        if (attempt == kDumpAttempts)
            throw BackupError(QStringLiteral("备份期间数据一直在变动，未能得到一致的备份，请稍后再试。"));
    }

    report(progress, 95, QStringLiteral("正在写入备份文件……"));
    const QString file = request.file.isEmpty() ? newBackupFile(user, request.kind, header.created) : request.file;
    write(file, header, payload);
    report(progress, 100, QStringLiteral("备份完成。"));
    return {file, user};
}

} // namespace

QString scratchDatabase(const QString& user)
{
    return QStringLiteral("corvalt-restore-") + user;
}

QString trashDatabase(const QString& user)
{
    return QStringLiteral("corvalt-trash-") + user;
}

QString makeBackup(const BackupRequest& request, const Progress& progress)
{
    return backUp(request, std::nullopt, progress).file;
}

QString makeAutomaticBackup(const QString& user, const Progress& progress)
{
    const Written written = backUp({user, Kind::Automatic, {}, {}}, std::nullopt, progress);
    pruneAutomaticBackups(written.user);
    return written.file;
}

RestorePlan prepareRestore(const QString& file, const QString& user)
{
    checkUserName(user);
    RestorePlan plan;
    plan.file = file;
    plan.contents = read(file);
    const Header& header = plan.contents.header;
    if (header.user.compare(user, Qt::CaseInsensitive) != 0)
        throw BackupError(QStringLiteral("这是用户“%1”的备份，不能用来恢复用户“%2”的数据。").arg(header.user, user));
    checkDump(plan.contents.payload, header.tableNames());
    Server server;
    const std::optional<Account> account = server.account(user);
    plan.accountExists = account.has_value();
    plan.user = account ? account->name : header.user;
    if (!server.shared() && !plan.accountExists && header.account.pass.isEmpty())
        throw BackupError(QStringLiteral("这份备份来自共享服务器，没有本机的登录密码：请先注册用户“%1”，再恢复。")
                              .arg(header.user));
    plan.ledgerExists = server.databaseExists(plan.user);
    return plan;
}

RestoreOutcome restore(const RestorePlan& plan, const Progress& progress)
{
    const QString user = plan.user;
    checkUserName(user);
    const Header& header = plan.contents.header;
    const QStringList tables = header.tableNames();
    const QString scratch = scratchDatabase(user);
    const QString trash = trashDatabase(user);
    RestoreOutcome outcome;

    report(progress, 0, QStringLiteral("正在连接数据库服务器……"));
    Server server;
    std::optional<SharedRestoreMark> mark;
    if (server.shared()) {
        if (loginState().ReadOnly)
            throw BackupError(QStringLiteral("只读账户：这个账户只能查看账本，不能恢复。"));
        mark.emplace(server.connection(), user, QSysInfo::machineHostName(), loginState().ServerAccount);
    } else {
        // One restore of a user at a time: the scratch database and its account are the user's.
        // The server lets the lock go with the connection, however the program ends.
        const odbc::Result lock = server.execute(QStringLiteral("select get_lock(?, 0)"), {scratch});
        if (lock.rows.value(0).value(0).toLongLong() != 1)
            throw BackupError(QStringLiteral("用户“%1”的数据正在由另一个程序恢复，请稍后再试。").arg(user));
    }
    const Progress beating = [&](int percent, const QString& step) {
        if (mark)
            mark->beat();
        report(progress, percent, step);
    };

    bool createdLedger = false;
    bool renameSent = false;
    bool replacedLedger = false;
    try {
        // Nothing of the file runs before all of it has passed (the plan may not come from
        // prepareRestore).
        report(progress, 1, QStringLiteral("正在检查备份中的语句……"));
        checkDump(plan.contents.payload, tables);

        // A restore killed after its swap left the ledger it replaced in the trash database,
        // perhaps before it could back it up: that is done now, before anything is dropped.
        // The swap moves a whole ledger there at once; a trash without some of its tables is
        // what a drop cut short left, and a restore drops its trash only once it is backed up.
        if (holdsAWholeLedger(server.tables(trash)))
            backUp({user, Kind::BeforeRestore, {}, {}}, header.account,
                   [&](int, const QString&) {
                       if (mark)
                           mark->beat();
                   },
                   trash);
        server.dropDatabase(scratch);
        server.dropDatabase(trash);
        if (!server.shared())
            ScratchAccount::removeLeftovers(scratch);

        // The ledger being replaced is backed up after the swap, from the very tables the swap
        // takes out; that it can be is made sure of now. A database without the tables is what
        // a restore on a new machine leaves when it is killed before its rename: there is
        // nothing in it to keep.
        replacedLedger = server.databaseExists(user) && !server.tables(user).isEmpty();
        if (replacedLedger)
            server.tableStates(user, server.ledgerTables(user));

        report(progress, 3, QStringLiteral("正在载入备份……"));
        server.createDatabase(scratch);
        {
            gzip::Reader reader(plan.contents.payload);
            qint64 loaded = 0;
            const qint64 total = std::max<qint64>(header.sqlBytes, 1);
            const auto source = [&] {
                const QByteArray piece = reader.next();
                loaded += piece.size();
                beating(3 + int(52 * std::min(loaded, total) / total), QStringLiteral("正在载入备份……"));
                return piece;
            };
            // On a shared server the account itself reaches its own databases only; here an
            // account is made that reaches the scratch database only.
            if (server.shared()) {
                loadThroughConnection(server.connection(), scratch, source);
            } else {
                const ScratchAccount account(scratch);
                runSql(account.settings(), scratch, source);
            }
            if (!reader.complete() || loaded != header.sqlBytes)
                throw BackupError(QStringLiteral("备份文件中的数据无法完整解压，不能用来恢复。"));
        }

        report(progress, 56, QStringLiteral("正在核对载入的数据……"));
        QStringList extra = server.tables(scratch).values();
        for (const QString& t : tables)
            extra.removeAll(t);
        if (!extra.isEmpty())
            throw BackupError(QStringLiteral("备份文件中有不属于账本的表（%1），不能用来恢复。").arg(extra.join(u'、')));
        const QVector<TableState> loadedStates = server.tableStates(scratch, tables);
        for (qsizetype i = 0; i < loadedStates.size(); ++i) {
            if (loadedStates[i] != header.tables.value(i))
                throw BackupError(QStringLiteral("载入的表 %1 与备份文件记录的不符（载入后 %2；备份时 %3），不能用来恢复。")
                                      .arg(loadedStates[i].table, describe(loadedStates[i]),
                                           describe(header.tables.value(i))));
        }
        // A backup made before a table or column was added brings none: the restored ledger
        // gets them empty, as a login would give them.
        for (const QString& statement : LedgerUpgrade::statements(scratch))
            server.execute(statement);
        // A restore reads every row anyway: the early repayments' mark is worked out each time.
        server.execute(LedgerUpgrade::markEarlyRepaidLoans(scratch));

        report(progress, 60, QStringLiteral("正在替换数据……"));
        if (!server.databaseExists(user)) {
            server.createDatabase(user);
            createdLedger = true;
        }
        server.createDatabase(trash);
        const QSet<QString> current = server.tables(user);
        QStringList renames;
        for (const QString& t : Schema::userTables()) {
            if (current.contains(t))
                renames << qualified(user, t) + QStringLiteral(" to ") + qualified(trash, t);
            renames << qualified(scratch, t) + QStringLiteral(" to ") + qualified(user, t);
        }
        // A view window may still hold a table for a moment; waiting much longer than that
        // would only hide a stuck connection.
        server.execute(QStringLiteral("set session lock_wait_timeout = 60"));
        renameSent = true;
        server.execute(QStringLiteral("rename table ") + renames.join(QStringLiteral(", ")));
    } catch (const BackupError& e) {
        // The server may have carried the rename out and lost the connection before it could
        // say so: then the ledger is the restored one, and nothing may be dropped (the next
        // restore backs up what the trash database holds).
        if (renameSent)
            throw BackupError(QStringLiteral("替换数据时出错（%1）。账本是恢复前的或恢复后的，不会是两者的混合；"
                                             "请查看数据，必要时再恢复一次。")
                                  .arg(e.message()));
        try {
            server.dropDatabase(scratch);
            if (createdLedger)
                server.dropDatabase(user);
        } catch (const BackupError&) {
            // The next restore removes what is left; the first failure is the one to report.
        }
        throw BackupError(e.message() + QStringLiteral(" 现在的数据没有任何改变。"));
    }

    report(progress, 62, QStringLiteral("正在恢复用户记录……"));
    try {
        // On a new machine the user comes back with the backup's password; a user who is
        // already there keeps the password and rights they have now. A shared server's
        // accounts are its administrator's.
        if (!server.shared())
            server.execute(QStringLiteral("insert ignore into asjk.xtyh (czy, pass, czyqx) values (?, ?, ?)"),
                           {header.account.name, header.account.pass, header.account.rights});
    } catch (const BackupError& e) {
        throw BackupError(QStringLiteral("数据已恢复，但用户记录未能写入（%1）。请再恢复一次。").arg(e.message()));
    }
    // The backup of the replaced ledger, made of exactly the tables the swap took out: a write
    // that reached them while the backup was loading is in it.
    if (replacedLedger) {
        try {
            outcome.safetyBackup =
                backUp({user, Kind::BeforeRestore, {}, {}}, header.account, scaled(beating, 64, 98), trash).file;
        } catch (const BackupError& e) {
            throw BackupError(QStringLiteral("数据已恢复，但恢复前的数据未能备份（%1）。恢复前的数据仍在数据库“%2”中，"
                                             "下次恢复时会先备份它。")
                                  .arg(e.message(), trash));
        }
    }
    try {
        server.dropDatabase(trash);
        server.dropDatabase(scratch);
    } catch (const BackupError&) {
        // Left for the next restore to remove; the ledger is in place and backed up.
    }
    report(progress, 100, QStringLiteral("恢复完成。"));
    return outcome;
}

} // namespace backup
