#pragma once

#include <QString>

// One of two copies of the program working on the same ledger (database) at once for seconds:
// random 确定回款 and 债权转让 on the loans both copies share, 修改余额, and saves and deletions
// of loans of its own, all on the same platforms. Prints one line per action on stdout:
//   done <steady clock ns> add|set <platform> <cents>   what it completed and how the balance moved
//   failed <message>                                    what the server refused (nothing stored)
int runCopyWorker(const QString& database, int seconds, quint32 seed);
