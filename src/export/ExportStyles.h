#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QVector>

#include <optional>

// Cell formats added to a workbook's styles part (xl/styles.xml): copies of formats already
// there, such as a column's, with another number format.
namespace toExcel {

struct CellFormatRequest {
    QString base;         // index of the cell format to copy; "" is format 0
    QString numberFormat; // the number format code the copy gets, e.g. 0.00"元"
};

struct AddedCellFormats {
    QByteArray styles;             // the styles part with the formats added
    QHash<QString, QString> index; // the index of each added format, by cellFormatKey
};

QString cellFormatKey(const QString& base, const QString& numberFormat);

// Adds one cell format for each different request, and a number format for each code the
// part does not have yet. Nothing when the part cannot be read or has no list of cell formats.
std::optional<AddedCellFormats> addCellFormats(const QByteArray& stylesXml, const QVector<CellFormatRequest>& requests);

} // namespace toExcel
