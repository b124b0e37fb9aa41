#include "remote/ConnectionTest.h"

#include "db/Conn.h"
#include "remote/SharedLedger.h"
#include "remote/TlsProbe.h"

namespace remote {

namespace {

// The driver's refusal of a login, in the user's words.
QString loginFailure(const DbError& e, const QString& account)
{
    switch (e.code()) {
    case 1045:
        return QStringLiteral("服务器拒绝了账户“%1”：账户名或密码不对，或这个账户不能从这台计算机登录。").arg(account);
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
        DatabaseSettings one = settings;
        one.pinSha1 = seen.sha1;
        QString line = QStringLiteral("%1：已连接，服务器版本 %2").arg(where, seen.serverVersion);
        try {
            conn::Connection connection;
            connection.openWithText(conn::connectionTextFor(one, conn::ConnectionKind::Server, i, {account, password}, {}),
                                   conn::ConnectionKind::Server);
            const QString tls = tlsVersionOf(connection);
            if (tls.isEmpty())
                line += QStringLiteral("，未加密（通信内容在网络上可被看到）");
            else
                line += QStringLiteral("，加密 %1，证书 %2（签发者 %3）").arg(tls, seen.subject, seen.issuer);
            const LedgerAccess access = readLedgerAccess(connection, account);
            line += QStringLiteral("；账户“%1”%2账本“%3”。")
                        .arg(account, access.readOnly ? QStringLiteral("只能查看") : QStringLiteral("可以读写"), access.ledger);
            report.ok = true;
        } catch (const DbError& e) {
            line = QStringLiteral("%1：%2").arg(where, e.code() ? loginFailure(e, account) : e.message());
        }
        paragraphs.append(line);
    }
    report.text = paragraphs.join(QStringLiteral("\n\n"));
    if (settings.tls == DatabaseSettings::Tls::Pin && report.ok)
        report.pinSha1 = pinnedSha1;
    return report;
}

} // namespace remote
