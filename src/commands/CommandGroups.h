#pragma once

#include "commands/CommandSpec.h"

// The commands of corvalt-ledger by the windows they stand in for; CommandCatalogue lists them.
QList<CommandSpec> platformCommands(); // 平台设置
QList<CommandSpec> loanCommands();     // 债权录入
QList<CommandSpec> rowCommands();      // the lists' row actions
QList<CommandSpec> earlyRepayCommands(); // 提前还款
QList<CommandSpec> failureCommands();  // platform status, 核销, 回收
QList<CommandSpec> importCommands();   // statement import
QList<CommandSpec> incomeCommands();   // 收入记录 and 公司信息
