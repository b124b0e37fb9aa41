#pragma once

// The program speaks Chinese whatever the desktop's language: Qt's own texts (dialog buttons,
// context menus of text boxes) from Qt's Chinese translations, and dates, month and day names
// (the date pickers' calendars) from the Chinese locale. Call once, before the first window.
namespace ChineseInterface {

// False when Qt's Chinese translations are not installed; the locale is set all the same.
bool install();

} // namespace ChineseInterface
