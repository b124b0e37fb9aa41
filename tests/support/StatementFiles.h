#pragma once

#include "import/StatementTable.h"

#include <QByteArray>
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

// Statement files as platforms and spreadsheet programs write them, for the import tests.

// text in encoding, with a byte order mark when bom (none exists for GB18030); UTF-16 little
// endian unless bigEndian.
QByteArray encodeStatement(const QString& text, statement::Encoding encoding, bool bom, bool bigEndian = false);

// A minimal valid .xlsx of one sheet ("Sheet1") holding rows from A1 on: [Content_Types].xml,
// _rels/.rels, xl/workbook.xml, xl/_rels/workbook.xml.rels, xl/worksheets/sheet1.xml and, when
// sharedStrings, xl/sharedStrings.xml (else texts are inline strings). Plain numbers are number
// cells; a date text (as parseDate reads it) in one of dateSerialColumns (from 0) becomes a
// number cell holding its date serial; empty cells are left out. A failure fails the test.
void writeStatementXlsx(const QString& path, const QList<QStringList>& rows, const QList<int>& dateSerialColumns,
                        bool sharedStrings);

// The date serial of a date in the 1900 date system of spreadsheets (from 1900-03-01 on).
int dateSerial(const QDate& date);
