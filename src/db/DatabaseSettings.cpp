#include "db/DatabaseSettings.h"

#include <QSettings>
#include <QStandardPaths>

QString DatabaseSettings::filePath()
{
    const QString fromEnv = qEnvironmentVariable("CORVALT_DB_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/corvalt/database.ini");
}

DatabaseSettings DatabaseSettings::load()
{
    DatabaseSettings s;
    QSettings file(filePath(), QSettings::IniFormat);
    file.beginGroup(QStringLiteral("database"));
    s.server = file.value(QStringLiteral("server"), s.server).toString();
    s.port = file.value(QStringLiteral("port"), s.port).toInt();
    s.socket = file.value(QStringLiteral("socket")).toString();
    s.uid = file.value(QStringLiteral("uid"), s.uid).toString();
    s.pwd = file.value(QStringLiteral("pwd")).toString();
    s.odbcSysIni = file.value(QStringLiteral("odbcsysini")).toString();
    return s;
}
