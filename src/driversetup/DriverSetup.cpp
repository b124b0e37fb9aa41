#include "DriverSetup.h"

#include "IniText.h"

using namespace Qt::StringLiterals;

namespace driversetup {

namespace {

const QString packageInstaller = u"/usr/bin/apt-get"_s;
const QString driverPackage = u"odbc-mariadb"_s;
const QString driverRegistration = u"/usr/bin/odbcinst"_s;
const QString pkexec = u"/usr/bin/pkexec"_s;
const QString sudo = u"/usr/bin/sudo"_s;
const QString errorTitle = u"Error: "_s;

QString notThereMessage(const QString& program)
{
    return program + u" 不存在!  安装程序无法进行."_s;
}

QString corvaltSettingsFile(const System& system)
{
    // Where Corvalt itself looks: $CORVALT_DB_CONFIG, else its per-user data folder.
    const QString named = system.environmentVariable(u"CORVALT_DB_CONFIG"_s);
    if (!named.isEmpty())
        return named;
    QString dataHome = system.environmentVariable(u"XDG_DATA_HOME"_s);
    if (dataHome.isEmpty())
        dataHome = system.environmentVariable(u"HOME"_s) + u"/.local/share"_s;
    return dataHome + u"/corvalt/database.ini"_s;
}

QString odbcinstIniPath(const System& system)
{
    // unixODBC's own rule; /etc is where Debian's unixODBC keeps the system configuration.
    QString folder = odbcConfigFolder(system);
    if (folder.isEmpty())
        folder = u"/etc"_s;
    QString name = system.environmentVariable(u"ODBCINSTINI"_s);
    if (name.isEmpty())
        name = u"odbcinst.ini"_s;
    return folder + u'/' + name;
}

bool libraryExists(const System& system, const QString& library)
{
    if (library.contains(u'/'))
        return system.fileExists(library);
    // A bare file name is found by the loader's search or in unixODBC's driver folder.
    const QStringList folders{QStringLiteral(DRIVERSETUP_ODBC_LIBDIR), QStringLiteral(DRIVERSETUP_SYSTEM_LIBDIR),
        u"/usr/lib"_s, u"/lib"_s};
    for (const QString& folder : folders) {
        if (system.fileExists(folder + u'/' + library))
            return true;
    }
    return false;
}

QString readable(const Command& command)
{
    const auto quoted = [](const QString& text) {
        return text.isEmpty() || text.contains(u' ') ? u'"' + text + u'"' : text;
    };
    QStringList words;
    for (const auto& [name, value] : command.environment)
        words << name + u'=' + quoted(value);
    words << quoted(command.program);
    for (const QString& argument : command.arguments)
        words << quoted(argument);
    return words.join(u' ');
}

} // namespace

QString driverName()
{
    return u"MySQL ODBC 3.51 Driver"_s;
}

QString odbcConfigFolder(const System& system)
{
    const QString named = system.environmentVariable(u"ODBCSYSINI"_s);
    if (!named.isEmpty())
        return named;
    return qtIniText(
        iniValue(system.readFile(corvaltSettingsFile(system)), u"database", u"odbcsysini", Qt::CaseSensitive));
}

bool driverPresent(const System& system)
{
    const QByteArray registrations = system.readFile(odbcinstIniPath(system));
    // A 64-bit driver manager takes Driver64 over Driver when it is given.
    QString library;
    if constexpr (sizeof(void*) == 8)
        library = iniValue(registrations, driverName(), u"Driver64", Qt::CaseInsensitive);
    if (library.isEmpty())
        library = iniValue(registrations, driverName(), u"Driver", Qt::CaseInsensitive);
    return !library.isEmpty() && libraryExists(system, library);
}

void InstallDriver(System& system, const QString& packagePath, bool waitForEnd, bool checkInstalled)
{
    if (checkInstalled && driverPresent(system))
        return;
    if (!system.fileExists(packageInstaller)) {
        system.showError(errorTitle, notThereMessage(u"apt-get"_s));
        return;
    }
    // Installing needs root; a desktop asks through polkit, a terminal through sudo.
    // A folder of Corvalt's own belongs to the user; the system's configuration needs root, and
    // an elevated run would not keep ODBCSYSINI anyway.
    const QString folder = odbcConfigFolder(system);
    QString elevator;
    bool canInstall = true;
    if (!system.isAdministrator()) {
        const bool desktop = !system.environmentVariable(u"DISPLAY"_s).isEmpty()
            || !system.environmentVariable(u"WAYLAND_DISPLAY"_s).isEmpty();
        if (desktop && system.fileExists(pkexec))
            elevator = pkexec;
        else if (system.fileExists(sudo))
            elevator = sudo;
        else if (system.fileExists(pkexec))
            elevator = pkexec;
        else if (folder.isEmpty()) {
            system.showError(errorTitle, notThereMessage(u"sudo"_s));
            return;
        } else {
            // The package may well be there already: registering it in Corvalt's own folder
            // needs no root, so the repair run still goes ahead.
            canInstall = false;
        }
    }
    const auto asAdministrator = [&elevator](Command command) {
        if (!elevator.isEmpty()) {
            command.arguments.prepend(command.program);
            command.program = elevator;
        }
        return command;
    };

    const Command install = asAdministrator({packageInstaller, {u"install"_s, u"-y"_s, driverPackage}, {}});
    Command repair{driverRegistration, {u"-i"_s, u"-d"_s, u"-f"_s, packagePath}, {}};
    if (folder.isEmpty())
        repair = asAdministrator(repair);
    else
        repair.environment = {{u"ODBCSYSINI"_s, folder}};

    if (!canInstall) {
        system.report(u"driversetup: install run "_s + readable(install)
                      + u": not started: it needs root, and neither sudo nor pkexec is there"_s);
        system.report(u"driversetup: repair run "_s + readable(repair) + u": "_s + system.run(repair, waitForEnd));
        return;
    }
    system.report(u"driversetup: install run "_s + readable(install) + u": "_s + system.run(install, waitForEnd));
    system.report(u"driversetup: repair run "_s + readable(repair) + u": "_s + system.run(repair, waitForEnd));
}

int runDriverSetup(System& system, const QString& programFolder)
{
    InstallDriver(system, programFolder + u"/Install/mysql-odbc-3.51-driver.ini"_s, true, true);
    return 0;
}

} // namespace driversetup
