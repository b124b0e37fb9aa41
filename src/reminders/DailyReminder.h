#pragma once

#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>

// 每日提醒: the systemd user timer that runs corvalt-remind once a day while the program is
// closed. Turning it on writes which ledger to remind of (<config>/corvalt/remind.env) and the
// time (a drop-in of the timer), then enables the timer with systemctl --user; turning it off
// disables it. An installed Corvalt brings the units; a build tree gets copies of them in the
// user's unit folder, pointing at its own corvalt-remind.
namespace reminders::daily {

// Runs program with arguments (no shell); returns its exit code, or -1 when it could not start,
// with what it said in output.
using Run = std::function<int(const QString& program, const QStringList& arguments, QString* output)>;
// The real one, through QProcess, waiting up to 30 s.
int runProcess(const QString& program, const QStringList& arguments, QString* output);

struct Paths {
    QString configFolder;   // $XDG_CONFIG_HOME
    QString installedUnits; // where the package puts its user units (/usr/lib/systemd/user)
    QString remindProgram;  // the corvalt-remind beside this program
};
Paths defaultPaths();

// The unit files' texts, with program as ExecStart's program.
QString serviceUnit(const QString& program);
QString timerUnit();
// The drop-in that sets the timer's time.
QString timeDropIn(const QTime& at);

// Empty when done; else what went wrong, for the user, in Chinese.
QString turnOn(const QString& user, const QTime& at, const Paths& paths = defaultPaths(), const Run& run = runProcess);
QString turnOff(const Paths& paths = defaultPaths(), const Run& run = runProcess);

} // namespace reminders::daily
