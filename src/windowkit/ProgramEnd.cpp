#include "windowkit/ProgramEnd.h"

#include <QCoreApplication>

namespace ProgramEnd {

namespace {
std::function<void()> g_handler;
}

void endProgram()
{
    if (g_handler) {
        g_handler();
        return;
    }
    // exit() leaves the event loop without sending close events, so no window asks again.
    QCoreApplication::exit(0);
}

std::function<void()> setHandler(std::function<void()> handler)
{
    std::function<void()> previous = std::move(g_handler);
    g_handler = std::move(handler);
    return previous;
}

} // namespace ProgramEnd
