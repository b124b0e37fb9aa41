#pragma once

#include "db/DbError.h"

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVector>

#include <memory>

// A small layer straight over the ODBC API (unixODBC, wide-character functions).
// Qt 6.4's ODBC plugin appends a NUL character to every bound text parameter (a date
// text is then refused, a name is stored one character longer) and takes the driver's
// column-name lengths at face value, which MariaDB Connector/ODBC reports too short for
// names with some Chinese characters; this layer binds exact lengths and reads names
// up to their terminating NUL.
namespace odbc {

struct Result {
    QVector<QString> columns;
    QVector<QVector<QVariant>> rows;
    long long affectedRows = -1;
};

class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with an ODBC connection text; throws DbError with the driver's message.
    void open(const QString& connectionText);
    void close();
    bool isOpen() const;

    // Runs sql, binding params to its "?" marks in order. Values: null, text, whole numbers,
    // doubles, booleans and dates (sent as "yyyy-mm-dd"). Rows come back whole:
    // integers as qlonglong, decimals as their exact text, dates as QDate, the rest as text.
    Result execute(const QString& sql, const QVariantList& params = {});

    void setAutoCommit(bool on);
    void commit();
    void rollback();

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
};

} // namespace odbc
