#pragma once

#include <QMap>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

// What an exported workbook holds, read back for the tests: its parts, the workbook's content
// type and the cells of its first worksheet (numbers and texts told apart, shared strings
// resolved). And the same workbook as LibreOffice Calc reads it, through a headless
// conversion to CSV.
struct WorkbookCells {
    struct Cell {
        bool number = false;
        QString value; // a number's value as written, or the text
        QString style; // the cell's format index, "" for none
    };

    // A cell format (xl/styles.xml cellXfs) in two halves.
    struct Format {
        QString numberFormat; // the code of a format the workbook defines, else "#" and the built-in id
        QString look;         // everything else: font, fill, border, alignment, as one text
    };

    QStringList parts;
    QString workbookContentType;
    QMap<QPair<int, int>, Cell> cells; // by (row, column), both from 1
    QVector<Format> formats;           // by index

    // The rows that hold at least one cell, ascending.
    QList<int> rows() const;
    // The columns used in row, ascending.
    QList<int> columns(int row) const;
    Cell cell(int row, int column) const { return cells.value({row, column}); }
    // The format of a cell, of format 0 when it names none.
    Format format(const Cell& cell) const { return formats.value(cell.style.toInt()); }
};

std::optional<WorkbookCells> readWorkbookCells(const QString& file);

// Runs `soffice --headless --convert-to filter --outdir outDir files...` with a scratch profile
// and HOME under scratchDir; false when it fails, error says why.
bool calcConvert(const QStringList& files, const QString& filter, const QString& outDir, const QString& scratchDir,
                 QString* error);

// The first sheet of each file as LibreOffice Calc shows it, one list of cell texts per row,
// from one `soffice --headless --convert-to csv` run (UTF-8) with a scratch profile under
// scratchDir. Nothing when the conversion fails; error says why.
std::optional<QVector<QVector<QStringList>>> calcSheetsAsCsv(const QStringList& files, const QString& scratchDir,
                                                            QString* error);
