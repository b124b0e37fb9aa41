#pragma once

#include "System.h"

#include <QString>

// Makes sure the ODBC driver Corvalt connects through is there. The driver counts as there when
// its name resolves, in the ODBC configuration Corvalt uses, to a library file that exists.
// Otherwise the system's package installer installs the MariaDB ODBC driver package, and
// odbcinst then registers it under Corvalt's driver name from the driver file kept in
// Install/ beside the program.
namespace driversetup {

QString driverName();

// The folder whose odbcinst.ini Corvalt's driver manager reads: $ODBCSYSINI, else the
// `odbcsysini` of Corvalt's database.ini; empty means the system's own configuration.
QString odbcConfigFolder(const System& system);

bool driverPresent(const System& system);

// Installs and then repairs (registers) the driver, each run awaited when waitForEnd is set;
// nothing happens when checkInstalled is set and the driver is present. What the runs give is
// reported, not examined.
void InstallDriver(System& system, const QString& packagePath, bool waitForEnd, bool checkInstalled);

// The whole program: takes the driver file from Install/ in the program's folder. Returns the
// exit code, which is always 0.
int runDriverSetup(System& system, const QString& programFolder);

} // namespace driversetup
