#pragma once

#include <QString>

// Hands an exported workbook to the desktop's spreadsheet application. Tests install one that
// only records the file, so that nothing opens on screen.
class WorkbookOpener {
public:
    virtual ~WorkbookOpener() = default;
    // False when no application took the file.
    virtual bool open(const QString& file) = 0;
};

// The installed opener; the desktop's own until a test installs another.
WorkbookOpener& workbookOpener();
// Installs opener (not owned; nullptr puts the desktop's back) and returns the previous one.
WorkbookOpener* setWorkbookOpener(WorkbookOpener* opener);
