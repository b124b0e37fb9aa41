#pragma once

// What the program shows first once it knows it is the only running copy.
namespace StartUp {
void showFirstWindow();
} // namespace StartUp
