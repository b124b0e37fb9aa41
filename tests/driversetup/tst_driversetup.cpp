/*
 * Checks that the driver set-up reads the right ODBC configuration, starts the right commands in
 * the right order and reports what they gave. Most tests fill a FakeSystem with variables, files
 * and file contents, pass it to driversetup, and compare the runs, waits and events it recorded. A
 * method ending in _data lists the cases for the test of the same name. Two tests go beyond the
 * fake: one compares the settings reader with QSettings on a real file, the other starts the built
 * program and connects through the driver it registered.
 */
#include "DriverSetup.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QProcess>
#include <QSet>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <sql.h>
#include <sqlext.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using driversetup::Command;
using Variables = QHash<QString, QString>;

namespace {

const QString aptGet = u"/usr/bin/apt-get"_s;
const QString odbcinst = u"/usr/bin/odbcinst"_s;
const QString sudo = u"/usr/bin/sudo"_s;
const QString pkexec = u"/usr/bin/pkexec"_s;
const QString library = QStringLiteral(DRIVERSETUP_ODBC_LIBDIR "/libmaodbc.so");
// runDriverSetup is given /opt/corvalt as its folder and must make this path from it, while other
// tests pass the path to InstallDriver directly. Both are compared with repairArguments.
const QString driverFile = u"/opt/corvalt/Install/mysql-odbc-3.51-driver.ini"_s;

QByteArray registration(const QString& driverLibrary)
{
    return "[MySQL ODBC 3.51 Driver]\nDriver=" + driverLibrary.toUtf8() + "\nThreading=0\n";
}

// The folder goes in without quotes or escapes, so a case with commas, quotes or backslashes has
// to write the file's text itself.
QByteArray settingsNaming(const QString& folder)
{
    return "[database]\nserver=localhost\nsocket=/run/x.sock\nodbcsysini=" + folder.toUtf8() + "\n";
}

// A Debian machine as far as driversetup can tell, with everything on it recorded.
class FakeSystem final : public driversetup::System {
public:
    // HOME is there from the start because the settings are looked for below it when neither
    // CORVALT_DB_CONFIG nor XDG_DATA_HOME is set.
    Variables environment{{u"HOME"_s, u"/home/li"_s}};
    bool administrator = true;
    // Files that only have to exist. A file whose text matters goes into contents and exists
    // through that, so removing it there makes it vanish, as configurationFolder does.
    QSet<QString> files{aptGet, odbcinst, sudo, pkexec, library};
    QHash<QString, QByteArray> contents;
    QStringList results; // what the next runs give
    QList<Command> runs;
    QList<bool> waited;
    QStringList events; // "run", "report: …", "error: title|text" in the order they happened

    QString environmentVariable(const QString& name) const override { return environment.value(name); }
    bool isAdministrator() const override { return administrator; }
    bool fileExists(const QString& path) const override { return files.contains(path) || contents.contains(path); }
    QByteArray readFile(const QString& path) const override { return contents.value(path); }
    // Records the command before answering, so a report made from the answer stands after its
    // "run" in events. Answers are taken from the front of results; once these are used up a run
    // ends with exit code 0, so a test that sets none sees only successes.
    QString run(const Command& command, bool waitForEnd) override
    {
        runs << command;
        waited << waitForEnd;
        events << u"run"_s;
        return results.isEmpty() ? u"ended with exit code 0"_s : results.takeFirst();
    }
    void showError(const QString& title, const QString& text) override { events << u"error: "_s + title + u'|' + text; }
    void report(const QString& line) override { events << u"report: "_s + line; }
};

Command command(const QString& program, const QStringList& arguments, const QString& odbcSysIni = {})
{
    Command c{program, arguments, {}};
    // An empty folder gives a command with no ODBCSYSINI entry at all, not one with an empty
    // value. The rows for the system's own configuration expect the repair run to look like this.
    if (!odbcSysIni.isEmpty())
        c.environment = {{u"ODBCSYSINI"_s, odbcSysIni}};
    return c;
}

const QStringList installArguments{u"install"_s, u"-y"_s, u"odbc-mariadb"_s};
const QStringList repairArguments{u"-i"_s, u"-d"_s, u"-f"_s, driverFile};

} // namespace

// Lets bothRunsInOrder_data have columns of type Command. The macro has to stand at global scope,
// hence after the unnamed namespace is closed.
Q_DECLARE_METATYPE(Command)

class TestDriverSetup : public QObject {
    Q_OBJECT

private slots:
    // Each row is the text of an odbcinst.ini and whether the driver counts as present with it.
    // That takes both an entry in the right section and a library that exists on the fake machine.
    void driverTest_data()
    {
        QTest::addColumn<QByteArray>("odbcinstIni");
        QTest::addColumn<bool>("present");

        QTest::addRow("registered, library there") << registration(library) << true;
        QTest::addRow("registered, library gone") << registration(u"/usr/lib/gone/libmaodbc.so"_s) << false;
        QTest::addRow("no odbcinst.ini") << QByteArray() << false;
        QTest::addRow("only under another name") << QByteArray("[MariaDB Unicode]\nDriver=" + library.toUtf8()) << false;
        // Section and key are found whatever their case, and blanks and the carriage return are no
        // part of the value. Were one of them kept, the path would match no file in the fake.
        QTest::addRow("name in other case, blanks, comments, CRLF")
            << QByteArray("; drivers\r\n[Other]\r\nDriver=/x.so\r\n[ mysql odbc 3.51 driver ]\r\n  driver   =  "
                          + library.toUtf8() + "  \r\n")
            << true;
        QTest::addRow("library commented out") << QByteArray("[MySQL ODBC 3.51 Driver]\n#Driver=" + library.toUtf8())
                                               << false;
        // The search for the key has to stop at the next header. If it ran on, the Driver line of
        // [Other] would be taken for this driver's.
        QTest::addRow("library only in the next section")
            << QByteArray("[MySQL ODBC 3.51 Driver]\nDescription=x\n[Other]\nDriver=" + library.toUtf8()) << false;
        QTest::addRow("empty library") << registration(QString()) << false;
        // A name without a folder is looked up in the ODBC driver folder: libmaodbc.so becomes the
        // path in library, which exists, while libmyodbc3.so in the next row leads to nothing.
        QTest::addRow("bare file name in the ODBC driver folder") << registration(u"libmaodbc.so"_s) << true;
        QTest::addRow("bare file name found nowhere") << registration(u"libmyodbc3.so"_s) << false;
        // The driver manager loads Driver64 when given, so a broken one is not made good by Driver.
        QTest::addRow("Driver64 to a missing file")
            << QByteArray("[MySQL ODBC 3.51 Driver]\nDriver64=/gone.so\nDriver=" + library.toUtf8()) << false;
    }

    void driverTest()
    {
        QFETCH(QByteArray, odbcinstIni);
        QFETCH(bool, present);
        FakeSystem system;
        system.environment[u"ODBCSYSINI"_s] = u"/cfg"_s;
        // An empty text puts no file there at all, so that row tests a missing odbcinst.ini and
        // not an empty one.
        if (!odbcinstIni.isEmpty())
            system.contents[u"/cfg/odbcinst.ini"_s] = odbcinstIni;

        QCOMPARE(driversetup::driverPresent(system), present);
        driversetup::InstallDriver(system, driverFile, true, true);
        QCOMPARE(system.runs.size(), present ? 0 : 2);
    }

    // The configuration looked at is the one Corvalt's connections use, and the repair run
    // registers the driver there.
    void configurationFolder_data()
    {
        // odbcinstIni is the path that must be read, and repairFolder the ODBCSYSINI that the
        // repair run must carry. An empty repairFolder means that it carries none, an empty
        // settingsFile that the fake has no settings.
        QTest::addColumn<Variables>("environment");
        QTest::addColumn<QString>("settingsFile");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<QString>("odbcinstIni");
        QTest::addColumn<QString>("repairFolder");

        const QString dataSettings = u"/home/li/.local/share/corvalt/database.ini"_s;
        QTest::addRow("ODBCSYSINI before the settings")
            << Variables{{u"ODBCSYSINI"_s, u"/srv/odbc"_s}} << dataSettings
            << settingsNaming(u"/home/li/other"_s) << u"/srv/odbc/odbcinst.ini"_s << u"/srv/odbc"_s;
        QTest::addRow("settings named by CORVALT_DB_CONFIG")
            << Variables{{u"CORVALT_DB_CONFIG"_s, u"/tmp/t/db.ini"_s}} << u"/tmp/t/db.ini"_s
            << settingsNaming(u"/tmp/t/My ODBC"_s) << u"/tmp/t/My ODBC/odbcinst.ini"_s << u"/tmp/t/My ODBC"_s;
        QTest::addRow("settings in XDG_DATA_HOME")
            << Variables{{u"XDG_DATA_HOME"_s, u"/xdg"_s}} << u"/xdg/corvalt/database.ini"_s
            << settingsNaming(u"/xdg/corvalt/odbc"_s) << u"/xdg/corvalt/odbc/odbcinst.ini"_s
            << u"/xdg/corvalt/odbc"_s;
        QTest::addRow("settings in the home data folder")
            << Variables{} << dataSettings << settingsNaming(u" /home/li/.local/share/corvalt/odbc "_s)
            << u"/home/li/.local/share/corvalt/odbc/odbcinst.ini"_s << u"/home/li/.local/share/corvalt/odbc"_s;
        QTest::addRow("quoted and escaped as the set-up writes it")
            << Variables{} << dataSettings
            << QByteArray("[database]\nodbcsysini=\"/home/li/a,b;c \\\"d\\\"\\\\e\"\n")
            << u"/home/li/a,b;c \"d\"\\e/odbcinst.ini"_s << u"/home/li/a,b;c \"d\"\\e"_s;
        // The key counts only in [database]. The sections before and after hold it too, with
        // /wrong, so a reader that ignores where a section starts or ends is caught.
        QTest::addRow("settings without the key: the system's")
            << Variables{} << dataSettings
            << QByteArray("[other]\nodbcsysini=/wrong\n[database]\nuid=root\n[later]\nodbcsysini=/wrong\n")
            << u"/etc/odbcinst.ini"_s << QString();
        QTest::addRow("no settings: the system's")
            << Variables{} << QString() << QByteArray() << u"/etc/odbcinst.ini"_s << QString();
        // ODBCINSTINI changes only the file's name: drivers.ini is looked for in the folder from
        // ODBCSYSINI, and the repair run still gets that folder.
        QTest::addRow("ODBCINSTINI names the file")
            << Variables{{u"ODBCSYSINI"_s, u"/srv/odbc"_s}, {u"ODBCINSTINI"_s, u"drivers.ini"_s}}
            << QString() << QByteArray() << u"/srv/odbc/drivers.ini"_s << u"/srv/odbc"_s;
    }

    // Shows by its effect which file is read. With a good registration at the expected path
    // nothing may run; with that one file gone both runs must start, so it was this file that
    // counted.
    void configurationFolder()
    {
        QFETCH(Variables, environment);
        QFETCH(QString, settingsFile);
        QFETCH(QByteArray, settings);
        QFETCH(QString, odbcinstIni);
        QFETCH(QString, repairFolder);
        FakeSystem system;
        // Merges the row's variables into the fake's and keeps HOME, on which the rows without
        // variables of their own depend.
        system.environment.insert(environment);
        if (!settingsFile.isEmpty())
            system.contents[settingsFile] = settings;

        system.contents[odbcinstIni] = registration(library);
        driversetup::InstallDriver(system, driverFile, true, true);
        QCOMPARE(system.runs.size(), 0);

        system.contents.remove(odbcinstIni);
        driversetup::InstallDriver(system, driverFile, true, true);
        QCOMPARE(system.runs.size(), 2);
        QCOMPARE(system.runs[1], command(odbcinst, repairArguments, repairFolder));
    }

    // Corvalt reads its settings through Qt: the folder must come out exactly as Qt reads it.
    void settingsValueAsQtReadsIt_data()
    {
        QTest::addColumn<QByteArray>("raw");
        // Only raw texts are listed, since the test asks QSettings for the expected values. They
        // are spots where Qt's INI format differs from plain text: quotes, backslash escapes,
        // comments after a semicolon, commas that make a list, and a leading @, which Qt writes
        // doubled.
        for (const char* raw : {"/plain/path", "\"/in quotes/odbc\"", " /blanks around ", "/a b  c", "x,y", "one,",
                                "\"x,y\"", "x;y", "\"x;y\" ; comment", "\"q\\\\\\\"r\"", "a\\\\b", "a\\tb",
                                "@@x", "\"@@x\"", "\"a\" \"b\"", "\"a\"x", "\"\"", "中文/目录"})
            QTest::addRow("%s", raw) << QByteArray(raw);
    }

    void settingsValueAsQtReadsIt()
    {
        QFETCH(QByteArray, raw);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"database.ini"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[database]\nodbcsysini=" + raw + "\n");
        // Closed before QSettings opens the path, or the text could still sit in this object's
        // buffer.
        file.close();
        QSettings settings(path, QSettings::IniFormat);
        const QString expected = settings.value(u"database/odbcsysini"_s).toString();

        FakeSystem system;
        system.environment[u"CORVALT_DB_CONFIG"_s] = path;
        system.contents[path] = "[database]\nodbcsysini=" + raw + "\n";
        QCOMPARE(driversetup::odbcConfigFolder(system), expected);
    }

    void installerMissing_data()
    {
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QStringList>("missing");
        QTest::addColumn<QString>("error");

        QTest::addRow("apt-get") << true << QStringList{aptGet} << u"error: Error: |apt-get 不存在!  安装程序无法进行."_s;
        QTest::addRow("neither sudo nor pkexec for a user")
            << false << QStringList{sudo, pkexec} << u"error: Error: |sudo 不存在!  安装程序无法进行."_s;
    }

    void installerMissing()
    {
        QFETCH(bool, administrator);
        QFETCH(QStringList, missing);
        QFETCH(QString, error);
        FakeSystem system;
        system.administrator = administrator;
        // With a display the user's case would go through pkexec if it were there, so that row has
        // to take away both it and sudo.
        system.environment[u"DISPLAY"_s] = u":0"_s;
        for (const QString& file : std::as_const(missing))
            system.files.remove(file);

        QCOMPARE(driversetup::runDriverSetup(system, u"/opt/corvalt"_s), 0);
        // Comparing the whole list also shows that no run was started. The set-up returns 0 all
        // the same.
        QCOMPARE(system.events, QStringList{error});
    }

    // Without root, sudo or pkexec nothing can be installed, but registering the driver in
    // Corvalt's own folder needs none of them.
    void userWithoutSudoStillRegistersInTheOwnFolder()
    {
        FakeSystem system;
        system.administrator = false;
        system.files.remove(sudo);
        system.files.remove(pkexec);
        const QString folder = u"/home/li/.local/share/corvalt/odbc"_s;
        system.environment[u"ODBCSYSINI"_s] = folder;
        // One result is enough: the install must not reach run(), so the repair is the only one to
        // take it.
        system.results = {u"ended with exit code 0"_s};

        QCOMPARE(driversetup::runDriverSetup(system, u"/opt/corvalt"_s), 0);
        QCOMPARE(system.runs, QList<Command>{command(odbcinst, repairArguments, folder)});
        QCOMPARE(system.events.size(), 3);
        QVERIFY2(system.events[0].startsWith(u"report: driversetup: install run "_s)
                     && system.events[0].contains(u"not started"_s),
                 qPrintable(system.events[0]));
        QCOMPARE(system.events[1], u"run"_s);
    }

    // Install first, repair second, each awaited and reported before the next starts, the
    // repair whatever the install gave.
    void bothRunsInOrder_data()
    {
        // For a user, an empty display means a terminal and gives sudo; a display gives pkexec, or
        // sudo where pkexec is missing. Root needs neither, even on a desktop. The repair goes
        // through sudo only when a user must change the system's configuration, which an empty
        // odbcFolder stands for.
        QTest::addColumn<bool>("administrator");
        QTest::addColumn<QString>("display");
        QTest::addColumn<bool>("pkexecThere");
        QTest::addColumn<QString>("odbcFolder");
        QTest::addColumn<Command>("install");
        QTest::addColumn<Command>("repair");

        const QString folder = u"/home/li/.local/share/corvalt/odbc"_s;
        QTest::addRow("root") << true << u":0"_s << true << folder << command(aptGet, installArguments)
                              << command(odbcinst, repairArguments, folder);
        QTest::addRow("user in a terminal") << false << QString() << true << folder
                                            << command(sudo, QStringList{aptGet} + installArguments)
                                            << command(odbcinst, repairArguments, folder);
        QTest::addRow("user on a desktop") << false << u":0"_s << true << folder
                                           << command(pkexec, QStringList{aptGet} + installArguments)
                                           << command(odbcinst, repairArguments, folder);
        QTest::addRow("user on a desktop without polkit")
            << false << u"wayland-0"_s << false << folder << command(sudo, QStringList{aptGet} + installArguments)
            << command(odbcinst, repairArguments, folder);
        QTest::addRow("user, system configuration")
            << false << QString() << true << QString() << command(sudo, QStringList{aptGet} + installArguments)
            << command(sudo, QStringList{odbcinst} + repairArguments);
        QTest::addRow("root, system configuration") << true << QString() << true << QString()
                                                    << command(aptGet, installArguments)
                                                    << command(odbcinst, repairArguments);
    }

    void bothRunsInOrder()
    {
        QFETCH(bool, administrator);
        QFETCH(QString, display);
        QFETCH(bool, pkexecThere);
        QFETCH(QString, odbcFolder);
        QFETCH(Command, install);
        QFETCH(Command, repair);
        FakeSystem system;
        system.administrator = administrator;
        // An empty display sets DISPLAY to an empty string and does not leave it out, so the rows
        // without a desktop also show that an empty DISPLAY counts as none.
        system.environment[display.startsWith(u"wayland") ? u"WAYLAND_DISPLAY"_s : u"DISPLAY"_s] = display;
        if (!pkexecThere)
            system.files.remove(pkexec);
        if (!odbcFolder.isEmpty())
            system.environment[u"ODBCSYSINI"_s] = odbcFolder;
        // The install fails here on purpose: the repair has to follow and be reported nonetheless.
        system.results = {u"ended with exit code 100"_s, u"ended with exit code 0"_s};

        QCOMPARE(driversetup::runDriverSetup(system, u"/opt/corvalt"_s), 0);
        QCOMPARE(system.runs, (QList<Command>{install, repair}));
        QCOMPARE(system.waited, (QList<bool>{true, true}));
        // The events must alternate: run, report, run, report. The first report at index 1, before
        // the second run at index 2, shows that the repair started only after the install's
        // outcome was known.
        QCOMPARE(system.events.size(), 4);
        QCOMPARE(system.events[0], u"run"_s);
        QVERIFY2(system.events[1].startsWith(u"report: driversetup: install run "_s)
                     && system.events[1].endsWith(u": ended with exit code 100"_s),
                 qPrintable(system.events[1]));
        QCOMPARE(system.events[2], u"run"_s);
        QVERIFY2(system.events[3].startsWith(u"report: driversetup: repair run "_s), qPrintable(system.events[3]));
    }

    void repairAfterAnInstallThatDidNotStart()
    {
        FakeSystem system;
        system.results = {u"could not be started: no such file"_s};
        driversetup::runDriverSetup(system, u"/opt/corvalt"_s);
        QCOMPARE(system.runs.size(), 2);
        QCOMPARE(system.runs[1].program, odbcinst);
    }

    // Paths with blanks reach the runs as single arguments and values, never split.
    void pathsWithBlanks()
    {
        FakeSystem system;
        system.environment[u"ODBCSYSINI"_s] = u"/home/li/My Ledger/odbc"_s;
        QCOMPARE(driversetup::runDriverSetup(system, u"/opt/Corvalt Programs/driver setup"_s), 0);
        QCOMPARE(system.runs.size(), 2);
        QCOMPARE(system.runs[1],
                 command(odbcinst,
                         {u"-i"_s, u"-d"_s, u"-f"_s,
                          u"/opt/Corvalt Programs/driver setup/Install/mysql-odbc-3.51-driver.ini"_s},
                         u"/home/li/My Ledger/odbc"_s));
        // The report puts quotes around what contains blanks and leaves /usr/bin/odbcinst bare,
        // while the command itself holds the same texts unquoted. Index 3 is the second report,
        // after run, report, run.
        QVERIFY2(system.events[3].contains(
                     u"ODBCSYSINI=\"/home/li/My Ledger/odbc\" /usr/bin/odbcinst -i -d -f "
                     u"\"/opt/Corvalt Programs/driver setup/Install/mysql-odbc-3.51-driver.ini\""_s),
                 qPrintable(system.events[3]));
    }

    // With both flags false InstallDriver starts its two runs although the driver is registered
    // and its library exists, and awaits neither. With both true such a machine gives no run at
    // all, as driverTest shows.
    void flagsOfInstallDriver()
    {
        FakeSystem system;
        system.environment[u"ODBCSYSINI"_s] = u"/cfg"_s;
        system.contents[u"/cfg/odbcinst.ini"_s] = registration(library);
        driversetup::InstallDriver(system, driverFile, false, false);
        QCOMPARE(system.runs.size(), 2);
        QCOMPARE(system.waited, (QList<bool>{false, false}));
    }

    // The real program, copied into a folder with blanks, against the machine's unixODBC and
    // package installer, with a scratch configuration named by a scratch settings file as
    // Corvalt's set-up writes it.
    void realRunRegistersTheDriver()
    {
        // Whether the install run works is not asked: the program must exit with 0, the
        // registration must exist afterwards, and the driver must load through it. So the library
        // has to be on the machine, from before or from this install.
        QTemporaryDir scratch;
        QVERIFY(scratch.isValid());
        const QString programFolder = scratch.filePath(u"Program Files/driver setup"_s);
        const QString odbcFolder = scratch.filePath(u"Ledger Data/odbc"_s);
        const QString settingsFile = scratch.filePath(u"Ledger Data/database.ini"_s);
        QVERIFY(QDir().mkpath(programFolder + u"/Install"_s));
        QVERIFY(QDir().mkpath(odbcFolder));
        const QString built = QStringLiteral(DRIVERSETUP_PROGRAM);
        const QString installFile = u"/Install/mysql-odbc-3.51-driver.ini"_s;
        QVERIFY(QFile::copy(built, programFolder + u"/driversetup"_s));
        QVERIFY(QFile::copy(QFileInfo(built).absolutePath() + installFile, programFolder + installFile));
        QFile settings(settingsFile);
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write(settingsNaming(odbcFolder));
        settings.close();
        const QString odbcinstIni = odbcFolder + u"/odbcinst.ini"_s;
        QVERIFY(!QFile::exists(odbcinstIni));

        QCOMPARE(runProgram(programFolder + u"/driversetup"_s, settingsFile).first, 0);
        QVERIFY(QFile::exists(odbcinstIni));
        // Nothing listens on none.sock in the scratch folder, so the connection cannot succeed.
        // What matters is who complains: the driver, which proves that it was found and loaded, or
        // the driver manager.
        const QByteArray errors = connectionErrors(odbcFolder, scratch.filePath(u"none.sock"_s));
        QVERIFY2(errors.contains("[ma-") && !errors.contains("[Driver Manager]"), errors.constData());

        // Present now: a second start runs nothing and leaves the registration as it is.
        const QByteArray registered = readAll(odbcinstIni);
        const auto [exitCode, output] = runProgram(programFolder + u"/driversetup"_s, settingsFile);
        QCOMPARE(exitCode, 0);
        QCOMPARE(output, QByteArray());
        QCOMPARE(readAll(odbcinstIni), registered);
    }

private:
    static QByteArray readAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    static std::pair<int, QByteArray> runProgram(const QString& program, const QString& settingsFile)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // ODBCSYSINI would win over the settings file, ODBCINSTINI would change the file's name,
        // and a display could lead to a pkexec dialog that nobody answers.
        for (const char* name : {"ODBCSYSINI", "ODBCINSTINI", "DISPLAY", "WAYLAND_DISPLAY"})
            environment.remove(QString::fromLatin1(name));
        environment.insert(u"CORVALT_DB_CONFIG"_s, settingsFile);
        process.setProcessEnvironment(environment);
        // Without a terminal of its own, sudo (when not root) fails instead of asking.
        process.setChildProcessModifier([] { ::setsid(); });
        // Error output goes into the same text, so the empty output expected of the second start
        // covers both channels.
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(program, {});
        if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit)
            return {-1, process.readAll()};
        const QByteArray output = process.readAll();
        if (!output.isEmpty())
            qInfo("%s", output.constData());
        return {process.exitCode(), output};
    }

    // What a connection through the driver name reports: the driver manager's own error when
    // it cannot find or load the driver, the driver's ("[ma-…]") once it is loaded.
    static QByteArray connectionErrors(const QString& odbcFolder, const QString& socket)
    {
        // The driver manager works inside this process, so the folder has to be in the test's own
        // environment before the connection is made. It is taken out again at the end.
        qputenv("ODBCSYSINI", odbcFolder.toLocal8Bit());
        SQLHENV env = SQL_NULL_HENV;
        SQLHDBC dbc = SQL_NULL_HDBC;
        SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
        // ODBC wants the version set on the environment handle before a connection handle is
        // allocated from it.
        SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
        QByteArray text = "Driver={MySQL ODBC 3.51 Driver};server=localhost;socket=" + socket.toLocal8Bit()
            + ";uid=nobody;pwd=none";
        QByteArray errors;
        const SQLRETURN result = SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                                                  nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (SQL_SUCCEEDED(result))
            SQLDisconnect(dbc);
        // One call can leave several records, numbered from 1, and reading goes on until
        // SQLGetDiagRec no longer succeeds. A message longer than the buffer is cut, which still
        // counts as success. The records belong to the handle, so they are read before it is
        // freed.
        for (SQLSMALLINT record = 1;; ++record) {
            SQLCHAR state[6] = {};
            SQLCHAR message[512] = {};
            SQLINTEGER native = 0;
            SQLSMALLINT length = 0;
            if (!SQL_SUCCEEDED(SQLGetDiagRec(SQL_HANDLE_DBC, dbc, record, state, &native, message, sizeof message,
                                             &length)))
                break;
            errors += reinterpret_cast<const char*>(state) + QByteArray(" ") + reinterpret_cast<const char*>(message)
                + '\n';
        }
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        qunsetenv("ODBCSYSINI");
        return errors;
    }
};

QTEST_GUILESS_MAIN(TestDriverSetup)
#include "tst_driversetup.moc"
