#pragma once

// SIGTERM and SIGHUP (a session that logs out, a service manager, a test) end the program as
// its 退出 does: the event loop returns, so the end-of-session backup runs and a private server
// the program started is stopped.
namespace TerminationSignal {
void quitEventLoopOnSignal();
} // namespace TerminationSignal
