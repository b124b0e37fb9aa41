#pragma once

#include "KillTally.h"

#include <QList>

class QRegularExpression;
class ThrowawayServer;

// corvalt-ledger, the built program, running a batch of mixed commands on a seeded ledger while
// the server is killed at a moment drawn from the k-th of runs slices of the batch's time, and
// started again once the program has ended. Line by line: every line that printed its answer is
// stored, the line in flight is stored whole or not at all and no later line is stored (the
// ledger equals a copy of the seed with those lines replayed on it); the rest of the batch then
// runs as it would have. With --atomic: the whole file or nothing, and when nothing, the file
// runs again. The ledger invariants hold throughout. One tally for each kind of batch whose name
// chosen matches.
QList<KillTally> batchKillTallies(ThrowawayServer& server, int runs, const QRegularExpression& chosen);
