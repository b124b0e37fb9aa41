#include "db/Odbc.h"

#include "base/ChineseCodec.h"
#include "base/NumberText.h"
#include "base/PlainHashKey.h"

#include <QDate>
#include <QDateTime>
#include <QAtomicInteger>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include <sql.h>
#include <sqlext.h>

namespace odbc {

namespace {

// The driver's messages of a handle, and whether they say that the server is out of reach:
// the client library's codes for a refused or broken connection, or an SQLSTATE of class 08.
DbError diagnostics(SQLSMALLINT type, SQLHANDLE handle, Connection::Encoding encoding)
{
    QStringList messages;
    bool unreachable = false;
    int firstCode = 0;
    for (SQLSMALLINT i = 1;; ++i) {
        SQLCHAR state[8] = {};
        SQLCHAR text[2048] = {};
        SQLINTEGER native = 0;
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof text - 1, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        if (firstCode == 0)
            firstCode = int(native);
        // 2002/2003: cannot connect (socket, TCP); 2005: unknown host; 2006: server gone away;
        // 2013: connection lost during a query.
        if (native == 2002 || native == 2003 || native == 2005 || native == 2006 || native == 2013
            || (state[0] == '0' && state[1] == '8'))
            unreachable = true;
        const QByteArray bytes(reinterpret_cast<const char*>(text));
        QString message = encoding == Connection::Encoding::Gb2312 ? ChineseCodec::fromGb2312(bytes)
                                                                    : QString::fromUtf8(bytes);
        // Drop the driver's "[vendor][version]" prefixes: the user needs the server's words.
        while (message.startsWith(u'[') && message.indexOf(u']') > 0)
            message = message.mid(message.indexOf(u']') + 1);
        messages << message.trimmed();
    }
    const QString text = messages.isEmpty() ? QStringLiteral("未知的数据库错误") : messages.join(u' ');
    return (unreachable ? DbError::unreachable(text) : DbError(text)).withCode(firstCode);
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
        return NumberText::parseDate(text);
    case SQL_TYPE_TIMESTAMP:
    case SQL_TIMESTAMP:
        return QDateTime::fromString(text.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    default:
        return text; // decimals stay exact text; callers convert
    }
}

QAtomicInteger<quint64> g_writes;

// A parameter value as the text the server reads it from: dates as "yyyy-mm-dd", numbers in full.
QString parameterText(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::QDate:
        return NumberText::dateText(value.toDate());
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::LongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 17);
    default:
        return value.toString();
    }
}

} // namespace

quint64 writeCount()
{
    return g_writes.loadRelaxed();
}

void Connection::noteWrite() const
{
    g_writes.fetchAndAddRelaxed(1);
}

// One bound parameter's storage, kept alive until the statement has run.
struct Connection::Parameter {
    QByteArray text;
    long long integer = 0;
    double real = 0;
    SQLLEN indicator = 0;
};

struct Connection::Handles {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool connected = false;
    Encoding encoding = Encoding::Utf8;
};

Connection::Connection()
    : m_handles(std::make_unique<Handles>())
{
}

Connection::~Connection()
{
    close();
}

QByteArray Connection::encode(const QString& text) const
{
    if (m_handles->encoding == Encoding::Utf8)
        return text.toUtf8();
    if (auto bytes = ChineseCodec::toGb2312(text))
        return *bytes;
    throw DbError(QStringLiteral("“%1”中含有无法保存的字符“%2”，请改用其他文字。")
                      .arg(text, ChineseCodec::firstOutsideGb2312(text)));
}

QString Connection::decode(const QByteArray& bytes) const
{
    return m_handles->encoding == Encoding::Utf8 ? QString::fromUtf8(bytes) : ChineseCodec::fromGb2312(bytes);
}

QString Connection::decode(const char* data, qsizetype length) const
{
    // Numbers and dates are ASCII, which reads the same in UTF-8 and GB2312: no codec needed.
    bool ascii = true;
    for (qsizetype i = 0; i < length && ascii; ++i)
        ascii = static_cast<unsigned char>(data[i]) < 0x80;
    if (ascii)
        return QString::fromLatin1(data, length);
    return decode(QByteArray(data, length));
}

void Connection::open(const QString& connectionText, Encoding encoding, bool autoCommit)
{
    close();
    m_handles->encoding = encoding;
    QByteArray text = encode(connectionText);
    if (const std::optional<DbError> why = connectOnce(text, autoCommit))
        throw *why;
}

std::optional<DbError> Connection::connectOnce(QByteArray& text, bool autoCommit)
{
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, environment(), &m_handles->dbc)))
        return DbError(QStringLiteral("ODBC 驱动管理器不可用。"));
    // An unreachable server is reported after a while instead of holding the window for minutes.
    // MariaDB Connector/ODBC takes its own CONN_TIMEOUT from the connection text instead (see
    // conn::connectionText); this is for drivers that honour the attribute.
    SQLSetConnectAttr(m_handles->dbc, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(SQLULEN(5)), 0);
    // The driver sends the commit mode as part of connecting whichever it is.
    if (!autoCommit)
        SQLSetConnectAttr(m_handles->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF),
                          SQL_IS_UINTEGER);
    SQLCHAR out[1024];
    SQLSMALLINT outLength = 0;
    const SQLRETURN rc = SQLDriverConnect(m_handles->dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()),
                                          SQLSMALLINT(text.size()), out, sizeof out - 1, &outLength,
                                          SQL_DRIVER_NOPROMPT);
    if (SQL_SUCCEEDED(rc)) {
        m_handles->connected = true;
        return std::nullopt;
    }
    const DbError why = diagnostics(SQL_HANDLE_DBC, m_handles->dbc, m_handles->encoding);
    SQLFreeHandle(SQL_HANDLE_DBC, m_handles->dbc);
    m_handles->dbc = SQL_NULL_HDBC;
    return why;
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

bool Connection::returnsFromInsert() const
{
    if (!isOpen())
        return false;
    char name[64] = {};
    char version[64] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(m_handles->dbc, SQL_DBMS_NAME, name, sizeof name - 1, &length))
        || !SQL_SUCCEEDED(SQLGetInfo(m_handles->dbc, SQL_DBMS_VER, version, sizeof version - 1, &length)))
        return false;
    // The driver names a MariaDB server so, and gives its version as "10.11.000019".
    static const QRegularExpression majorMinor(QStringLiteral("^(\\d+)\\.(\\d+)\\."));
    const QRegularExpressionMatch m = majorMinor.match(QString::fromLatin1(version));
    if (qstrcmp(name, "MariaDB") != 0 || !m.hasMatch())
        return false;
    const int major = m.captured(1).toInt();
    const int minor = m.captured(2).toInt();
    return major > 10 || (major == 10 && minor >= 5);
}

namespace {

using Decoder = std::function<QString(const char*, qsizetype)>;

// Rows as QVariants, the form of Result.
class VariantRows : public Connection::RowSink {
public:
    VariantRows(const QVector<short>& types, QVector<QVector<QVariant>>& rows,
                Decoder decode)
        : m_types(types), m_rows(rows), m_decode(decode), m_row(types.size())
    {
    }
    void cell(qsizetype column, const char* data, qsizetype length) override
    {
        if (data)
            m_row[column] = convert(m_decode(data, length), m_types[column]);
    }
    void endRow() override
    {
        m_rows.append(std::move(m_row));
        m_row = QVector<QVariant>(m_types.size());
    }

private:
    const QVector<short>& m_types;
    QVector<QVector<QVariant>>& m_rows;
    Decoder m_decode;
    QVector<QVariant> m_row;
};

// Rows as the texts that Result's values give, into one grid. The driver's texts of whole
// numbers and dates are already in the lists' form and are copied as they are; anything else
// goes the way of Result's values.
class TextRows : public Connection::RowSink {
public:
    TextRows(const QVector<short>& types, TextGrid& rows, Decoder decode)
        : m_types(types), m_rows(rows), m_decode(decode)
    {
    }
    // Row by row: rows holds one row at a time, handed to each when it is complete.
    TextRows(const QVector<short>& types, TextGrid& rows, Decoder decode, const Connection::RowsComing& expect,
             const Connection::EachRow& each)
        : m_types(types), m_rows(rows), m_decode(decode), m_expect(&expect), m_each(&each)
    {
    }
    void cell(qsizetype column, const char* data, qsizetype length) override
    {
        if (!data) {
            m_rows.addCell(QStringView());
            return;
        }
        const QLatin1String bytes(data, length);
        switch (m_types[column]) {
        case SQL_TINYINT:
        case SQL_SMALLINT:
        case SQL_INTEGER:
        case SQL_BIGINT:
        case SQL_BIT:
            if (isPlainInteger(bytes))
                m_rows.addCell(bytes);
            else
                m_rows.addCell(QString::number(m_decode(data, length).toLongLong()));
            return;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            if (isPlainDate(bytes))
                m_rows.addCell(bytes);
            else
                m_rows.addCell(NumberText::dateText(NumberText::parseDate(m_decode(data, length))));
            return;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
            m_rows.addCell(convert(m_decode(data, length), m_types[column]).toString());
            return;
        default:
            if (isAscii(bytes))
                m_rows.addCell(bytes);
            else
                m_rows.addCell(decoded(data, length));
        }
    }
    void endRow() override
    {
        m_rows.endRow();
        if (m_each) {
            (*m_each)(m_rows);
            m_rows.clear();
            return;
        }
        if (++m_rowsRead == kSampleRows && m_expectedRows > 2 * kSampleRows) {
            // The first rows tell how long the rest's texts are, give or take.
            const double perRow = double(m_rows.characterCount()) / double(kSampleRows);
            m_rows.reserve(m_expectedRows, m_expectedRows * m_types.size(),
                           qsizetype(perRow * 1.05 * double(m_expectedRows)) + 64);
        }
    }
    bool zeroDateMayBeNull() const override { return true; } // both read as an empty cell
    // A list of hundreds of thousands of rows is made in place, not grown and copied over
    // and over as it fills.
    void expectRows(qsizetype rows) override
    {
        if (m_expect) {
            if (*m_expect)
                (*m_expect)(rows);
            return;
        }
        m_expectedRows = rows;
        m_rows.reserve(rows, rows * m_types.size(), 0);
    }

private:
    static constexpr qsizetype kSampleRows = 256;
    // Names (of platforms, of methods) repeat down a list: each is decoded once. The cache
    // stops growing at a few thousand texts, so that a column of notes costs no more memory.
    QString decoded(const char* data, qsizetype length)
    {
        const auto found = m_decoded.constFind(BytesKey{QByteArray::fromRawData(data, length)});
        if (found != m_decoded.cend())
            return *found;
        QString text = m_decode(data, length);
        if (m_decoded.size() < 4096)
            m_decoded.insert(BytesKey{QByteArray(data, length)}, text);
        return text;
    }
    static bool isAscii(QLatin1String text)
    {
        return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
    }
    static bool isDigit(char c) { return c >= '0' && c <= '9'; }
    // "0", "-12", "345": what QString::number() writes.
    static bool isPlainInteger(QLatin1String text)
    {
        const char* p = text.data();
        const char* end = p + text.size();
        if (p < end && *p == '-')
            ++p;
        if (p == end || (*p == '0' && end - p > 1) || (*p == '0' && text.size() > 1))
            return false;
        return std::all_of(p, end, isDigit);
    }
    // "yyyy-mm-dd" of a valid date of a four-digit year: what NumberText::dateText() writes.
    static bool isPlainDate(QLatin1String text)
    {
        const char* t = text.data();
        if (text.size() != 10 || t[4] != '-' || t[7] != '-')
            return false;
        for (int i : {0, 1, 2, 3, 5, 6, 8, 9}) {
            if (!isDigit(t[i]))
                return false;
        }
        const int year = (t[0] - '0') * 1000 + (t[1] - '0') * 100 + (t[2] - '0') * 10 + (t[3] - '0');
        const int month = (t[5] - '0') * 10 + (t[6] - '0');
        const int day = (t[8] - '0') * 10 + (t[9] - '0');
        return year >= 1000 && QDate::isValid(year, month, day);
    }

    const QVector<short>& m_types;
    TextGrid& m_rows;
    Decoder m_decode;
    QHash<BytesKey, QString> m_decoded;
    qsizetype m_expectedRows = 0;
    qsizetype m_rowsRead = 0;
    const Connection::RowsComing* m_expect = nullptr;
    const Connection::EachRow* m_each = nullptr;
};

} // namespace

Result Connection::execute(const QString& sql, const QVariantList& params)
{
    Result result;
    QVector<short> types;
    std::optional<VariantRows> rows;
    run(sql, params, result.columns, result.affectedRows, types, [&]() -> RowSink& {
        return rows.emplace(types, result.rows, [this](const char* d, qsizetype n) { return decode(d, n); });
    });
    return result;
}

TextResult Connection::executeTexts(const QString& sql, const QVariantList& params)
{
    TextResult result;
    long long affected = -1;
    QVector<short> types;
    std::optional<TextRows> rows;
    run(sql, params, result.columns, affected, types, [&]() -> RowSink& {
        return rows.emplace(types, result.rows, [this](const char* d, qsizetype n) { return decode(d, n); });
    });
    return result;
}

void Connection::executeTextRows(const QString& sql, const QVariantList& params, const RowsComing& expect,
                                 const EachRow& each)
{
    QVector<QString> columns;
    long long affected = -1;
    QVector<short> types;
    TextGrid row;
    std::optional<TextRows> rows;
    run(sql, params, columns, affected, types, [&]() -> RowSink& {
        return rows.emplace(types, row, [this](const char* d, qsizetype n) { return decode(d, n); }, expect, each);
    });
}

qsizetype Connection::executeInto(const QString& sql, const QVariantList& params, RowSink& sink)
{
    QVector<QString> columns;
    long long affected = -1;
    QVector<short> types;
    run(sql, params, columns, affected, types, [&]() -> RowSink& { return sink; });
    return columns.size();
}

long long Connection::executeForEach(const QString& sql, const QList<QVariantList>& rows)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接尚未打开。"));
    if (rows.isEmpty())
        return 0;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    const Encoding encoding = m_handles->encoding;
    auto check = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            throw diagnostics(SQL_HANDLE_STMT, stmt, encoding);
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
        throw diagnostics(SQL_HANDLE_DBC, m_handles->dbc, encoding);
    struct StatementGuard {
        SQLHSTMT h;
        ~StatementGuard() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard{stmt};

    // Column-wise arrays: each column's texts side by side in one buffer of equal slots.
    const qsizetype rowCount = rows.size();
    const qsizetype columnCount = rows.first().size();
    const size_t columnSlots = size_t(columnCount);
    const size_t rowSlots = size_t(rowCount);
    std::vector<std::vector<QByteArray>> texts(columnSlots, std::vector<QByteArray>(rowSlots));
    std::vector<std::vector<SQLLEN>> lengths(columnSlots, std::vector<SQLLEN>(rowSlots));
    std::vector<SQLLEN> widths(columnSlots, 1);
    for (qsizetype r = 0; r < rowCount; ++r) {
        if (rows[r].size() != columnCount)
            throw DbError(QStringLiteral("第%1行的值与参数个数不符。").arg(r + 1));
        for (qsizetype c = 0; c < columnCount; ++c) {
            const QVariant& value = rows[r][c];
            if (value.isNull()) {
                lengths[c][r] = SQL_NULL_DATA;
                continue;
            }
            QByteArray& text = texts[c][r];
            text = encode(parameterText(value));
            lengths[c][r] = SQLLEN(text.size());
            widths[c] = std::max(widths[c], SQLLEN(text.size()) + 1);
        }
    }
    std::vector<std::vector<char>> buffers(columnSlots);
    for (qsizetype c = 0; c < columnCount; ++c) {
        buffers[c].assign(size_t(widths[c] * rowCount), 0);
        for (qsizetype r = 0; r < rowCount; ++r)
            std::copy(texts[c][r].cbegin(), texts[c][r].cend(), buffers[c].begin() + widths[c] * r);
    }
    check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_BIND_TYPE, SQL_PARAM_BIND_BY_COLUMN, 0));
    check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMSET_SIZE, reinterpret_cast<SQLPOINTER>(SQLULEN(rowCount)), 0));
    for (qsizetype c = 0; c < columnCount; ++c)
        check(SQLBindParameter(stmt, SQLUSMALLINT(c + 1), SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR,
                               SQLULEN(widths[c] - 1), 0, buffers[c].data(), widths[c], lengths[c].data()));
    // A driver that cannot send arrays runs the rows one by one and goes on after a failed row:
    // every row is checked, so that a row left out never passes for saved.
    std::vector<SQLUSMALLINT> statuses(rowSlots, SQLUSMALLINT(0xFFFF));
    SQLULEN processed = 0;
    check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAM_STATUS_PTR, statuses.data(), 0));
    check(SQLSetStmtAttr(stmt, SQL_ATTR_PARAMS_PROCESSED_PTR, &processed, 0));
    QByteArray text = encode(sql);
    check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())));
    const bool everyRow = processed == rowSlots
        && std::all_of(statuses.cbegin(), statuses.cend(), [](SQLUSMALLINT status) {
               return status == SQL_PARAM_SUCCESS || status == SQL_PARAM_SUCCESS_WITH_INFO;
           });
    if (!everyRow)
        throw diagnostics(SQL_HANDLE_STMT, stmt, encoding).prefixed(QStringLiteral("部分数据未能写入："));
    SQLLEN affected = -1;
    SQLRowCount(stmt, &affected);
    if (affected > 0)
        noteWrite();
    return affected;
}

void Connection::run(const QString& sql, const QVariantList& params, QVector<QString>& columns,
                     long long& affectedRows, QVector<short>& types, const std::function<RowSink&()>& sink)
{
    if (!isOpen())
        throw DbError(QStringLiteral("数据库连接尚未打开。"));
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    const Encoding encoding = m_handles->encoding;
    auto check = [&](SQLRETURN rc) {
        if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
            throw diagnostics(SQL_HANDLE_STMT, stmt, encoding);
    };
    if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_handles->dbc, &stmt)))
        throw diagnostics(SQL_HANDLE_DBC, m_handles->dbc, encoding);
    struct StatementGuard {
        SQLHSTMT h;
        ~StatementGuard() { SQLFreeHandle(SQL_HANDLE_STMT, h); }
    } guard{stmt};

    QByteArray text = encode(sql);
    QVector<Parameter> storage(params.size());
    // Parameters are bound before the statement is sent, and it is executed directly: the
    // driver then sends the statement and its values together, one round trip to the server
    // where a prepare and an execute would take two.
    for (qsizetype i = 0; i < params.size(); ++i)
        bindParameter(stmt, SQLUSMALLINT(i + 1), params[i], storage[i], check);
    check(SQLExecDirect(stmt, reinterpret_cast<SQLCHAR*>(text.data()), SQLINTEGER(text.size())));

    SQLLEN affected = -1;
    SQLRowCount(stmt, &affected);
    affectedRows = affected;

    SQLSMALLINT columnCount = 0;
    check(SQLNumResultCols(stmt, &columnCount));
    types.resize(columnCount);
    for (SQLSMALLINT c = 1; c <= columnCount; ++c) {
        SQLCHAR name[512] = {};
        SQLSMALLINT nameLength = 0;
        SQLULEN size = 0;
        SQLSMALLINT decimals = 0;
        SQLSMALLINT nullable = 0;
        check(SQLDescribeCol(stmt, c, name, sizeof name - 1, &nameLength, &types[c - 1], &size, &decimals,
                             &nullable));
        columns << decode(QByteArray(reinterpret_cast<const char*>(name)));
    }
    if (columnCount == 0) {
        if (affectedRows > 0)
            noteWrite();
        return;
    }
    RowSink& rows = sink();
    // For a result set the driver counts the rows it has stored.
    if (affected > 0)
        rows.expectRows(qsizetype(affected));
    if (!fetchInBlocks(stmt, types, rows, check, affected))
        fetchRowByRow(stmt, types, rows, check);
}

template <typename Check>
void Connection::fetchRowByRow(void* statement, const QVector<short>& types, RowSink& sink,
                               const Check& check) const
{
    SQLHSTMT stmt = statement;
    const qsizetype columnCount = types.size();
    QByteArray value;
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc);
        for (qsizetype c = 0; c < columnCount; ++c) {
            if (readBytes(stmt, SQLUSMALLINT(c + 1), value, check))
                sink.cell(c, value.constData(), value.size());
            else
                sink.cell(c, nullptr, 0);
        }
        sink.endRow();
    }
}

namespace {

// How a column of a block travels from the driver. Whole numbers and dates come as binary
// values, not as the driver's text of them: it writes that text with sprintf, a call per value
// and most of its time in a long list. The texts written here are the driver's own.
enum class BlockForm { Text, Integer, Date };

BlockForm blockForm(SQLHSTMT stmt, SQLUSMALLINT column, short type, bool datesAsValues)
{
    switch (type) {
    case SQL_TINYINT:
    case SQL_SMALLINT:
    case SQL_INTEGER:
        return BlockForm::Integer;
    case SQL_BIGINT: {
        // An unsigned BIGINT may not fit the signed C type: it stays text.
        SQLLEN isUnsigned = SQL_TRUE;
        SQLColAttribute(stmt, column, SQL_DESC_UNSIGNED, nullptr, 0, nullptr, &isUnsigned);
        return isUnsigned == SQL_FALSE ? BlockForm::Integer : BlockForm::Text;
    }
    case SQL_TYPE_DATE:
    case SQL_DATE:
        return datesAsValues ? BlockForm::Date : BlockForm::Text;
    default:
        return BlockForm::Text;
    }
}

// "%04d-%02d-%02d", as the driver writes a date (a zero date is "0000-00-00").
qsizetype writeDate(const SQL_DATE_STRUCT& date, char* out)
{
    if (date.year < 0 || date.year > 9999 || date.month > 99 || date.day > 99)
        return std::snprintf(out, 32, "%04d-%02d-%02d", int(date.year), int(date.month), int(date.day));
    const int y = date.year;
    const char text[10] = {char('0' + y / 1000),        char('0' + y / 100 % 10), char('0' + y / 10 % 10),
                           char('0' + y % 10),          '-',
                           char('0' + date.month / 10), char('0' + date.month % 10), '-',
                           char('0' + date.day / 10),   char('0' + date.day % 10)};
    std::memcpy(out, text, sizeof text);
    return sizeof text;
}

} // namespace

// Large results (the views read hundreds of thousands of rows) come in blocks of rows into
// column-wise arrays: far fewer driver calls than one SQLGetData per cell. Only for columns
// of a known, modest width; a result with a long text column goes row by row.
template <typename Check>
bool Connection::fetchInBlocks(void* statement, const QVector<short>& types, RowSink& sink,
                               const Check& check, long long expectedRows) const
{
    SQLHSTMT stmt = statement;
    // A block's buffers are as many rows as the result has, up to 1024: a row action's select
    // of one row would otherwise make and clear a megabyte of buffers for it.
    const SQLULEN blockRows = expectedRows > 0 ? SQLULEN(std::min<long long>(expectedRows, 1024)) : 1024;
    constexpr SQLLEN widestColumn = 1024;
    const qsizetype columnCount = types.size();
    QVector<SQLLEN> widths(columnCount);
    QVector<BlockForm> forms(columnCount);
    for (qsizetype c = 0; c < columnCount; ++c) {
        SQLLEN octets = 0;
        SQLLEN characters = 0;
        SQLColAttribute(stmt, SQLUSMALLINT(c + 1), SQL_DESC_OCTET_LENGTH, nullptr, 0, nullptr, &octets);
        SQLColAttribute(stmt, SQLUSMALLINT(c + 1), SQL_DESC_LENGTH, nullptr, 0, nullptr, &characters);
        // Room for any character set's widest character, the text form of numbers and dates,
        // and the terminating NUL.
        const SQLLEN width = std::max({octets, characters * 4, SQLLEN(64)}) + 1;
        if (octets <= 0 || width > widestColumn)
            return false;
        forms[c] = blockForm(stmt, SQLUSMALLINT(c + 1), types[c], sink.zeroDateMayBeNull());
        widths[c] = forms[c] == BlockForm::Integer ? SQLLEN(sizeof(SQLBIGINT))
                    : forms[c] == BlockForm::Date  ? SQLLEN(sizeof(SQL_DATE_STRUCT))
                                                   : width;
    }
    if (!SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_BIND_TYPE, SQL_BIND_BY_COLUMN, 0))
        || !SQL_SUCCEEDED(SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(blockRows), 0)))
        return false;
    SQLULEN fetched = 0;
    check(SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0));
    std::vector<std::vector<char>> buffers(columnCount);
    std::vector<std::vector<SQLLEN>> lengths(columnCount);
    for (qsizetype c = 0; c < columnCount; ++c) {
        buffers[c].resize(size_t(widths[c]) * blockRows);
        lengths[c].resize(blockRows);
        const SQLSMALLINT cType = forms[c] == BlockForm::Integer ? SQL_C_SBIGINT
                                  : forms[c] == BlockForm::Date  ? SQL_C_TYPE_DATE
                                                                 : SQL_C_CHAR;
        check(SQLBindCol(stmt, SQLUSMALLINT(c + 1), cType, buffers[c].data(), widths[c], lengths[c].data()));
    }
    char text[32];
    for (;;) {
        const SQLRETURN rc = SQLFetch(stmt);
        if (rc == SQL_NO_DATA)
            break;
        check(rc);
        for (SQLULEN r = 0; r < fetched; ++r) {
            for (qsizetype c = 0; c < columnCount; ++c) {
                const SQLLEN length = lengths[c][r];
                if (length == SQL_NULL_DATA) {
                    sink.cell(c, nullptr, 0);
                    continue;
                }
                const char* value = buffers[c].data() + size_t(widths[c]) * r;
                switch (forms[c]) {
                case BlockForm::Integer: {
                    SQLBIGINT number = 0;
                    std::memcpy(&number, value, sizeof number);
                    sink.cell(c, text, std::to_chars(text, text + sizeof text, number).ptr - text);
                    continue;
                }
                case BlockForm::Date: {
                    SQL_DATE_STRUCT date;
                    std::memcpy(&date, value, sizeof date);
                    sink.cell(c, text, writeDate(date, text));
                    continue;
                }
                case BlockForm::Text:
                    break;
                }
                // A value longer than its column's declared width would be cut: refuse it
                // rather than return part of it.
                if (length == SQL_NO_TOTAL || length >= widths[c])
                    throw DbError(QStringLiteral("读取数据时发现超长的值（第 %1 列），请联系技术支持。").arg(c + 1));
                sink.cell(c, value, length);
            }
            sink.endRow();
        }
    }
    return true;
}

template <typename Check>
void Connection::bindParameter(void* statement, unsigned short index, const QVariant& value, Parameter& p,
                               const Check& check) const
{
    SQLHSTMT stmt = statement;
    const int type = value.typeId();
    if (value.isNull()) {
        p.indicator = SQL_NULL_DATA;
        check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0,
                               &p.indicator));
    } else if (type == QMetaType::Int || type == QMetaType::LongLong || type == QMetaType::UInt
               || type == QMetaType::Short || type == QMetaType::Bool) {
        p.integer = value.toLongLong();
        check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &p.integer, 0,
                               nullptr));
    } else if (type == QMetaType::Double) {
        p.real = value.toDouble();
        check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &p.real, 0, nullptr));
    } else {
        p.text = encode(type == QMetaType::QDate ? NumberText::dateText(value.toDate())
                                                 : value.toString());
        p.indicator = SQLLEN(p.text.size());
        const SQLULEN columnSize = p.text.isEmpty() ? 1 : SQLULEN(p.text.size());
        check(SQLBindParameter(stmt, index, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, columnSize, 0, p.text.data(),
                               p.indicator, &p.indicator));
    }
}

template <typename Check>
bool Connection::readBytes(void* statement, unsigned short column, QByteArray& out, const Check& check) const
{
    SQLHSTMT stmt = statement;
    out.clear();
    char buffer[4096];
    for (;;) {
        SQLLEN length = 0;
        const SQLRETURN rc = SQLGetData(stmt, column, SQL_C_CHAR, buffer, sizeof buffer, &length);
        if (rc == SQL_NO_DATA)
            break;
        check(rc);
        if (length == SQL_NULL_DATA)
            return false;
        // A piece fills the buffer but for its terminating NUL unless it is the last one.
        const qsizetype capacity = qsizetype(sizeof buffer) - 1;
        const qsizetype got = (length == SQL_NO_TOTAL || length > capacity) ? capacity : qsizetype(length);
        out.append(buffer, got);
        if (rc == SQL_SUCCESS)
            break;
    }
    return true;
}

void Connection::setAutoCommit(bool on)
{
    const SQLRETURN rc = SQLSetConnectAttr(m_handles->dbc, SQL_ATTR_AUTOCOMMIT,
                                           reinterpret_cast<SQLPOINTER>(on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF),
                                           SQL_IS_UINTEGER);
    if (!SQL_SUCCEEDED(rc))
        throw diagnostics(SQL_HANDLE_DBC, m_handles->dbc, m_handles->encoding);
}

void Connection::commit()
{
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_handles->dbc, SQL_COMMIT)))
        throw diagnostics(SQL_HANDLE_DBC, m_handles->dbc, m_handles->encoding);
}

void Connection::rollback()
{
    if (!SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_handles->dbc, SQL_ROLLBACK)))
        throw diagnostics(SQL_HANDLE_DBC, m_handles->dbc, m_handles->encoding);
}

} // namespace odbc
