#pragma once

#include <QString>

#include <stdexcept>

// A backup or restore that could not be done: a file that is not a sound backup, another
// user's backup, a server that refused, a dump tool that failed. message() is ready to show.
// Whatever a restore had done before it threw leaves the ledger as it was.
class BackupError : public std::runtime_error {
public:
    explicit BackupError(const QString& message)
        : std::runtime_error(message.toStdString())
        , m_message(message)
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};
