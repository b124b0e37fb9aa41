#pragma once

class LoanListWindow;
class OverviewWindow;
class StatisticsWindow;

// The row actions of a failed platform. Each asks its date (and what else it needs), shows the
// figures of its preview in a question, and stores only after 是; the list is then read again.
// Refusals are said in the store's words, a failure as the other row actions say it.
//
// 核销 (hx) of the selected row's loan: the overview's XG1, loans by platform's XG3. A loan
// written off leaves both lists (nothing of it is due any more): its write-off is undone with
// its platform's, on 每站统计.
void wireOverviewFailureActions(OverviewWindow* view);
void wireLoanListFailureActions(LoanListWindow* view);
// 每站统计's XG2, for the selected row's platform: 核销 (hx) of every claim still open,
// 撤销核销 (cxhx) of every write-off not undone yet, and 回收 (hs).
void wireStatisticsFailureActions(StatisticsWindow* view);
