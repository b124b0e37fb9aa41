#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The spreadsheet templates of the list views, "xlt/<name>.xltx" in the program folder. The
// program carries a built-in copy of each and writes it there when the file is missing, as it
// does with the pictures of "bg/"; a template the user has changed is left as it is.
namespace toExcel {

// "jcda", "jcmx", "mztj".
QStringList templateNames();
// "xlt/jcda.xltx" under the program folder.
QString templatePath(const QString& name);

// The built-in template as the bytes of an .xltx file; empty for an unknown name.
QByteArray builtInTemplate(const QString& name);
// Writes the built-in template over templatePath(name), all or nothing.
bool writeBuiltInTemplate(const QString& name);
// Writes every template that is not there, and over one that is an earlier version's built-in
// copy the user never changed; false when one could not be written.
bool writeMissingTemplates();

} // namespace toExcel
