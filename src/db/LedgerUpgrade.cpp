#include "db/LedgerUpgrade.h"

#include "db/Conn.h"
#include "db/Schema.h"

namespace LedgerUpgrade {

void addMissingTables()
{
    // The names are this program's own fixed table names, not input.
    for (const QString& table : Schema::tablesAddedLater())
        conn::RunStatement(QStringLiteral("create table if not exists %1 like asjk.%1").arg(table));
}

} // namespace LedgerUpgrade
