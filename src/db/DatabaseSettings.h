#pragma once

#include <QString>

// Where the database server is and which account to use. Kept in a settings file
// (database.ini, written by the set-up scripts, readable only by its owner) so that no
// address or password is compiled into the program.
//   file: $CORVALT_DB_CONFIG, else <per-user data folder>/corvalt/database.ini
//   [database] server, port, socket, uid, pwd, odbcsysini
struct DatabaseSettings {
    QString server = QStringLiteral("localhost");
    int port = 0;
    QString socket;
    QString uid = QStringLiteral("root");
    QString pwd;
    QString odbcSysIni; // folder with the odbcinst.ini that registers the driver

    static QString filePath();
    static DatabaseSettings load();
};

// The driver name the connection texts use.
inline QString odbcDriverName() { return QStringLiteral("MySQL ODBC 3.51 Driver"); }
