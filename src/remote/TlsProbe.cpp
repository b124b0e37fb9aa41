/*
 * Speaks the opening of the MariaDB/MySQL protocol by hand to learn what a server offers before
 * anyone logs in. probe() connects, reads the greeting, asks for encryption, lets QSslSocket do
 * the TLS handshake and notes the certificate, then hangs up without sending an account or
 * password. Each step that fails sets an outcome and a Chinese explanation and returns at once,
 * keeping what was learnt so far. The helpers above it read packets, describe certificates and
 * turn Qt's list of TLS errors into one outcome.
 */
#include "remote/TlsProbe.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QSslCertificate>
#include <QSslCipher>
#include <QSslConfiguration>
#include <QSslSocket>

namespace remote {

namespace {

using Outcome = ProbeResult::Outcome;

// The capability flags of the protocol's handshake that the encryption request needs.
constexpr quint32 kClientLongPassword = 0x1;
constexpr quint32 kClientProtocol41 = 0x200;
// Used in both directions: in the greeting it is the server's offer of encryption, in the request
// it is the client's wish for it.
constexpr quint32 kClientSsl = 0x800;
constexpr quint32 kClientSecureConnection = 0x8000;

bool waitFor(QSslSocket& socket, qint64 bytes, int timeoutMs)
{
    // The timeout applies to each wait, not to the whole, so a server that sends byte by byte can
    // take longer. A connection closed early also ends in false.
    while (socket.bytesAvailable() < bytes) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
    }
    return true;
}

// One packet of the protocol: three bytes of length, a sequence number, the payload.
bool readPacket(QSslSocket& socket, QByteArray* payload, int timeoutMs)
{
    if (!waitFor(socket, 4, timeoutMs))
        return false;
    const QByteArray head = socket.read(4);
    // The length comes lowest byte first: 4A 00 00 is 74, and 00 01 00 is 256. The quint8 casts
    // keep bytes from 80 up from turning negative where char is signed. The fourth byte, the
    // sequence number, is read but not checked.
    const qint64 length = quint8(head[0]) | (quint8(head[1]) << 8) | (quint8(head[2]) << 16);
    if (!waitFor(socket, length, timeoutMs))
        return false;
    *payload = socket.read(length);
    return true;
}

QString hexOf(const QByteArray& bytes)
{
    // Upper case without colons. The pin is compared as plain text in probe(), so
    // settings.pinSha256 has to be in this same form.
    return QString::fromLatin1(bytes.toHex()).toUpper();
}

QString namesOf(const QSslCertificate& certificate, bool subject)
{
    QStringList parts;
    const struct {
        QSslCertificate::SubjectInfo info;
        const char* key;
    } fields[] = {{QSslCertificate::CommonName, "CN"},
                  {QSslCertificate::Organization, "O"},
                  {QSslCertificate::OrganizationalUnitName, "OU"}};
    // A field the certificate lacks is left out and one with several values is repeated, giving
    // for instance "CN=db, O=Office".
    for (const auto& f : fields) {
        const QStringList values = subject ? certificate.subjectInfo(f.info) : certificate.issuerInfo(f.info);
        for (const QString& v : values)
            parts.append(QLatin1String(f.key) + u'=' + v);
    }
    return parts.join(QStringLiteral(", "));
}

QString protocolText(QSsl::SslProtocol protocol)
{
    switch (protocol) {
    case QSsl::TlsV1_2:
        return QStringLiteral("TLSv1.2");
    case QSsl::TlsV1_3:
        return QStringLiteral("TLSv1.3");
    default:
        return QStringLiteral("TLS");
    }
}

void describeCertificate(const QSslCertificate& certificate, ProbeResult* result)
{
    // Without a certificate the four texts stay as they are, and classify() then names the issuer
    // as unknown.
    if (certificate.isNull())
        return;
    result->subject = namesOf(certificate, true);
    result->issuer = namesOf(certificate, false);
    result->sha256 = hexOf(certificate.digest(QCryptographicHash::Sha256));
    result->sha1 = hexOf(certificate.digest(QCryptographicHash::Sha1));
}

QString namesOnCertificate(const QSslCertificate& certificate)
{
    QStringList names = certificate.subjectInfo(QSslCertificate::CommonName);
    const auto alternatives = certificate.subjectAlternativeNames();
    for (auto it = alternatives.cbegin(); it != alternatives.cend(); ++it) {
        // The common name is often repeated among the alternative names; it is listed once.
        if (!names.contains(it.value()))
            names.append(it.value());
    }
    return names.join(QStringLiteral("、"));
}

// The handshake's complaints, the one the user must act on first.
void classify(const QList<QSslError>& errors, const QString& host, const QSslCertificate& certificate, ProbeResult* result)
{
    // One handshake can bring several errors, so they are all gathered before one is chosen: trust
    // first, then dates, then the name. A self-signed certificate that has also expired is thus
    // reported as untrusted.
    bool untrusted = false, expired = false, notYet = false, name = false;
    for (const QSslError& e : errors) {
        switch (e.error()) {
        case QSslError::CertificateExpired:
            expired = true;
            break;
        case QSslError::CertificateNotYetValid:
            notYet = true;
            break;
        case QSslError::HostNameMismatch:
            name = true;
            break;
        case QSslError::SelfSignedCertificate:
        case QSslError::SelfSignedCertificateInChain:
        case QSslError::UnableToGetLocalIssuerCertificate:
        case QSslError::UnableToVerifyFirstCertificate:
        case QSslError::UnableToGetIssuerCertificate:
        case QSslError::CertificateUntrusted:
        case QSslError::CertificateSignatureFailed:
        case QSslError::CertificateRejected:
        case QSslError::InvalidCaCertificate:
            untrusted = true;
            break;
        default:
            break;
        }
    }
    const QString dates = QStringLiteral("（有效期 %1 至 %2）")
                              .arg(certificate.effectiveDate().toUTC().toString(QStringLiteral("yyyy-MM-dd")),
                                   certificate.expiryDate().toUTC().toString(QStringLiteral("yyyy-MM-dd")));
    if (untrusted) {
        result->outcome = Outcome::Untrusted;
        result->detail = QStringLiteral("服务器证书不受信任：它不是由所选的证书颁发机构签发的（签发者：%1）。")
                             .arg(result->issuer.isEmpty() ? QStringLiteral("未知") : result->issuer);
    } else if (expired || notYet) {
        result->outcome = Outcome::Expired;
        result->detail = (expired ? QStringLiteral("服务器证书已过期") : QStringLiteral("服务器证书尚未生效")) + dates
            + QStringLiteral("。");
    } else if (name) {
        result->outcome = Outcome::NameMismatch;
        result->detail = QStringLiteral("服务器证书上的名称与地址“%1”不符（证书上的名称：%2）。")
                             .arg(host, namesOnCertificate(certificate));
    } else {
        // Reached when no error was of a known kind; Qt's own texts are then joined and shown.
        result->outcome = Outcome::TlsFailed;
        QStringList words;
        for (const QSslError& e : errors)
            words.append(e.errorString());
        result->detail = QStringLiteral("加密连接失败：%1").arg(words.join(QStringLiteral("; ")));
    }
}

} // namespace

QString fingerprintText(const QString& hex)
{
    QStringList pairs;
    // Takes two digits at a time: "A1B2C3" becomes "A1:B2:C3". A single digit left over at the end
    // is dropped.
    for (qsizetype i = 0; i + 1 < hex.size(); i += 2)
        pairs.append(hex.mid(i, 2));
    return pairs.join(u':');
}

ProbeResult probe(const DatabaseSettings::Host& host, const DatabaseSettings& settings, int timeoutMs)
{
    ProbeResult result;
    QSslSocket socket;
    socket.connectToHost(host.name, quint16(host.port));
    if (!socket.waitForConnected(timeoutMs)) {
        switch (socket.error()) {
        case QAbstractSocket::HostNotFoundError:
            result.outcome = Outcome::HostNotFound;
            result.detail = QStringLiteral("找不到名为“%1”的服务器：请检查地址是否写错，以及这台计算机的网络。").arg(host.name);
            break;
        case QAbstractSocket::ConnectionRefusedError:
            result.outcome = Outcome::Refused;
            result.detail = QStringLiteral("服务器 %1 拒绝了端口 %2 上的连接：数据库服务器可能没有运行，或端口不对，或被防火墙挡住。")
                                .arg(host.name)
                                .arg(host.port);
            break;
        case QAbstractSocket::SocketTimeoutError:
            result.outcome = Outcome::TimedOut;
            // Whole seconds only: 5500 ms is shown as 5.
            result.detail = QStringLiteral("服务器 %1 在 %2 秒内没有应答。").arg(host.name).arg(timeoutMs / 1000);
            break;
        default:
            result.outcome = Outcome::Refused;
            result.detail = QStringLiteral("无法连接服务器 %1：%2").arg(host.name, socket.errorString());
            break;
        }
        return result;
    }

    QByteArray greeting;
    // The server speaks first in this protocol, so nothing is sent before this. A program that
    // waits for its client, as a web server does, runs into the timeout here.
    if (!readPacket(socket, &greeting, timeoutMs) || greeting.isEmpty()) {
        result.outcome = Outcome::NotMariaDb;
        result.detail = QStringLiteral("%1 端口 %2 上的程序没有像数据库服务器那样应答。").arg(host.name).arg(host.port);
        return result;
    }
    if (quint8(greeting[0]) == 0xFF) {
        // An error instead of the greeting: this computer may not connect at all.
        result.outcome = Outcome::ServerSaidNo;
        // The text starts after the FF marker and a two-byte error number, hence mid(3).
        result.detail = QStringLiteral("数据库服务器拒绝了这台计算机：%1").arg(QString::fromUtf8(greeting.mid(3)));
        return result;
    }
    // Byte 0 is the protocol version, and the server's version follows as text up to a zero byte.
    const qsizetype end = greeting.indexOf('\0', 1);
    // After that zero come 4 bytes of connection number, 8 of login challenge, 1 filler and 2 of
    // flags. With the version "10.5.8", end is 7, the flags stand at 21 and 22, and at least 23
    // bytes are needed. The check must come before the flags are read, or a short packet would be
    // read past its end.
    if (greeting[0] != 10 || end < 0 || greeting.size() < end + 1 + 4 + 8 + 1 + 2) {
        result.outcome = Outcome::NotMariaDb;
        result.detail = QStringLiteral("%1 端口 %2 上的程序不是 MariaDB 或 MySQL 数据库服务器。").arg(host.name).arg(host.port);
        return result;
    }
    result.serverVersion = QString::fromLatin1(greeting.mid(1, end - 1));
    // MariaDB announces itself as "5.5.5-<version>" to clients of old MySQL.
    if (result.serverVersion.startsWith(QLatin1String("5.5.5-")))
        result.serverVersion.remove(0, 6);
    const qsizetype flagsAt = end + 1 + 4 + 8 + 1;
    // Only the lower 16 of the server's flags are read; the encryption flag, 0x800, is among them.
    const quint32 serverFlags = quint8(greeting[flagsAt]) | (quint8(greeting[flagsAt + 1]) << 8);

    // Without encryption the greeting is all there is to learn, so the certificate texts and
    // tlsVersion are not filled in.
    if (settings.tls == DatabaseSettings::Tls::Off)
        return result;
    if (!(serverFlags & kClientSsl)) {
        result.outcome = Outcome::NoTls;
        result.detail = QStringLiteral("服务器 %1 不支持加密连接（TLS）：请让服务器管理员为它配置证书。").arg(host.name);
        return result;
    }

    // The request to switch to encryption: capabilities, largest packet, character set, filler.
    QByteArray request(32, '\0');
    // The four flags add up to 0x8A01, which the loop writes lowest byte first as 01 8A 00 00.
    const quint32 flags = kClientLongPassword | kClientProtocol41 | kClientSsl | kClientSecureConnection;
    for (int i = 0; i < 4; ++i)
        request[i] = char((flags >> (8 * i)) & 0xFF);
    request[6] = 0; // 16 MB
    // Bytes 4 to 7 hold the largest packet, lowest byte first, so a 1 in the last of them means
    // 0x01000000, or 16,777,216.
    request[7] = 1;
    request[8] = 33; // utf8
    QByteArray packet;
    // The packet's header: length 32 in three bytes, then sequence number 1, since the server's
    // greeting was number 0.
    packet.append(char(request.size()));
    packet.append('\0');
    packet.append('\0');
    packet.append(char(1));
    packet.append(request);
    // Goes out unencrypted. The server expects the TLS handshake directly after it, so nothing
    // else may be written in between.
    socket.write(packet);

    QSslConfiguration configuration = socket.sslConfiguration();
    configuration.setProtocol(QSsl::TlsV1_2OrLater);
    if (settings.tls == DatabaseSettings::Tls::Verify) {
        // With no file given, the configuration keeps Qt's default authorities. A given file
        // replaces them, so a certificate signed by a public authority no longer passes unless
        // that authority is in the file.
        if (!settings.caFile.isEmpty()) {
            const QList<QSslCertificate> authorities = QSslCertificate::fromPath(settings.caFile, QSsl::Pem);
            if (authorities.isEmpty()) {
                result.outcome = Outcome::Untrusted;
                result.detail = QStringLiteral("证书颁发机构文件“%1”不存在，或其中没有证书。").arg(settings.caFile);
                return result;
            }
            configuration.setCaCertificates(authorities);
        }
        configuration.setPeerVerifyMode(QSslSocket::VerifyPeer);
    } else {
        // A pinned certificate is checked by its fingerprint below, whoever signed it.
        configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
    }
    // Must be set before startClientEncryption(), as the handshake uses the configuration it finds
    // then.
    socket.setSslConfiguration(configuration);
    socket.setPeerVerifyName(host.name);
    QList<QSslError> errors;
    // The handler only notes the errors and does not ignore them, so under VerifyPeer any of them
    // still ends the handshake.
    QObject::connect(&socket, &QSslSocket::sslErrors, &socket, [&errors](const QList<QSslError>& e) { errors = e; });
    socket.startClientEncryption();
    const bool encrypted = socket.waitForEncrypted(timeoutMs);
    QSslCertificate certificate = socket.peerCertificate();
    // After a failed handshake the socket may hold no certificate; the errors often carry the one
    // they complain of, which still lets the message name its issuer and dates.
    if (certificate.isNull()) {
        for (const QSslError& e : errors) {
            if (!e.certificate().isNull()) {
                certificate = e.certificate();
                break;
            }
        }
    }
    // Comes before the failure is handled, because classify() puts result.issuer into its text.
    describeCertificate(certificate, &result);
    if (!encrypted) {
        // Covers a handshake that failed without the signal having delivered its errors.
        if (errors.isEmpty())
            errors = socket.sslHandshakeErrors();
        if (!errors.isEmpty()) {
            classify(errors, host.name, certificate, &result);
        } else {
            // No complaint about the certificate at all, as when the time ran out or the server
            // hung up.
            result.outcome = Outcome::TlsFailed;
            result.detail = QStringLiteral("与服务器 %1 的加密连接没有建立：%2").arg(host.name, socket.errorString());
        }
        return result;
    }
    result.tlsVersion = protocolText(socket.sessionProtocol());
    // The handshake itself accepted any certificate in this mode, so this comparison is what
    // decides. The texts stay filled in on a mismatch, and the message shows the fingerprint found
    // so that it can be compared.
    if (settings.tls == DatabaseSettings::Tls::Pin && result.sha256 != settings.pinSha256) {
        result.outcome = Outcome::PinMismatch;
        result.detail = QStringLiteral("服务器证书的指纹与固定的指纹不符。服务器的指纹是\n%1").arg(fingerprintText(result.sha256));
    }
    // Drops the connection at once, without waiting for an orderly end; the login was never begun.
    socket.abort();
    return result;
}

} // namespace remote
