#pragma once

#include "import/StatementMapping.h"

#include <QString>
#include <QStringList>

#include <optional>

// Import profiles: how a platform's statements are read, kept per platform and header, so that
// the next statement with the same header is read the same way without asking. Throws DbError
// when the server refuses.
namespace statement {

void saveProfile(const QString& platform, const QStringList& header, const Mapping& mapping);

struct StoredProfile {
    QString platform;
    Mapping mapping;
};
// The profile saved for this header: platform's own when it has one, else (platform empty, or
// none of its own) the latest of any platform. Nothing when none fits the header.
std::optional<StoredProfile> findProfile(const QStringList& header, const QString& platform = {});

} // namespace statement
