#pragma once

#include "db/DatabaseSettings.h"

#include <QString>

// 测试连接: each address of a shared server's list, looked at by the probe and then logged in
// through the driver as the program will, with what was reached or exactly what failed.
namespace remote {

struct TestReport {
    bool ok = false;     // at least one address took the account
    QString text;        // one paragraph per address, in Chinese
    // For pinned settings: the SHA-1 fingerprint of the certificate whose SHA-256 matched the pin
    // (all addresses of a cluster must show the same certificate), for DatabaseSettings::pinSha1.
    QString pinSha1;
};

TestReport testConnection(const DatabaseSettings& settings, const QString& account, const QString& password);

// What must hold before settings are saved: a host list, an authority file that exists, a
// fingerprint of the right form. A pinned fingerprint is looked up on the hosts, since the
// connections need the SHA-1 of that certificate (see DatabaseSettings::pinSha1). Empty text
// when settings can be saved, else why not.
QString prepareForSaving(DatabaseSettings* settings);

} // namespace remote
