#pragma once

#include <QString>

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

// The user's message for a helper that ended with exitCode and said errorOutput.
QString failureMessage(int exitCode, const QString& errorOutput);

} // namespace PrivateServer
