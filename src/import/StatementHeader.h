#pragma once

#include "import/StatementTable.h"

#include <QList>
#include <QStringList>

// statement: the part of reading a statement that text files and sheets share: finding the
// header row among the title lines above it, and the table below it.
namespace statement {

struct SheetRow {
    int index = 0;  // among all rows of the file or sheet, blank ones counted, from 0
    int number = 0; // the line (text) or row (sheet) number shown to the user, from 1
    QStringList cells;
};

// Whether a header cell names a date, or an amount, in the words statements use.
bool isDateHeaderWord(const QString& cell);
bool isAmountHeaderWord(const QString& cell);

// The table of rows (ascending by index; blank rows may be left out): the header at
// headerRow, or found when it is -1: the first of the first non-blank rows with a cell naming a
// date and one naming an amount, else the first with the most non-empty cells. base gives the
// encoding, delimiter and sheets. A problem when there is nothing to read or no row headerRow.
ReadResult tableOf(const QList<SheetRow>& rows, int headerRow, Table base);

} // namespace statement
