#pragma once

#include <QString>

#include <functional>

// The private database server of an installed Corvalt. Started from the applications menu,
// the program has no script to start its server first: when it cannot reach the server that
// database.ini names and that server is (or would be) the private one in the settings file's
// folder, it runs the installed helper (the same start-up as scripts/dbserver.sh, in the same
// folder with the same settings). A server it started this way it stops again at its end
// unless another client is still connected.
namespace PrivateServer {

struct Start {
    bool ok = true;      // the server answers, or nothing here could make it answer
    bool startedHere = false;
    QString message;     // for the user, in Chinese, when !ok
};

// <program folder>/../libexec/corvalt/corvalt-dbserver when it is there (an installed program);
// empty in a build tree, where scripts/run.sh starts the server.
QString helperPath();
// Tests point the program at a helper of their own; an empty path restores the lookup.
void setHelperPath(const QString& path);

// The folder that holds the private server (its socket, data and database.ini): the folder of
// the settings file.
QString folder();
// True when the settings name the private server of folder(), or there are no settings yet.
bool settingsNameThePrivateServer();

// Connects once; when that fails and the server is the private one, runs the helper's start.
// startedHere only when no server process of the folder ran before.
Start ensureRunning();
// Runs the helper's stop-if-idle: for a server ensureRunning() started.
void stopIfIdle();

// What the user can do when the server does not answer, for where the server is: another
// server than the private one, the private one of an installed program (with or without the
// restart below), or the private one of a source tree (its script).
QString unreachableAdvice();

// The desktop program starts its private server again when an action finds it gone (stopped,
// killed, the computer woke from a crash) and tries the connection once more. The notices
// tell the user, who waits for seconds meanwhile. Only an installed program, only its private
// server, only for actions of the main thread, and only when no server process of the folder
// runs (a hung one is not replaced).
struct RestartNotices {
    std::function<void()> starting;
    std::function<void(bool started)> finished;
};
void enableRestart(RestartNotices notices);
void disableRestart();

struct Restart {
    enum class Outcome { NotTried, Restarted, Failed } outcome = Outcome::NotTried;
    QString message; // for the user when Failed
};
// What a connection that could not reach the server calls.
Restart restartAfterLoss();
// True once restartAfterLoss() started the server: the program's end stops it again.
bool restartedHere();

// The user's message for a helper that ended with exitCode and said errorOutput.
QString failureMessage(int exitCode, const QString& errorOutput);

} // namespace PrivateServer
