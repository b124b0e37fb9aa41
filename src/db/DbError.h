#pragma once

#include <QString>

#include <stdexcept>

// A failed database step: server unreachable, statement rejected, a row that vanished,
// text the connection cannot carry. The window that started the action catches it,
// shows message() and carries on; the transaction around the action rolls back.
class DbError : public std::runtime_error {
public:
    explicit DbError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
