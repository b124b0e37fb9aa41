#pragma once

#include <QString>

// Runs every kill action runs times against a throw-away server kept in home, prints the table
// and writes the JSON to jsonFile (when given). Returns the number of breaks.
int runKillHarness(const QString& home, int runs, const QString& jsonFile);
