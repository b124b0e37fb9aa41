/*
 * Sorts statement lines into states against a reading of the ledger and hands back the plan. The
 * platform of every line is settled first, then each known platform's rows are read once and
 * shared by all its lines. A first pass gives each line its state except repayments, which are set
 * aside by index and matched in one batch per platform in a second pass. A last pass lists the
 * open instalments and loans the user may pick by hand. The ActionGroup must stay open through all
 * of it, so that reads and trials agree with each other.
 */
#include "import/ImportPlanner.h"

#include "base/Money.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "import/LineFingerprint.h"
#include "import/RepaymentMatch.h"
#include "lending/EarlyRepaymentAction.h"

#include <QSet>

#include <algorithm>
#include <cstdlib>

using namespace conn;

namespace statement {

namespace {

// Takes a date column either as a date value or as text, so the callers need not care which of the
// two the driver delivers.
QDate dateOf(const QVariant& value)
{
    return value.typeId() == QMetaType::QDate ? value.toDate() : NumberText::parseDate(value.toString());
}

qint64 centsOf(const QVariant& value) { return Money::cents(value.toString()); }

// A loan with at least one instalment not yet repaid. Amounts are in cents; outstanding is the sum
// lent less the principal received and the principal written off.
struct OpenLoan {
    int id = 0;
    QDate lentOn;
    qint64 lent = 0;
    qint64 outstanding = 0;
};

// What the ledger holds of one platform, as the matching needs it.
struct PlatformRows {
    QList<OpenInstalment> open;
    QHash<int, QString> periods; // gjid → 期号
    QList<ReceivedInstalment> received;
    QList<OpenLoan> loans;
    QSet<QString> imported; // fingerprints of lines applied before
};

// The from and to dates limit the received instalments alone. Open instalments are read whatever
// their due date, because the user may pick one that lies far from the line's date.
PlatformRows readPlatform(const QString& platform, const QDate& from, const QDate& to)
{
    PlatformRows rows;
    const odbc::Result open = SharedConnection().execute(
        QStringLiteral("select gjid, jgid, 到期时间, 本金, 利息, 期号 from dsmx where 平台名称=? and 是否还款='否' "
                       "order by 到期时间, gjid"),
        {platform});
    for (const auto& r : open.rows) {
        rows.open.append({r.value(0).toInt(), r.value(1).toInt(), dateOf(r.value(2)), centsOf(r.value(3)),
                          centsOf(r.value(4))});
        rows.periods.insert(r.value(0).toInt(), r.value(5).toString());
    }
    // Receipts already confirmed are read so that a line for one of them can be recognised as a
    // duplicate instead of being matched to another instalment.
    const odbc::Result received = SharedConnection().execute(
        QStringLiteral("select gjid, jgid, 到期时间, 本金, 利息 from dsmx where 平台名称=? and 是否还款='是' "
                       "and 到期时间 between ? and ?"),
        {platform, from, to});
    for (const auto& r : received.rows)
        rows.received.append(
            {r.value(0).toInt(), r.value(1).toInt(), dateOf(r.value(2)), centsOf(r.value(3)), centsOf(r.value(4))});
    const odbc::Result loans = SharedConnection().execute(
        QStringLiteral("select JLID, 借出日期, 借出金额, 借出金额-已收本金-坏账本金 from jcxq j where 平台名称=? and exists "
                       "(select 1 from dsmx d where d.jgid=j.JLID and d.是否还款='否') order by JLID"),
        {platform});
    for (const auto& r : loans.rows)
        rows.loans.append({r.value(0).toInt(), dateOf(r.value(1)), centsOf(r.value(2)), centsOf(r.value(3))});
    // Lines stored but not applied are left out, so they can be planned again by a later import.
    const odbc::Result imported = SharedConnection().execute(
        QStringLiteral("select 指纹 from drmx where 平台名称=? and 已应用=1"), {platform});
    for (const auto& r : imported.rows)
        rows.imported.insert(r.value(0).toString());
    return rows;
}

Target instalmentTarget(const OpenInstalment& row, const QString& period, const QDate& lineDate)
{
    // The texts go into one arg call, which replaces all places in one pass: a percent sign inside
    // the period text is not taken for a placeholder. An invalid line date gives daysOff 0, as for
    // the rows offered for picking by hand.
    return {row.id, row.loanId,
            QStringLiteral("借款#%1 第%2期 %3到期 本金%4 利息%5")
                .arg(QString::number(row.loanId), period, NumberText::dateText(row.due), Money::amount(row.principal),
                     Money::amount(row.interest)),
            lineDate.isValid() ? int(std::abs(row.due.daysTo(lineDate))) : 0, false, row.principal, row.interest};
}

Target loanTarget(const OpenLoan& loan)
{
    return {0, loan.id,
            QStringLiteral("借款#%1 %2借出 %3 待收本金%4")
                .arg(QString::number(loan.id), NumberText::dateText(loan.lentOn), Money::amount(loan.lent),
                     Money::amount(loan.outstanding)),
            0, false};
}

// Gives 0 for "no loan named". The whole trimmed text must be a number: " 12 " gives 12, while
// "#12" gives 0 and the line is then treated as having no reference.
int referencedLoan(const Line& line)
{
    bool ok = false;
    const int id = line.loanRef.trimmed().toInt(&ok);
    return ok ? id : 0;
}

// The number of targets decides the state. One target is chosen and ticked at once; with none or
// several, chosen stays -1 and the line unticked until the user picks. The note is replaced even
// when the new one is empty.
void setMatched(PlannedLine& p, QList<Target> targets, const QString& note = {})
{
    p.targets = std::move(targets);
    if (p.targets.size() == 1) {
        p.state = LineState::Matched;
        p.chosen = 0;
        p.ticked = true;
    } else {
        p.state = p.targets.isEmpty() ? LineState::Unmatched : LineState::Uncertain;
    }
    p.note = note;
}

// 提前还款: the loans whose principal still out, with at most the interest accrued to the
// line's date, make up the line's amount (or whose principal is the statement's).
void planEarly(PlannedLine& p, const PlatformRows& rows, const QDate& today)
{
    const qint64 amount = std::llabs(p.line.amountCents);
    const int named = referencedLoan(p.line);
    QList<Target> found;
    for (const OpenLoan& loan : rows.loans) {
        // A reference to a loan that is not among the platform's open ones leaves nothing found,
        // so the line ends as Unmatched.
        if (named && loan.id != named)
            continue;
        // A whole repayment brings at least the principal still out: no trial needed to know.
        if (!named && !p.line.principalCents && amount < loan.outstanding)
            continue;
        EarlyRepayment::Request request;
        request.date = p.line.date;
        // With 5000.00 still out, a statement principal of 2000.00 is a partial repayment and
        // needs a named loan, 5000.00 is a whole one, and 6000.00 cannot belong to this loan.
        if (p.line.principalCents && *p.line.principalCents < loan.outstanding) {
            if (!named) // part of which loan: only a reference can tell
                continue;
            request.partial = *p.line.principalCents;
        } else if (p.line.principalCents && *p.line.principalCents != loan.outstanding) {
            continue;
        }
        // The trial supplies the principal and the accrued interest at the line's date. A loan for
        // which it does not end in Done is no candidate.
        const EarlyRepaymentAction::Result preview = EarlyRepaymentAction::preview(loan.id, request, today);
        if (preview.outcome != EarlyRepaymentAction::Outcome::Done)
            continue;
        const qint64 principal = preview.plan.principal;
        // Without an interest column the interest is what the amount holds beyond the principal.
        // An amount of 10150.00 on a principal of 10000.00 leaves 150.00: it fits when 200.00 has
        // accrued, but not when 120.00 has.
        const qint64 interest = p.line.interestCents ? *p.line.interestCents : amount - principal;
        // Without a reference, the amount must hold the principal and no more interest than accrued.
        if (!named && !p.line.principalCents && (interest < 0 || interest > preview.plan.proposed))
            continue;
        // Still needed for a named loan or a stated principal, which skip the test above: an
        // amount of 900.00 cannot cover a principal of 1000.00.
        if (interest < 0)
            continue;
        request.interest = interest;
        // Each loan found overwrites the request of the one before. This does no harm when several
        // fit: a partial sum needs a named loan, so their requests differ in the interest alone,
        // which is cleared below.
        p.early = request;
        found << loanTarget(loan);
    }
    setMatched(p, found);
    if (p.state == LineState::Uncertain)
        p.early.interest.reset(); // the interest is worked out again for the loan the user picks
}

// The amount plays no part here. A named loan is the one candidate, and without a name each open
// loan of the platform is offered.
void planTransfer(PlannedLine& p, const PlatformRows& rows)
{
    const int named = referencedLoan(p.line);
    QList<Target> found;
    for (const OpenLoan& loan : rows.loans) {
        if (!named || loan.id == named)
            found << loanTarget(loan);
    }
    setMatched(p, found);
}

} // namespace

Plan prepare(const QList<Line>& lines, const PlanSettings& settings)
{
    Plan plan;
    QStringList platformOfLine;
    for (const Line& line : lines) {
        const QString own = line.platform.trimmed();
        platformOfLine << (own.isEmpty() ? settings.platform.trimmed() : own);
    }
    // Taken over the whole list, before any line is sorted out, because a fingerprint counts the
    // identical lines before it. Leaving some out would change the prints of those that follow.
    const QStringList prints = fingerprints(lines, platformOfLine);

    // One transaction, never committed: every read (and each early repayment's trial) sees the
    // ledger as it was at one moment.
    ActionGroup snapshot; // never committed
    QSet<QString> known;
    for (const auto& r : SharedConnection().execute(QStringLiteral("select 平台名称 from ptsz")).rows)
        known.insert(r.value(0).toString());
    QDate first, last;
    for (const Line& line : lines) {
        if (!line.date.isValid())
            continue;
        first = first.isValid() ? std::min(first, line.date) : line.date;
        last = last.isValid() ? std::max(last, line.date) : line.date;
    }
    // With no readable date at all, today stands in, so that the queries still get a valid range.
    if (!first.isValid())
        first = last = settings.today;
    QHash<QString, PlatformRows> rowsOf;
    for (const QString& name : platformOfLine) {
        if (!name.isEmpty() && known.contains(name) && !rowsOf.contains(name)) {
            // The range is widened at both ends because due dates are compared, not payment dates.
            // Lines from 5 to 20 March with a window of 3 days need the instalments due from 2 to
            // 23 March.
            rowsOf.insert(name, readPlatform(name, first.addDays(-settings.windowDays), last.addDays(settings.windowDays)));
            plan.platforms << name;
        }
    }

    // Repayment lines are matched together per platform, so that alike lines share nothing.
    QHash<QString, QList<int>> repayments;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        PlannedLine p;
        p.line = lines[i];
        p.platform = platformOfLine[i];
        p.fingerprint = prints[i];
        // The order of these tests matters: the date is compared once the line is known to be
        // readable, and rowsOf is looked up once the platform is known to exist.
        if (!p.line.problem.isEmpty()) {
            p.state = LineState::Invalid;
            p.note = p.line.problem;
        } else if (p.platform.isEmpty()) {
            p.state = LineState::Invalid;
            p.note = QStringLiteral("没有平台：请选定文件所属的平台");
        } else if (!known.contains(p.platform)) {
            p.state = LineState::Invalid;
            p.note = QStringLiteral("平台“%1”不存在").arg(p.platform);
        } else if (p.line.date > settings.today) {
            p.state = LineState::Invalid;
            p.note = QStringLiteral("日期晚于今天");
        } else if (rowsOf[p.platform].imported.contains(p.fingerprint)) {
            p.state = LineState::Duplicate;
            p.note = QStringLiteral("已导入过");
        } else {
            switch (p.line.kind) {
            case Kind::Repayment:
                // The line is appended below in its default state; its index lets the second pass
                // find it again and set the state.
                repayments[p.platform] << int(i);
                break;
            case Kind::EarlyRepayment:
                planEarly(p, rowsOf[p.platform], settings.today);
                break;
            case Kind::Transfer:
                planTransfer(p, rowsOf[p.platform]);
                break;
            case Kind::Deposit:
            case Kind::Withdrawal:
            case Kind::Reward:
                if (p.line.amountCents == 0) {
                    p.state = LineState::Ignored;
                    p.note = QStringLiteral("金额为 0");
                } else {
                    // These change the balance and need no instalment or loan, so the line is
                    // Matched with no target and chosen stays -1.
                    p.state = LineState::Matched;
                    p.ticked = true;
                }
                break;
            case Kind::Investment:
                p.state = LineState::Ignored;
                p.note = QStringLiteral("投资：借出请用“新增借款”录入");
                break;
            case Kind::Ignore:
                p.state = LineState::Ignored;
                p.note = QStringLiteral("不是回款或余额变动");
                break;
            }
        }
        // Every line is appended, whatever its state, so plan.lines[i] always belongs to lines[i].
        // The indexes kept in repayments depend on it.
        plan.lines << p;
    }

    for (auto it = repayments.cbegin(); it != repayments.cend(); ++it) {
        const PlatformRows& rows = rowsOf[it.key()];
        QList<Line> batch;
        for (int i : it.value())
            batch << lines[i];
        const QList<RepaymentMatch> matches = matchRepayments(batch, rows.open, rows.received, settings.windowDays);
        QHash<int, OpenInstalment> byId;
        for (const OpenInstalment& row : rows.open)
            byId.insert(row.id, row);
        for (qsizetype k = 0; k < matches.size(); ++k) {
            // Match k answers line k of the batch, and it.value()[k] leads back to its place in
            // the plan. The reference stays good because nothing is appended to plan.lines any
            // more.
            PlannedLine& p = plan.lines[it.value()[k]];
            const RepaymentMatch& m = matches[k];
            if (m.state == MatchState::Received) {
                p.state = LineState::Duplicate;
                p.note = QStringLiteral("该期已确认回款");
                continue;
            }
            QList<Target> targets;
            for (const Candidate& c : m.candidates) {
                Target t = instalmentTarget(byId.value(c.instalmentId), rows.periods.value(c.instalmentId), p.line.date);
                t.interestDiffers = c.interestDiffers;
                targets << t;
            }
            setMatched(p, targets, targets.size() == 1 && targets.first().interestDiffers
                                       ? QStringLiteral("利息与计划不同，将改为对账单的利息")
                                       : QString());
            // Set after setMatched, which would have cleared it.
            if (p.state == LineState::Unmatched)
                p.note = QStringLiteral("没有金额相同、到期日相近（±%1天）的待收").arg(settings.windowDays);
        }
    }

    // Instalments and loans already matched to a line are listed too, so the user can move a line
    // to another target.
    for (const QString& name : plan.platforms) {
        const PlatformRows& rows = rowsOf[name];
        QList<Target>& instalments = plan.openInstalments[name];
        for (const OpenInstalment& row : rows.open)
            instalments << instalmentTarget(row, rows.periods.value(row.id), {});
        QList<Target>& loans = plan.openLoans[name];
        for (const OpenLoan& loan : rows.loans)
            loans << loanTarget(loan);
    }
    return plan;
}

} // namespace statement
