#pragma once

#include "System.h"

namespace driversetup {

// The real operating system. Keeps the command line only for the message box's application.
class HostSystem final : public System {
public:
    HostSystem(int& argc, char** argv);

    QString environmentVariable(const QString& name) const override;
    bool isAdministrator() const override;
    bool fileExists(const QString& path) const override;
    QByteArray readFile(const QString& path) const override;
    QString run(const Command& command, bool waitForEnd) override;
    void showError(const QString& title, const QString& text) override;
    void report(const QString& line) override;

    // The folder of the running program file itself, links resolved.
    static QString programFolder();

private:
    int& m_argc;
    char** m_argv;
};

} // namespace driversetup
