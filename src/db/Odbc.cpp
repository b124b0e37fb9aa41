#include "db/Odbc.h"

#include <QDate>
#include <QDateTime>

#include <sql.h>
#include <sqlext.h>
#include <sqlucode.h>

#include <string>

static_assert(sizeof(SQLWCHAR) == sizeof(char16_t), "unixODBC must use 16-bit wide characters");

namespace odbc {

namespace {

std::u16string wide(const QString& text)
{
    return std::u16string(reinterpret_cast<const char16_t*>(text.utf16()), size_t(text.size()));
}

SQLWCHAR* sqlw(std::u16string& s)
{
    return reinterpret_cast<SQLWCHAR*>(s.data());
}

QString diagnostics(SQLSMALLINT type, SQLHANDLE handle)
{
    QStringList messages;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[8] = {};
        SQLWCHAR text[1024] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, 1023, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        QString message = QString::fromUtf16(reinterpret_cast<const char16_t*>(text));
        // Drop the driver's "[vendor][version]" prefixes: the user needs the server's words.
        while (message.startsWith(u'[') && message.indexOf(u']') > 0)
            message = message.mid(message.indexOf(u']') + 1);
        messages << message.trimmed();
    }
    return messages.isEmpty() ? QStringLiteral("未知的数据库错误") : messages.join(u' ');
}

void check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle)
{
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw DbError(diagnostics(type, handle));
}

SQLHENV environment()
{
    static SQLHENV env = [] {
        SQLHENV h = SQL_NULL_HENV;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h);
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return h;
    }();
    return env;
}

// One bound parameter's storage, kept alive until the statement has run.
struct Parameter {
    std::u16string text;
    long long integer = 0;
    double real = 0;
    SQLLEN indicator = 0;
};

void bind(SQLHSTMT stmt, SQLUSMALLINT index, const QVariant& value, Parameter& p)
{
    SQLRETURN rc;
    const int type = value.typeId();
    if (value.isNull()) {
        p.indicator = SQL_NULL_DATA;
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0,
                              &p.indicator);
    } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
               || type == QMetaType::Short || type == QMetaType::Bool) {
        p.integer = value.toLongLong();
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer, 0, nullptr);
    } else if (type == QMetaType::Double) {
        p.real = value.toDouble();
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0, nullptr);
    } else {
        const QString text = type == QMetaType::QDate ? value.toDate().toString(QStringLiteral("yyyy-MM-dd"))
                                                      : value.toString();
        p.text = wide(text);
        p.indicator = SQLLEN(p.text.size() * sizeof(char16_t));
        const SQLULEN columnSize = p.text.empty() ? 1 : p.text.size();
        rc = SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, columnSize, 0,
                              p.text.data(), p.indicator, &p.indicator);
    }
    check(rc, SQL_HANDLE_STMT, stmt);
}

// Reads one column of the current row as UTF-16 text, in pieces for long values.
bool readText(SQLHSTMT stmt, SQLUSMALLINT column, QString& out)
{
    out.clear();
    char16_t buffer[1024];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_WCHAR, buffer, sizeof buffer, &length);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt);
        if (length == SQL_NULL_DATA)
            return false;
        const qsizetype capacity = qsizetype(sizeof buffer / sizeof(char16_t)) - 1;
        const qsizetype got = (length == SQL_NO_TOTAL || length / 2 > capacity) ? capacity : length / 2;
        out += QStringView(buffer, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return true;
}

QVariant convert(const QString& text, SQLSMALLINT sqlType)
{
    switch (sqlType) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
    case SQL_BIGINT:
    case SQL_BIT:
        return text.toLongLong();
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return QDate::fromString(text, QStringLiteral("yyyy-MM-dd"));
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return text; // decimals stay exact text; callers convert
    }
}

} // namespace

struct Connection::Handles {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
};

Connection::Connection()
    : m_handles(std::make_unique<Handles>())
{
}

Connection::~Connection()
{
    close();
}

void Connection::open(const QString& connectionText)
{
    close();
    check(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &m_handles->dbc), SQL_HANDLE_ENV, environment());
    std::u16string text = wide(connectionText);
    SQLWCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnectW(m_handles->dbc, nullptr, sqlw(text), SQLSMALLINT(text.size()), out, 1023,
                                           &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        const QString why = diagnostics(SQL_HANDLE_DBC, m_handles->dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_handles->dbc);
        m_handles->dbc = SQL_NULL_HDBC;
        throw DbError(why);
    }
    m_handles->connected = true;
}

void Connection::close()
{
    if (m_handles->connected)
        SQLDisconnect(m_handles->dbc);
    if (m_handles->dbc != SQL_NULL_HDBC)
        SQLFreeHandle(SQL_HANDLE_DBC, m_handles->dbc);
    m_handles->dbc = SQL_NULL_HDBC;
    m_handles->connected = false;
}

bool Connection::isOpen() const
{
    return m_handles->connected;
}

Result Connection::execute(const QString& sql, const QVariantList& params)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接尚未打开。"));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    check(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt), SQL_HANDLE_DBC, m_handles->dbc);
    struct StatementGuard {
        SQLHSTMT h;
        ~StatementGuard() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard{stmt};

    std::u16string text = wide(sql);
    QVector<Parameter> storage(params.size());
    if (params.isEmpty()) {
        check(SQLExecDirectW(stmt, sqlw(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT, stmt);
    } else {
        check(SQLPrepareW(stmt, sqlw(text), SQLINTEGER(text.size())), SQL_HANDLE_STMT, stmt);
        for (qsizetype i = 0; i < params.size(); ++i)
            bind(stmt, SQLUSMALLINT(i + 1), params[i], storage[i]);
        check(SQLExecute(stmt), SQL_HANDLE_STMT, stmt);
    }

    Result result;
    SQLLEN affected = -1;
    SQLRowCount(stmt, &affected);
    result.affectedRows = affected;

    SQLSMALLINT columnCount = 0;
    check(SQLNumResultCols(stmt, &columnCount), SQL_HANDLE_STMT, stmt);
    QVector<SQLSMALLINT> types(columnCount);
    for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
        SQLWCHAR name[512] = {};
        SQLSMALLINT nameLength = 0;
        SQLULEN size = 0;
        SQLSMALLINT decimals = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeColW(stmt, c, name, 511, &nameLength, &types[c - 1], &size, &decimals, &nullable),
              SQL_HANDLE_STMT, stmt);
        // The name up to its NUL, not nameLength (see the note in the header).
        result.columns << QString::fromUtf16(reinterpret_cast<const char16_t*>(name));
    }
    if (columnCount == 0)
        return result;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc, SQL_HANDLE_STMT, stmt);
        QVector<QVariant> row(columnCount);
        QString value;
        for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
            if (readText(stmt, SQLUSMALLINT(c), value))
                row[c - 1] = convert(value, types[c - 1]);
        }
        result.rows << row;
    }
    return result;
}

void Connection::setAutoCommit(bool on)
{
    const SQLRETURN rc = SQLSetConnectAttr(m_handles->dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                           SQL_IS_UINTEGER);
    check(rc, SQL_HANDLE_DBC, m_handles->dbc);
}

void Connection::commit()
{
    check(SQLEndTran(SQL_HANDLE_DBC, m_handles->dbc, SQL_COMMIT), SQL_HANDLE_DBC, m_handles->dbc);
}

void Connection::rollback()
{
    check(SQLEndTran(SQL_HANDLE_DBC, m_handles->dbc, SQL_ROLLBACK), SQL_HANDLE_DBC, m_handles->dbc);
}

} // namespace odbc
