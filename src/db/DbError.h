#pragma once

#include <QString>

#include <stdexcept>

// A failed database step: server unreachable, statement rejected, a row that vanished,
// text the connection cannot carry. The window that started the action catches it,
// shows message() and carries on; the transaction around the action rolls back.
class DbError : public std::runtime_error {
public:
    // ServerUnreachable: the server did not answer (stopped, or the connection broke); its
    // message says so in the user's words and what to do, the driver's below.
    enum class Kind { Other, ServerUnreachable };

    explicit DbError(const QString& message, Kind kind = Kind::Other)
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_kind(kind)
    {
    }
    const QString& message() const { return m_message; }
    Kind kind() const { return m_kind; }
    bool serverUnreachable() const { return m_kind == Kind::ServerUnreachable; }
    // The server's or client library's error number (1045: access denied, 1213: deadlock),
    // 0 when the error is the program's own.
    int code() const { return m_code; }
    DbError withCode(int code) const
    {
        DbError e = *this;
        e.m_code = code;
        return e;
    }

    // The same error with its message prefixed; an unreachable server keeps its own words.
    DbError prefixed(const QString& prefix) const
    {
        return serverUnreachable() ? *this : DbError(prefix + m_message, m_kind).withCode(m_code);
    }

    // The server did not answer: what the user can do about it (see PrivateServer::unreachableAdvice),
    // the driver's words below.
    static DbError unreachable(const QString& driverText);

private:
    QString m_message;
    Kind m_kind;
    int m_code = 0;
};
