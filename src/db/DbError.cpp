/*
 * Builds the unreachable-server error: advice first, driver's text last, with the kind that
 * prefixed() leaves unchanged.
 */
#include "db/DbError.h"

#include "db/PrivateServer.h"

DbError DbError::unreachable(const QString& driverText)
{
    return DbError(QStringLiteral("无法连接数据库服务器，它可能没有启动。\n") + PrivateServer::unreachableAdvice()
                       + QStringLiteral("\n\n详细信息：") + driverText,
                   Kind::ServerUnreachable);
}
