#pragma once

#include "db/DatabaseSettings.h"

#include <QString>

// A look at a shared server before the driver logs in: it connects, reads the server's
// greeting, asks for encryption the way the driver does and checks the certificate itself.
// The driver would only say that something failed; the probe says what (the name, the
// authority, the dates, the fingerprint), and what a good connection reached.
namespace remote {

struct ProbeResult {
    enum class Outcome {
        Reached,          // the server answered, encryption (when asked for) is sound
        HostNotFound,
        Refused,          // nothing listens on the port, or a firewall said no
        TimedOut,
        NotMariaDb,       // something answered that is no database server
        ServerSaidNo,     // the server's own error before any login (host not allowed, too many)
        NoTls,            // the server offers no encryption
        Untrusted,        // the certificate does not chain to the chosen authority
        NameMismatch,
        Expired,          // or not valid yet
        PinMismatch,
        TlsFailed,        // the handshake failed otherwise
    };
    Outcome outcome = Outcome::Reached;
    QString serverVersion;
    QString tlsVersion;     // "TLSv1.3"
    QString subject;        // the certificate's subject, "CN=..., O=..."
    QString issuer;
    QString sha256;         // the certificate's fingerprints, upper-case hex
    QString sha1;
    QString detail;         // the words behind the outcome, in Chinese, for the user
    bool ok() const { return outcome == Outcome::Reached; }
};

// Looks at host as settings ask for it (its authority, or its pinned fingerprint, or no
// encryption at all). timeoutMs bounds each step.
ProbeResult probe(const DatabaseSettings::Host& host, const DatabaseSettings& settings, int timeoutMs = 5000);

// A fingerprint in pairs, "AB:CD:...", as the user reads and compares it.
QString fingerprintText(const QString& hex);

} // namespace remote
