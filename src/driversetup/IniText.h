#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace driversetup {

// The value of `key` in `[section]` of an INI text (UTF-8), read the way unixODBC and Qt read
// the plain files used here: blanks around names and values do not count, lines starting with
// ';' or '#' are comments, a value in double quotes loses them. The first match wins; a missing
// section or key gives an empty text.
QString iniValue(const QByteArray& text, QStringView section, QStringView key, Qt::CaseSensitivity cs);

} // namespace driversetup
