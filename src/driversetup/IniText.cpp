#include "IniText.h"

#include <QStringList>

namespace driversetup {

QString iniValue(const QByteArray& text, QStringView section, QStringView key, Qt::CaseSensitivity cs)
{
    bool inSection = false;
    const QStringList lines = QString::fromUtf8(text).split(u'\n');
    for (const QString& rawLine : lines) {
        const QString line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[')) {
            const qsizetype end = line.indexOf(u']');
            inSection = end > 0 && QStringView(line).sliced(1, end - 1).trimmed().compare(section, cs) == 0;
            continue;
        }
        if (!inSection)
            continue;
        const qsizetype equals = line.indexOf(u'=');
        if (equals < 0 || QStringView(line).first(equals).trimmed().compare(key, cs) != 0)
            continue;
        QString value = line.sliced(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"'))
            value = value.sliced(1, value.size() - 2);
        return value;
    }
    return {};
}

} // namespace driversetup
