/*
 * Turns a caught exception into text for the user and shows it; an exception that brings no text
 * gets a general sentence instead.
 */
#include "windowkit/ErrorMessage.h"

#include "base/Prompts.h"
#include "db/DbError.h"

QString errorText(const std::exception& error)
{
    if (const auto* db = dynamic_cast<const DbError*>(&error))
        return db->message();
    const QString text = QString::fromUtf8(error.what());
    return text.isEmpty() ? QStringLiteral("操作失败，原因未知。") : text;
}

void showErrorMessage(QObject* parent, const std::exception& error)
{
    prompts().message(parent, errorText(error), QStringLiteral("错误提示"), Prompts::Icon::Stop);
}
