#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace driversetup {

// The value of `key` in `[section]` of an INI text (UTF-8) as unixODBC reads it: blanks around
// names and values do not count, lines starting with ';' or '#' are comments, the first match
// wins. A missing section or key gives an empty text.
QString iniValue(const QByteArray& text, QStringView section, QStringView key, Qt::CaseSensitivity cs);

// A raw INI value read as text the way Qt's INI settings read it: double-quoted parts keep
// ';' and ',', backslash escapes count inside and outside quotes, an unquoted ';' ends the
// value, an unquoted ',' makes it a list (no text at all), and a leading "@@" stands for "@".
QString qtIniText(const QString& raw);

} // namespace driversetup
