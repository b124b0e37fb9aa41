#pragma once

#include <QList>
#include <QString>

// Where the database server is and which account to use. Kept in a settings file
// (database.ini, written by the set-up scripts, readable only by its owner) so that no
// address or password is compiled into the program.
//   file: $CORVALT_DB_CONFIG, else <per-user data folder>/corvalt/database.ini
//   [database] server, port, socket, uid, pwd, odbcsysini: the private server (the scripts')
//   [remote]   location, hosts, tls, sslca, tlspin, tlspinsha1: a shared server (the program's)
// The scripts rewrite [database] on every start and keep the other groups.
struct DatabaseSettings {
    QString server = QStringLiteral("localhost");
    int port = 0;
    QString socket;
    QString uid = QStringLiteral("root");
    QString pwd;
    QString odbcSysIni; // folder with the odbcinst.ini that registers the driver

    // A shared server instead of the private one: the account is the one the login names,
    // never one kept in the file.
    enum class Location { Private, Remote };
    struct Host {
        QString name;
        int port = 3306;
        bool operator==(const Host&) const = default;
    };
    // How the connection to a shared server is protected. Verify: the server's certificate
    // must chain to caFile (the system's authorities when empty) and name the host.
    // Pin: the certificate's SHA-256 fingerprint must be pinSha256, whoever signed it.
    // Off: no encryption; only after the user chose it against a warning.
    enum class Tls { Verify, Pin, Off };
    Location location = Location::Private;
    QList<Host> hosts; // tried in this order (a cluster's nodes)
    Tls tls = Tls::Verify;
    QString caFile;
    QString pinSha256; // 64 upper-case hex digits
    // The driver pins only SHA-1: the SHA-1 fingerprint of the very certificate whose SHA-256
    // matched pinSha256, taken when the connection was tested (see remote::ConnectionTest).
    QString pinSha1;

    bool isRemote() const { return location == Location::Remote; }

    static QString filePath();
    static DatabaseSettings load();
    // Writes the [remote] group; the private server's [database] group stays as it is.
    void saveRemote() const;

    // "host", "host:port", "[v6]:port", separated by commas or blanks. Empty text when the
    // list is fine, else what is wrong, in the user's words.
    static QString parseHosts(const QString& text, QList<Host>* hosts);
    static QString hostsText(const QList<Host>& hosts);
    // A fingerprint as typed (with or without colons, any case): 64 upper-case hex digits,
    // or empty text when it is not a SHA-256 fingerprint.
    static QString normalizedFingerprint(const QString& typed);
};

// The driver name the connection texts use.
inline QString odbcDriverName() { return QStringLiteral("MySQL ODBC 3.51 Driver"); }
