#pragma once

#include <QString>

// The settings file MyIni.ini in the "bg" folder: an INI file in GBK (code page 936),
// read with the same limits as the Windows profile functions it stands in for.
// Section and key names match without regard to letter case, as there.

// The value of key in section, or empty text when the file, section or key is missing.
// At most 1024 characters come back, as from a 1025-character buffer with its final NUL.
QString ReadProfileValue(const QString& section, const QString& key);

// Stores value under key in section, creating file, section and key as needed.
// Returns false when the file cannot be written or a text has no GBK form.
bool WriteProfileValue(const QString& section, const QString& key, const QString& value);

// Removes key from section; true when the file no longer holds it.
bool RemoveProfileValue(const QString& section, const QString& key);

// The section and keys of the login parameters.
namespace LoginProfile {
inline QString section() { return QStringLiteral("登录参数"); }
inline QString userKey() { return QStringLiteral("用户名"); }
inline QString passwordKey() { return QStringLiteral("密码"); }
} // namespace LoginProfile
