#pragma once

class ListViewWindow;

// 提前还款 of the loan loanId, a row action of the overview and of loans by platform: the form
// through prompts() with a preview of what would be stored, then the store in one transaction;
// the list is read again after it. A list that no longer matches the ledger (the loan gone,
// settled, sold or lost with its platform) is refused and read again; a date out of range or an
// amount that is not a plain amount is refused and nothing is stored.
void repayEarly(ListViewWindow* view, int loanId);
