/*
 * Tries a shared server's addresses one after another and reports in Chinese how far each got, and
 * decides whether settings may be saved. Both entry points start with probe(), which needs no
 * account and yields the certificate's SHA-1. testConnection then logs in through the driver with
 * that fingerprint, while prepareForSaving writes it into the settings. A failure at one address
 * becomes a paragraph of text and the next address is still tried.
 */
#include "remote/ConnectionTest.h"

#include "db/Conn.h"
#include "db/SharedLedger.h"
#include "remote/TlsProbe.h"

#include <QFileInfo>

namespace remote {

namespace {

// The driver's refusal of a login, in the user's words.
QString loginFailure(const DbError& e, const QString& account, bool encrypted)
{
    switch (e.code()) {
    case 1045:
        // A server answers 1045 both for a wrong password and for an account that requires
        // encryption but came over a plain line, so the second sentence is added when the line was
        // not encrypted.
        return QStringLiteral("服务器拒绝了账户“%1”：账户名或密码不对，或这个账户不能从这台计算机登录。").arg(account)
            + (encrypted ? QString() : QStringLiteral("corvalt-admin 建立的账户只接受加密连接。"));
    case 1044:
        return QStringLiteral("账户“%1”不能打开这个账本。").arg(account);
    case 1129:
    case 1130:
        return QStringLiteral("服务器不允许这台计算机连接：%1").arg(e.message());
    default:
        return QStringLiteral("登录失败：%1").arg(e.message());
    }
}

} // namespace

TestReport testConnection(const DatabaseSettings& settings, const QString& account, const QString& password)
{
    TestReport report;
    QStringList paragraphs;
    QString pinnedSha1;
    for (int i = 0; i < settings.hosts.size(); ++i) {
        const DatabaseSettings::Host& host = settings.hosts.at(i);
        const QString where = DatabaseSettings::hostsText({host});
        const ProbeResult seen = probe(host, settings);
        if (!seen.ok()) {
            paragraphs.append(QStringLiteral("%1：%2").arg(where, seen.detail));
            continue;
        }
        if (settings.tls == DatabaseSettings::Tls::Pin) {
            if (!pinnedSha1.isEmpty() && pinnedSha1 != seen.sha1) {
                paragraphs.append(QStringLiteral("%1：这个地址的证书与前面的地址不同，一个固定的指纹只能认一张证书。").arg(where));
                continue;
            }
            pinnedSha1 = seen.sha1;
        }
        // The login works on a copy carrying the fingerprint just seen, so the caller's settings
        // stay as they were even when no SHA-1 has been stored in them yet.
        DatabaseSettings one = settings;
        one.pinSha1 = seen.sha1;
        QString line = QStringLiteral("%1：已连接，服务器版本 %2").arg(where, seen.serverVersion);
        try {
            conn::Connection connection;
            connection.openWithText(conn::connectionTextFor(one, conn::ConnectionKind::Server, i, {account, password}, {}),
                                   conn::ConnectionKind::Server);
            const QString tls = SharedLedger::tlsVersionOf(connection);
            if (tls.isEmpty())
                line += QStringLiteral("，未加密（通信内容在网络上可被看到）");
            else
                line += QStringLiteral("，加密 %1，证书 %2（签发者 %3）").arg(tls, seen.subject, seen.issuer);
            const SharedLedger::LedgerAccess access = SharedLedger::readLedgerAccess(connection, account);
            line += QStringLiteral("；账户“%1”%2账本“%3”。")
                        .arg(account, access.readOnly ? QStringLiteral("只能查看") : QStringLiteral("可以读写"), access.ledger);
            // Set only after the access rights were read: an address that takes the login but
            // fails one of the queries above does not count.
            report.ok = true;
        } catch (const DbError& e) {
            // Replaces the line begun above, so a failed address never reads as connected. Code 0
            // means there is no server error number to translate, and the message is shown as it
            // is.
            line = QStringLiteral("%1：%2").arg(where, e.code() ? loginFailure(e, account, settings.tls != DatabaseSettings::Tls::Off) : e.message());
        }
        paragraphs.append(line);
    }
    report.text = paragraphs.join(QStringLiteral("\n\n"));
    if (settings.tls == DatabaseSettings::Tls::Pin && report.ok)
        report.pinSha1 = pinnedSha1;
    return report;
}

QString prepareForSaving(DatabaseSettings* settings)
{
    if (!settings->isRemote())
        return {};
    if (settings->hosts.isEmpty())
        return QStringLiteral("请填写服务器地址。");
    switch (settings->tls) {
    case DatabaseSettings::Tls::Verify:
        // An empty caFile passes: probe() then keeps the default authorities. A directory is
        // refused, since isFile() is false for it.
        if (!settings->caFile.isEmpty() && !QFileInfo(settings->caFile).isFile())
            return QStringLiteral("找不到证书颁发机构文件“%1”。").arg(settings->caFile);
        return {};
    case DatabaseSettings::Tls::Off:
        return {};
    case DatabaseSettings::Tls::Pin:
        break;
    }
    if (settings->pinSha256.isEmpty())
        return QStringLiteral("证书指纹应为 SHA-256 指纹：64 个十六进制数字，可用冒号分隔。");
    QStringList problems;
    // The first address that shows the pinned certificate is enough, and later ones are not asked.
    // When none does, pinSha1 keeps its old value.
    for (const DatabaseSettings::Host& host : settings->hosts) {
        const ProbeResult seen = probe(host, *settings);
        if (seen.ok()) {
            settings->pinSha1 = seen.sha1;
            return {};
        }
        problems.append(QStringLiteral("%1：%2").arg(DatabaseSettings::hostsText({host}), seen.detail));
    }
    return QStringLiteral("没有一个地址出示了这个指纹的证书，设置没有保存。\n\n") + problems.join(QStringLiteral("\n\n"));
}

} // namespace remote
