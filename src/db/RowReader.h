#pragma once

#include "db/Odbc.h"

#include <QByteArray>
#include <QDate>
#include <QHash>
#include <QString>
#include <QVector>

#include <functional>
#include <string>
#include <vector>

namespace conn {

class Connection;

// Reads a result straight into a reader's own records, a row at a time: whole numbers, dates
// and amounts come from the driver's bytes without a text of every cell in between, and each
// distinct text (a platform's name, a state) is decoded once and shared by its rows.
class RowReader : public odbc::Connection::RowSink {
public:
    // One row's values, valid during the call that receives it.
    class Row {
    public:
        bool isNull(int column) const { return m_reader.m_null[size_t(column)] != 0; }
        int integer(int column) const;                  // 0 for null or not a number
        QDate date(int column) const;                   // invalid for null or no date
        qint64 cents(int column) const;                 // of an exact decimal amount; 0 for null
        QString text(int column) const;                 // shared by the rows with the same text
        // How many rows the result has, when the driver said so before the first (else 0).
        qsizetype expectedRows() const { return m_reader.m_expectedRows; }

    private:
        friend class RowReader;
        explicit Row(RowReader& reader) : m_reader(reader) {}
        QByteArrayView bytes(int column) const
        {
            const std::string& v = m_reader.m_values[size_t(column)];
            return QByteArrayView(v.data(), qsizetype(v.size()));
        }
        RowReader& m_reader;
    };

    using Receive = std::function<void(const Row&)>;

    // Runs sql with params on connection and hands each row to receive.
    static void read(conn::Connection& connection, const QString& sql, const QVariantList& params,
                     const Receive& receive);

    void cell(qsizetype column, const char* data, qsizetype length) override;
    void endRow() override;
    bool zeroDateMayBeNull() const override { return true; }
    void expectRows(qsizetype rows) override { m_expectedRows = rows; }

private:
    RowReader(conn::Connection& connection, const Receive& receive) : m_connection(connection), m_receive(receive) {}
    QString decoded(QByteArrayView bytes);

    conn::Connection& m_connection;
    const Receive& m_receive;
    // A value's bytes are copied: the driver may reuse its buffer for the next value.
    std::vector<std::string> m_values;
    std::vector<char> m_null;
    QHash<QByteArray, QString> m_texts;
    qsizetype m_expectedRows = 0;
};

} // namespace conn
