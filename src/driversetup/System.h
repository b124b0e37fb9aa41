#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace driversetup {

// A program run: the program's full path and its arguments, each passed as it is (no shell),
// plus variables set in its environment on top of the inherited one.
struct Command {
    QString program;
    QStringList arguments;
    QList<std::pair<QString, QString>> environment;

    friend bool operator==(const Command&, const Command&) = default;
};

// Everything driversetup asks of the operating system, so that tests run the whole program
// logic against a fake that records what would have been run.
class System {
public:
    virtual ~System() = default;

    virtual QString environmentVariable(const QString& name) const = 0;
    virtual bool isAdministrator() const = 0;
    virtual bool fileExists(const QString& path) const = 0;
    // The file's bytes; empty when it is missing or unreadable.
    virtual QByteArray readFile(const QString& path) const = 0;
    // Starts the command, waits for its end when asked, and says what it gave (for the report).
    virtual QString run(const Command& command, bool waitForEnd) = 0;
    // An error the user must see: a message box when there is a display, stderr otherwise.
    virtual void showError(const QString& title, const QString& text) = 0;
    // One line of the report on stderr.
    virtual void report(const QString& line) = 0;
};

} // namespace driversetup
