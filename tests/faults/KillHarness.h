#pragma once

#include <QString>

// Runs every kill action, and the corvalt-ledger batches, runs times against a throw-away server
// kept in home, prints the table and writes the JSON to jsonFile (when given). only (a regular
// expression, empty for all) chooses actions by their names. Returns the number of breaks.
int runKillHarness(const QString& home, int runs, const QString& jsonFile, const QString& only = {});
