#pragma once

#include "base/TextGrid.h"
#include "db/DbError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

// A small layer straight over the ODBC API (unixODBC), exchanging text as bytes in the
// connection's character set and converting it here.
// Why not Qt's ODBC plugin: Qt 6.4's plugin appends a NUL character to every bound text
// parameter (a date text is refused, a name is stored one character longer).
// Why not the wide-character functions: MariaDB Connector/ODBC 3.1 miscounts UTF-16 text
// holding characters such as 还 (U+8FD8) or 这 (U+8FD9), whose low byte looks like a
// surrogate: it cuts values and column names short and fails parameters with "Memory
// allocation error".
namespace odbc {

struct Result {
    QVector<QString> columns;
    QVector<QVector<QVariant>> rows;
    long long affectedRows = -1;
};

// A result as the lists show it: every value as its text, null as empty text, dates as
// "yyyy-mm-dd", whole numbers in their plain form, decimals exact. The same texts as those
// of Result's values, copied straight from the driver's buffers into one grid of texts.
struct TextResult {
    QVector<QString> columns;
    TextGrid rows;
};

// How many statements have changed rows in this process so far. A window compares it before
// and after a dialog to learn whether the dialog stored anything.
quint64 writeCount();

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    enum class Encoding { Utf8, Gb2312 };

    // Connects with an ODBC connection text whose CHARSET is the one named by encoding;
    // throws DbError with the driver's message. Without autoCommit the connection starts in
    // manual-commit mode: the driver sets the mode while connecting, at no extra cost.
    void open(const QString& connectionText, Encoding encoding, bool autoCommit = true);
    void close();
    bool isOpen() const;

    // Runs sql, binding params to its "?" marks in order. Values: null, text, whole numbers,
    // doubles, booleans and dates (sent as "yyyy-mm-dd"). Rows come back whole:
    // integers as qlonglong, decimals as their exact text, dates as QDate, the rest as text.
    Result execute(const QString& sql, const QVariantList& params = {});
    // Runs sql as execute() does and returns its rows as texts.
    TextResult executeTexts(const QString& sql, const QVariantList& params = {});
    class RowSink;
    // Runs sql as executeTexts() does, with the rows as texts one at a time: each gets a grid
    // of the one row (the same texts as executeTexts' rows), valid during the call; expect
    // first learns how many rows come, when the driver knows it.
    using RowsComing = std::function<void(qsizetype rows)>;
    using EachRow = std::function<void(const TextGrid& row)>;
    void executeTextRows(const QString& sql, const QVariantList& params, const RowsComing& expect,
                         const EachRow& each);
    // Runs sql as execute() does and hands its values to sink as they come, in the driver's
    // bytes (see RowSink): a reader of hundreds of thousands of rows makes its own records
    // without a list of texts in between. Returns the number of columns.
    qsizetype executeInto(const QString& sql, const QVariantList& params, RowSink& sink);
    // Text of the connection's character set, as the driver gives it.
    QString decodeText(const char* data, qsizetype length) const { return decode(data, length); }
    // Runs a statement that returns no rows once for each row of values (one value per "?"),
    // all rows sent together as parameter arrays; values go as text. Returns the rows changed.
    long long executeForEach(const QString& sql, const QList<QVariantList>& rows);

    // Whether the server returns an inserted row's columns with the insert itself
    // ("insert ... returning", MariaDB 10.5 and later), known from connecting.
    bool returnsFromInsert() const;

    void setAutoCommit(bool on);
    void commit();
    void rollback();

    // Receives a result's values one by one, row after row (data is null for a null value).
    // Whole numbers come as their plain decimal text, dates (when zeroDateMayBeNull()) as
    // "yyyy-mm-dd", other values as the driver's text in the connection's character set.
    class RowSink {
    public:
        virtual ~RowSink() = default;
        virtual void cell(qsizetype column, const char* data, qsizetype length) = 0;
        virtual void endRow() = 0;
        // Whether a date may come as its binary value. The driver then gives a zero date
        // ("0000-00-00") as NULL, which only a sink that shows both as empty text may accept.
        virtual bool zeroDateMayBeNull() const { return false; }
        // How many rows the result has, when the driver knows it before the first fetch (it
        // has stored the whole result): a sink may make room for them at once.
        virtual void expectRows(qsizetype rows) { Q_UNUSED(rows); }
    };

private:
    struct Parameter;
    void run(const QString& sql, const QVariantList& params, QVector<QString>& columns, long long& affectedRows,
             QVector<short>& types, const std::function<RowSink&()>& sink);
    // The driver's message when the connection fails, empty text when connected.
    std::optional<DbError> connectOnce(QByteArray& text, bool autoCommit);
    QByteArray encode(const QString& text) const;
    QString decode(const QByteArray& bytes) const;
    QString decode(const char* data, qsizetype length) const;
    template <typename Check>
    void bindParameter(void* statement, unsigned short index, const QVariant& value, Parameter& p,
                       const Check& check) const;
    template <typename Check>
    void fetchRowByRow(void* statement, const QVector<short>& types, RowSink& sink, const Check& check) const;
    template <typename Check>
    bool fetchInBlocks(void* statement, const QVector<short>& types, RowSink& sink, const Check& check,
                       long long expectedRows) const;
    void noteWrite() const;
    template <typename Check>
    bool readBytes(void* statement, unsigned short column, QByteArray& out, const Check& check) const;

    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace odbc
