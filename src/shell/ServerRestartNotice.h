#pragma once

// The desktop program starts its private database server again when an action finds it gone
// (see PrivateServer::enableRestart): the main window's status bar says so while the user
// waits, and again once the server is back.
namespace ServerRestartNotice {

constexpr int ShownMs = 15000;

void enable();

} // namespace ServerRestartNotice
