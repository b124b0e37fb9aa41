#pragma once

#include <QString>

#include <exception>

class QObject;

// The text of a failed action for the user: a DbError's own message, or the text of any other
// exception (the program writes its own in Chinese, as UTF-8).
QString errorText(const std::exception& error);

// Shows errorText(error) as an error notice ("错误提示", stop icon) through prompts().
void showErrorMessage(QObject* parent, const std::exception& error);
