#pragma once

#include <functional>

// Ending the program at once, without further questions: the login window's exit button,
// the main window's exit question answered Yes, and closing the registration window.
namespace ProgramEnd {

void endProgram();

// Replaces what endProgram() does (tests record the call instead of ending the process);
// an empty handler restores the default. Returns the previous handler.
std::function<void()> setHandler(std::function<void()> handler);

} // namespace ProgramEnd
