/*
 * Turns the raw bytes of a query result into typed values, one row at a time. The static read()
 * builds a reader and passes it to the connection as a sink; cell() then stores each value, and
 * endRow() hands the receiver a Row that looks into those same buffers. The next row overwrites
 * them, so a receiver must convert what it wants to keep before it returns.
 */
#include "db/RowReader.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"

#include <charconv>

namespace conn {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int digits(const char* p, int n)
{
    int v = 0;
    for (int i = 0; i < n; ++i)
        v = v * 10 + (p[i] - '0');
    return v;
}

} // namespace

void RowReader::read(conn::Connection& connection, const QString& sql, const QVariantList& params,
                     const Receive& receive)
{
    RowReader reader(connection, receive);
    connection.executeInto(sql, params, reader);
}

void RowReader::cell(qsizetype column, const char* data, qsizetype length)
{
    const size_t c = size_t(column);
    // The buffers only grow, so later rows reuse their strings. Null is flagged apart from the
    // bytes, because null and an empty text both leave an empty string.
    if (c >= m_values.size()) {
        m_values.resize(c + 1);
        m_null.resize(c + 1);
    }
    m_null[c] = data == nullptr;
    if (data)
        m_values[c].assign(data, size_t(length));
    else
        m_values[c].clear();
}

void RowReader::endRow()
{
    m_receive(Row(*this));
}

QString RowReader::decoded(QByteArrayView bytes)
{
    // The lookup key borrows the cell's bytes without copying; the insert below makes a deep copy,
    // since the cell's buffer changes with the next row.
    const QByteArray key = QByteArray::fromRawData(bytes.data(), bytes.size());
    const auto found = m_texts.constFind(key);
    if (found != m_texts.cend())
        return *found;
    QString text = m_connection.decodeText(bytes.data(), bytes.size());
    // Notes and other free texts would make the cache as long as the list: it stops growing.
    if (m_texts.size() < 4096)
        m_texts.insert(QByteArray(bytes.data(), bytes.size()), text);
    return text;
}

int RowReader::Row::integer(int column) const
{
    const QByteArrayView b = bytes(column);
    int value = 0;
    const auto [end, error] = std::from_chars(b.data(), b.data() + b.size(), value);
    // The whole cell must be a number that fits an int: "12" gives 12, but "12.0", "+5" and an
    // overflow give 0.
    return error == std::errc() && end == b.data() + b.size() ? value : 0;
}

QDate RowReader::Row::date(int column) const
{
    const QByteArrayView b = bytes(column);
    const char* t = b.data();
    // The length is tested first, so t[9] is readable. "2024-03-05" yields 2024, 3 and 5 from
    // offsets 0, 5 and 8; other shapes take the slower text parser.
    if (b.size() == 10 && t[4] == '-' && t[7] == '-' && isDigit(t[0]) && isDigit(t[1]) && isDigit(t[2])
        && isDigit(t[3]) && isDigit(t[5]) && isDigit(t[6]) && isDigit(t[8]) && isDigit(t[9]))
        return QDate(digits(t, 4), digits(t + 5, 2), digits(t + 8, 2));
    return NumberText::parseDate(m_reader.decoded(b));
}

qint64 RowReader::Row::cents(int column) const
{
    const QByteArrayView b = bytes(column);
    return Money::cents(b.data(), b.size());
}

QString RowReader::Row::text(int column) const { return m_reader.decoded(bytes(column)); }

} // namespace conn
