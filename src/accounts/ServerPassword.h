#pragma once

#include <QString>

namespace conn {
class Connection;
}

// A password for an account of the database server itself (a shared server's accounts): the
// server makes its hash from the bound value, so the password never stands in a statement's
// text, and the hash, checked for its form, is what the account statements take.
namespace ServerPassword {

// Throws DbError for an empty password, or when the server gives no hash of the usual form.
QString hashOf(conn::Connection& server, const QString& password);

} // namespace ServerPassword
