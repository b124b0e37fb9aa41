#pragma once

// Brings a user database made by an earlier version up to the current tables.
namespace LedgerUpgrade {

// On the open user connection: creates every table of Schema::tablesAddedLater() that the
// database lacks, empty, from its model in asjk. Nothing else is touched; safe to run again.
// Throws DbError when the server refuses.
void addMissingTables();

} // namespace LedgerUpgrade
