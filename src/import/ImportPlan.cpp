/*
 * Holds the rules for a planned line between matching and storing: whether it can be applied, what
 * interest it implies, and how it is described and counted. choose settles a line on one target
 * and makes it Matched and ticked, which is what ready() asks for; the import then stores just the
 * ready lines.
 */
#include "import/ImportPlan.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "import/RepaymentMatch.h"

#include <cstdlib>

namespace statement {

QString lineStateText(LineState state)
{
    switch (state) {
    case LineState::Matched:
        return QStringLiteral("已匹配");
    case LineState::Uncertain:
        return QStringLiteral("不确定");
    case LineState::Unmatched:
        return QStringLiteral("未匹配");
    case LineState::Duplicate:
        return QStringLiteral("重复");
    case LineState::Ignored:
        return QStringLiteral("忽略");
    case LineState::Invalid:
        return QStringLiteral("有误");
    }
    return {};
}

namespace {

// Investment and Ignore are in neither this list nor the next, so such a line is not ready even
// when ticked.
bool needsTarget(Kind kind)
{
    return kind == Kind::Repayment || kind == Kind::EarlyRepayment || kind == Kind::Transfer;
}

bool movesBalanceOnly(Kind kind)
{
    return kind == Kind::Deposit || kind == Kind::Withdrawal || kind == Kind::Reward;
}

} // namespace

// An interest stated on the line wins over the difference. The result can be negative when the
// repayment is below the principal; the caller has to check for that.
qint64 receiptInterest(const Line& line, const Target& target)
{
    return line.interestCents ? *line.interestCents : repaymentAmount(line) - target.principal;
}

bool PlannedLine::ready() const
{
    if (!ticked || state != LineState::Matched)
        return false;
    return needsTarget(line.kind) ? target() != nullptr : movesBalanceOnly(line.kind);
}

QList<StateTotal> totals(const Plan& plan)
{
    QList<StateTotal> out;
    // The order must follow the numeric values of LineState, because the loop below uses
    // int(p.state) as the index. States without lines stay in with zeros.
    for (LineState s : {LineState::Matched, LineState::Uncertain, LineState::Unmatched, LineState::Duplicate,
                        LineState::Ignored, LineState::Invalid})
        out << StateTotal{s, 0, 0};
    for (const PlannedLine& p : plan.lines) {
        StateTotal& t = out[int(p.state)];
        ++t.lines;
        // Sizes are added, not signed amounts: +100.00 and −30.00 make 130.00.
        t.amount += std::llabs(p.line.amountCents);
    }
    return out;
}

// Empty when a kind that needs a target has none, and for kinds that change nothing.
QString changeText(const PlannedLine& p)
{
    const QString amount = Money::amount(std::llabs(p.line.amountCents));
    const QString day = NumberText::dateText(p.line.date);
    switch (p.line.kind) {
    case Kind::Repayment:
        if (const Target* t = p.target()) {
            QString text = QStringLiteral("确定回款 %1，收款日 %2").arg(t->text, day);
            if (t->interestDiffers)
                text += QStringLiteral("；利息改为 %1").arg(Money::amount(receiptInterest(p.line, *t)));
            return text;
        }
        break;
    case Kind::EarlyRepayment:
        if (const Target* t = p.target())
            return QStringLiteral("提前还款 %1，%2 收到 %3").arg(t->text, day, amount);
        break;
    case Kind::Transfer:
        if (const Target* t = p.target())
            return QStringLiteral("债权转让 %1，售价 %2").arg(t->text, amount);
        break;
    case Kind::Deposit:
    case Kind::Reward:
        return QStringLiteral("可用余额 +%1（%2）").arg(amount, kindText(p.line.kind));
    case Kind::Withdrawal:
        return QStringLiteral("可用余额 −%1（提现）").arg(amount);
    case Kind::Investment:
    case Kind::Ignore:
        break;
    }
    return {};
}

// Uses the candidate already in the list when both ids agree, otherwise appends the new one.
// Whatever the line's state was, it ends up Matched.
void choose(PlannedLine& line, const Target& target)
{
    qsizetype index = -1;
    for (qsizetype i = 0; i < line.targets.size(); ++i) {
        if (line.targets[i].instalmentId == target.instalmentId && line.targets[i].loanId == target.loanId)
            index = i;
    }
    if (index < 0) {
        line.targets << target;
        index = line.targets.size() - 1;
    }
    // Taken only after the append, which may move the list's elements.
    Target& chosen = line.targets[index];
    // Compares with the whole instalment: 105000 repaid against 100000 plus 4500 differs, and
    // changeText then announces the new interest.
    if (chosen.instalmentId && line.line.kind == Kind::Repayment)
        chosen.interestDiffers = repaymentAmount(line.line) != chosen.principal + chosen.interest;
    line.chosen = int(index);
    line.state = LineState::Matched;
    line.ticked = true;
}

} // namespace statement
