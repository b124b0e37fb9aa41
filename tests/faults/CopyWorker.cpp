/*
 * Plays one user hammering a ledger at random until a deadline, logging what went through so that
 * a reader can work out the balances. Each round draws a platform and one of five actions, runs it
 * through the lending code and prints a line only when the action reports success. The current
 * user has to be set before the first action, since those calls are not given the database.
 */
#include "CopyWorker.h"

#include "support/LedgerKit.h"
#include "support/LedgerInvariants.h"

#include "base/LoginState.h"
#include "db/Conn.h"
#include "lending/LoanStore.h"
#include "lending/RowActions.h"
#include "accounts/SharedLogin.h"

#include <QRandomGenerator>

#include <chrono>
#include <cstdio>

namespace {

qint64 now() { return std::chrono::steady_clock::now().time_since_epoch().count(); }

// Flushed at once, because stdout to a pipe is buffered and a reader would otherwise get the lines
// late or lose them if the process died.
void done(const char* kind, const QString& platform, qint64 cents)
{
    std::printf("done %lld %s %s %lld\n", qlonglong(now()), kind, qPrintable(platform), qlonglong(cents));
    std::fflush(stdout);
}

// The reward of 3 is also a marker: the queries for shared loans ask for 奖励金额=0, so neither copy
// picks up a loan the other one made.
LoanTerms ownLoan(const QString& platform)
{
    LoanTerms t;
    t.platform = platform;
    t.amount = 1000;
    t.loanDate = QDate::currentDate();
    t.term = 6;
    t.unit = TermUnit::Months;
    t.method = RepayMethod::MonthlyInterestByMonth;
    t.rate = 10;
    t.fixedDay = 5;
    t.reward = 3;
    return t;
}

} // namespace

int runCopyWorker(const QString& database, int seconds, quint32 seed)
{
    loginState().CurrentUser = database;
    // On a shared server (the cluster test), the copy logs in as the ledger's owner would.
    const QString account = qEnvironmentVariable("CORVALT_SHARED_ACCOUNT");
    if (!account.isEmpty())
        SharedLogin::logIn(account, qEnvironmentVariable("CORVALT_SHARED_PASSWORD"));
    // The seed repeats the draws made here, but not the rows the server picks with order by
    // rand().
    QRandomGenerator random(seed);
    const QStringList platforms{QStringLiteral("甲"), QStringLiteral("乙")};
    const QString in = u'`' + database + u'`';
    QList<std::pair<int, QString>> ownLoans;
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    // The deadline is looked at only between actions, so the last one may run past it.
    while (std::chrono::steady_clock::now() < until) {
        const QString platform = platforms[random.bounded(platforms.size())];
        try {
            switch (random.bounded(5)) {
            case 0: { // 确定回款 of an open instalment of a shared loan
                const QStringList open = ledgerkit::query(
                    QStringLiteral("select gjid, 待收 from %1.dsmx d join %1.jcxq j on j.JLID=d.jgid where d.平台名称=? "
                                   "and d.是否还款='否' and d.期号<>'0/0' and j.奖励金额=0 order by rand() limit 1")
                        .arg(in),
                    {platform});
                if (open.isEmpty())
                    break;
                // The other copy may have confirmed the same instalment since the query, so only
                // Done is logged.
                if (RowActions::confirmReceipt(open[0].section(u'|', 0, 0).toInt(), QDate::currentDate())
                    == RowActions::Outcome::Done)
                    done("add", platform, centsOf(open[0].section(u'|', 1, 1)));
                break;
            }
            case 1: { // 债权转让 of a shared loan
                const QStringList loans = ledgerkit::query(
                    QStringLiteral("select JLID from %1.jcxq where 平台名称=? and 奖励金额=0 order by rand() limit 1").arg(in),
                    {platform});
                if (loans.isEmpty())
                    break;
                const qint64 price = 50000 + random.bounded(50000);
                if (RowActions::transferClaim(loans[0].toInt(), price, QDate::currentDate()) == RowActions::Outcome::Done)
                    done("add", platform, price);
                break;
            }
            case 2: { // 修改余额
                // Logged as set, not add: the balance becomes this figure in cents, from
                // 100,000,000.00 up, whatever it was before.
                const qint64 balance = 10000000000 + random.bounded(1000000);
                if (RowActions::setPlatformBalance(platform, balance))
                    done("set", platform, balance);
                break;
            }
            case 3: { // a loan of its own, which only this copy acts on
                const LoanTerms t = ownLoan(platform);
                const int id = LoanStore::SaveLoan(t, ComputeSchedule(t).rows, LoanStore::SaveMode::Add, 0).loanId;
                ownLoans << std::pair{id, platform};
                // 1000.00 goes out and the 3.00 reward comes in: -100000 + 300 = -99700 cents.
                // Deleting the loan later logs the exact opposite.
                done("add", platform, -100000 + 300);
                break;
            }
            default: // its deletion, giving the amount less the reward back
                if (ownLoans.isEmpty())
                    break;
                // The loan leaves the list before the deletion is tried, so one that fails is not
                // drawn again.
                const auto [id, loanPlatform] = ownLoans.takeAt(random.bounded(ownLoans.size()));
                if (LoanStore::DeleteLoan(id, true))
                    done("add", loanPlatform, 100000 - 300);
                break;
            }
        } catch (const DbError& e) {
            // The loop goes on after a failure, so the connection is dropped rather than carried
            // into the next action.
            conn::CloseConnection();
            // simplified() folds line breaks into spaces, keeping the one line per action that the
            // output promises.
            std::printf("failed %s\n", qPrintable(e.message().simplified()));
            std::fflush(stdout);
        } catch (const std::runtime_error& e) { // the worker's own look at the ledger failed
            conn::CloseConnection();
            std::printf("failed %s\n", e.what());
            std::fflush(stdout);
        }
    }
    return 0;
}
