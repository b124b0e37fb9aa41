/*
 * Reads and writes the ini file that says which database server to use, and turns typed host lists
 * and fingerprints into checked values. load() starts from the struct's defaults, overlays the
 * private group and then the remote one, passing hosts through parseHosts() and the pin through
 * normalizedFingerprint(), so a bad entry falls back to the private server or to certificate
 * verification. saveRemote() writes the remote group in the spellings load() compares against, so
 * the two must change together.
 */
#include "db/DatabaseSettings.h"

#include <QRegularExpression>
#include <QSettings>
#include <QStandardPaths>

namespace {

const QString kRemote = QStringLiteral("remote");

QString locationText(DatabaseSettings::Location location)
{
    return location == DatabaseSettings::Location::Remote ? QStringLiteral("remote") : QStringLiteral("private");
}

QString tlsText(DatabaseSettings::Tls tls)
{
    switch (tls) {
    case DatabaseSettings::Tls::Pin:
        return QStringLiteral("pin");
    case DatabaseSettings::Tls::Off:
        return QStringLiteral("off");
    case DatabaseSettings::Tls::Verify:
        break;
    }
    // Verify shares this return, so a value outside the enum is also written as the strict mode.
    return QStringLiteral("verify");
}

DatabaseSettings::Tls tlsFrom(const QString& text)
{
    // Anything unknown verifies: a hand-edited file never weakens the connection by accident.
    if (text == QLatin1String("pin"))
        return DatabaseSettings::Tls::Pin;
    if (text == QLatin1String("off"))
        return DatabaseSettings::Tls::Off;
    return DatabaseSettings::Tls::Verify;
}

} // namespace

QString DatabaseSettings::filePath()
{
    const QString fromEnv = qEnvironmentVariable("CORVALT_DB_CONFIG");
    // A variable that is set but empty counts as unset.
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
    file.endGroup();

    file.beginGroup(kRemote);
    QList<Host> hosts;
    // On a bad entry, hosts keeps those read before it, but location then stays Private.
    const bool hostsFine = parseHosts(file.value(QStringLiteral("hosts")).toString(), &hosts).isEmpty();
    // A shared server with no usable host list is no shared server: the private one stays.
    if (file.value(QStringLiteral("location")).toString() == QLatin1String("remote") && hostsFine)
        s.location = Location::Remote;
    s.hosts = hosts;
    s.tls = tlsFrom(file.value(QStringLiteral("tls")).toString());
    s.caFile = file.value(QStringLiteral("sslca")).toString();
    s.pinSha256 = normalizedFingerprint(file.value(QStringLiteral("tlspin")).toString());
    const QString sha1 = file.value(QStringLiteral("tlspinsha1")).toString().toUpper();
    static const QRegularExpression sha1Form(QStringLiteral("^[0-9A-F]{40}$"));
    s.pinSha1 = sha1Form.match(sha1).hasMatch() ? sha1 : QString();
    // Pin mode has nothing to compare without a valid SHA-256, so it falls back to Verify; a
    // missing SHA-1 alone does not change the mode.
    if (s.tls == Tls::Pin && s.pinSha256.isEmpty())
        s.tls = Tls::Verify;
    file.endGroup();
    return s;
}

void DatabaseSettings::saveRemote() const
{
    QSettings file(filePath(), QSettings::IniFormat);
    file.beginGroup(kRemote);
    file.setValue(QStringLiteral("location"), locationText(location));
    file.setValue(QStringLiteral("hosts"), hostsText(hosts));
    file.setValue(QStringLiteral("tls"), tlsText(tls));
    file.setValue(QStringLiteral("sslca"), caFile);
    file.setValue(QStringLiteral("tlspin"), pinSha256);
    file.setValue(QStringLiteral("tlspinsha1"), pinSha1);
    file.endGroup();
    file.sync();
}

// Stops at the first bad entry and returns its message. "db1:3307, [::1]" gives db1 with port 3307
// and ::1 with the default 3306.
QString DatabaseSettings::parseHosts(const QString& text, QList<Host>* hosts)
{
    hosts->clear();
    // A name of letters, digits, dots and hyphens, or an IPv6 address in brackets: nothing that
    // could end or change the connection text the name goes into.
    static const QRegularExpression entry(
        QStringLiteral("^(?:([A-Za-z0-9](?:[A-Za-z0-9.-]{0,252}[A-Za-z0-9])?)|\\[([0-9A-Fa-f:.]{2,45})\\])(?::([0-9]{1,5}))?$"));
    const QStringList parts = text.split(QRegularExpression(QStringLiteral("[,\\s]+")), Qt::SkipEmptyParts);
    if (parts.isEmpty())
        return QStringLiteral("请填写服务器地址。");
    for (const QString& part : parts) {
        const QRegularExpressionMatch m = entry.match(part);
        if (!m.hasMatch())
            return QStringLiteral("服务器地址“%1”不正确：请写主机名或 IP 地址，可加“:端口”。").arg(part);
        Host host;
        // Group 1 is a host name or IPv4 address, group 2 an IPv6 address without its brackets; a
        // match fills exactly one of them.
        host.name = m.captured(1).isEmpty() ? m.captured(2) : m.captured(1);
        if (!m.captured(3).isEmpty()) {
            // The pattern allows at most five digits, so toInt() cannot overflow; 0 and 99999 get
            // this far and fail the range check.
            host.port = m.captured(3).toInt();
            if (host.port < 1 || host.port > 65535)
                return QStringLiteral("服务器地址“%1”的端口不正确：应为 1 到 65535。").arg(part);
        }
        // "localhost" would make the driver use a local socket instead of the network, and with
        // it no encryption: the loopback address reaches the same server over TCP.
        if (host.name.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("请用 127.0.0.1 代替 localhost：本机的私有数据库请选“本机私有数据库”。");
        // Equality covers name and port, so "db1" and "db1:3306" are one host, while "DB1" and
        // "db1" remain two.
        if (!hosts->contains(host))
            hosts->append(host);
    }
    return {};
}

QString DatabaseSettings::hostsText(const QList<Host>& hosts)
{
    QStringList parts;
    for (const Host& h : hosts) {
        // Brackets go back around IPv6 names so that parseHosts() can read the result: ::1 with
        // port 3307 becomes "[::1]:3307".
        const QString name = h.name.contains(u':') ? u'[' + h.name + u']' : h.name;
        parts.append(h.port == 3306 ? name : QStringLiteral("%1:%2").arg(name).arg(h.port));
    }
    return parts.join(QStringLiteral(", "));
}

QString DatabaseSettings::normalizedFingerprint(const QString& typed)
{
    // Colons and spaces go before the length check: 32 pairs joined by colons are 95 characters
    // and shrink to 64. A 40-digit SHA-1 yields empty text.
    QString hex = typed.trimmed().toUpper();
    hex.remove(u':');
    hex.remove(u' ');
    static const QRegularExpression sha256Form(QStringLiteral("^[0-9A-F]{64}$"));
    return sha256Form.match(hex).hasMatch() ? hex : QString();
}
