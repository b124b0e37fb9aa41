#pragma once

#include "db/DatabaseSettings.h"

#include <QString>
#include <QStringList>

// corvalt-admin: a shared server's administrator makes and removes the accounts that people
// keep their ledgers with.
namespace remote::admincli {

enum class Command { CreateOwner, CreateReader, DropAccount, List };

struct Request {
    Command command = Command::List;
    QString name;    // the account (create-*, drop-account)
    QString ledger;  // create-reader
    QString fromHost = QStringLiteral("%");
    bool requireTls = true;
    QString hosts;   // --host: else the settings file's
    QString socket;  // --socket: the server's own socket, on its computer
    QString admin = QStringLiteral("root");
    QString tls;     // --tls verify|pin|off
    QString caFile;
    QString pin;
    bool passwordStdin = false;
    bool help = false;
};

struct Parsed {
    Request request;
    QString error; // bad options: exit 2
};
Parsed parse(const QStringList& arguments);
QString usage();

// The server the command speaks to: the settings file's, with the options' changes. Empty
// error text when the options make sense.
QString serverSettings(const Request& request, DatabaseSettings* settings);

} // namespace remote::admincli
