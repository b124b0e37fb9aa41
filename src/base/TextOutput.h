#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <cstdio>

// Text for terminals and scripts, shared by the command-line programs.
namespace TextOutput {

// A JSON string literal of text, quotes included. Control characters and the line and
// paragraph separators are escaped, so the literal always stays on one line.
QString jsonString(const QString& text);
// Appends the same literal as UTF-8: long outputs are written this way, without a QString
// per value.
void appendJsonString(QByteArray& out, QStringView text);
// The same, written at o, which has room for jsonStringRoom(text) bytes; returns the end.
// Long lists write millions of cells: their rows make room once for all their cells.
char* writeJsonString(char* o, QStringView text);
constexpr qsizetype jsonStringRoom(QStringView text) { return 2 + 6 * text.size(); } // quotes, six bytes a character
// A value a person gave, quoted for a one-line message: as jsonString writes it, and a long
// value cut after its first 60 characters with its length said.
QString quotedValue(const QString& text);
// Terminal columns taken by text: East Asian wide and full-width characters take two.
int displayWidth(const QString& text);
// text filled with blanks to width terminal columns, on the left when right-aligned.
QString padded(const QString& text, int width, bool right);

// Writes text to stream as UTF-8.
void write(std::FILE* stream, const QString& text);

} // namespace TextOutput
