/*
 * Builds the list of ledger operations that can be interrupted, each as a set of closures around
 * one KillTarget. For each operation, one closure prepares data and records ids and balances, the
 * next performs it, and another asks the ledger whether it was stored. That answer then selects
 * the balances to expect, and feeds a further check where balances alone say too little. The last
 * closure gives a lead time, zero except for registration. The operations find their ledger
 * through the current user, so createFaultLedger or an equivalent login has to come first.
 */
#include "KillActions.h"

#include "support/LedgerKit.h"

#include "accounts/PasswordHash.h"
#include "accounts/Registration.h"
#include "base/LoginState.h"
#include "db/DbError.h"
#include "db/Schema.h"
#include "failure/Recovery.h"
#include "failure/WriteOff.h"
#include "import/ImportApply.h"
#include "lending/EarlyRepaymentAction.h"
#include "lending/LoanStore.h"
#include "lending/PlatformStore.h"
#include "lending/RowActions.h"
#include "views/ViewSources.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

namespace {

const QString kPlatform = QStringLiteral("甲");
// A loan takes 10,000.00 less its reward from the main platform, so this covers about 100,000 of
// them before the balance is set again.
const qint64 kAmpleBalance = 100000000000; // 1,000,000,000.00

// Gives `db`.dsmx for db and dsmx. Only the database name is quoted, so the table has to be a
// plain identifier.
QString in(const QString& database, const QString& table) { return u'`' + database + QStringLiteral("`.") + table; }

// The amount is in whole currency units while balances are in cents, so 10000 here shows up as
// 1000000 in the expected moves below.
LoanTerms loanTerms(const QString& platform, int term, TermUnit unit, double reward = 0)
{
    LoanTerms t;
    t.platform = platform;
    t.amount = 10000;
    t.loanDate = QDate::currentDate().addMonths(-1);
    t.term = term;
    t.unit = unit;
    t.method = RepayMethod::MonthlyInterestByDay;
    t.rate = 12;
    t.fixedDay = 10;
    t.reward = reward;
    return t;
}

// Drops the outcome and keeps only the id, which suits preparation. The change action calls
// LoanStore itself because it has to see the outcome.
int saveLoan(const LoanTerms& t, LoanStore::SaveMode mode = LoanStore::SaveMode::Add, int id = 0)
{
    return LoanStore::SaveLoan(t, ComputeSchedule(t).rows, mode, id).loanId;
}

// Takes the lowest gjid still unpaid, leaving out the 0/0 row, which is not an instalment. With no
// open instalment the result is 0, as toInt gives for text that is no number.
int firstOpenInstalment(const QString& db, int loanId)
{
    return ledgerkit::query(QStringLiteral("select min(gjid) from %1 where jgid=? and 是否还款='否' and 期号<>'0/0'")
                                .arg(in(db, QStringLiteral("dsmx"))),
                            {loanId})
        .value(0)
        .toInt();
}

// From 0 to 999999, to tell a run's platforms and users from those that earlier runs left in the
// same ledger.
QString uniqueTag() { return QString::number(QRandomGenerator::global()->bounded(1000000)); }

// A loan of 12 months on the main platform, with the balances read after it was saved.
KillTarget withLoan(const QString& db, double reward = 0)
{
    KillTarget t;
    t.loanId = saveLoan(loanTerms(kPlatform, 12, TermUnit::Months, reward));
    t.instalmentId = firstOpenInstalment(db, t.loanId);
    return t;
}

// Has to be the last step of a preparation: balances read before its loans and receipts were saved
// would make those look like moves of the action under test.
KillTarget snapshot(const QString& db, KillTarget t)
{
    t.balancesBefore = platformBalances(db);
    return t;
}

// Expects the recorded balances with one platform moved by so many cents; 0 means nothing moved.
// Other platforms stay in the expectation, so a change to a bystander shows too.
LedgerInvariantOptions balancesMoved(const KillTarget& t, const QString& platform, qint64 by)
{
    LedgerInvariantOptions o;
    o.expectedBalances = t.balancesBefore;
    o.expectedBalances[platform] += by;
    return o;
}

// The SQL brings its own backticks around %1, so this takes the bare database name and not the
// result of in().
qint64 cents(const QString& db, const QString& sql, const QVariantList& params)
{
    return centsOf(ledgerkit::query(sql.arg(db), params).value(0));
}

} // namespace

void createFaultLedger(const QString& database)
{
    ledgerkit::query(QStringLiteral("create database if not exists `%1`").arg(database));
    // "like" copies columns and indexes but no rows, so the ledger starts empty with the structure
    // of asjk. With "if not exists", a second call keeps what is there.
    for (const QString& table : Schema::userTables())
        ledgerkit::query(QStringLiteral("create table if not exists %1 like asjk.%2").arg(in(database, table), table));
    // The store calls below take no database name, so the current user has to be this ledger
    // before they run.
    loginState().CurrentUser = database;
    if (!PlatformStore::FindPlatform(kPlatform))
        PlatformStore::AddPlatform({kPlatform, 1, 12, 0, {}});
    // Set on each call, even when the platform already existed, so that loans left by earlier runs
    // do not wear the balance down.
    RowActions::setPlatformBalance(kPlatform, kAmpleBalance);
}

// The closures outlive this call, so they copy the names and helpers they use instead of referring
// to them. A new entry has to keep the order: name, prepare, act, applied, expected, further
// breaks, lead.
std::vector<KillAction> killActions(const QString& db)
{
    const auto none = [](const KillTarget&, bool) { return QStringList(); };
    const auto noLead = [] { return qint64(0); };
    // For actions that move no money: the same balances are expected whether the action was stored
    // or not.
    const auto unchanged = [](const KillTarget& t, bool) { return LedgerInvariantOptions{t.balancesBefore, {}}; };
    const QString jcxq = in(db, QStringLiteral("jcxq"));
    const QString dsmx = in(db, QStringLiteral("dsmx"));
    const QString ptsz = in(db, QStringLiteral("ptsz"));
    // Reads the first column of the first row, so it fits queries that return a single number.
    const auto count = [](const QString& sql, const QVariantList& params) {
        return ledgerkit::query(sql, params).value(0).toInt();
    };
    std::vector<KillAction> actions;

    // If stored, the main platform pays out 10,000.00 and gets the 25.00 reward: -1000000 + 2500 =
    // -997500 cents. If not, it stays as it was.
    actions.push_back({
        QStringLiteral("save 1825-day loan"),
        [=] {
            KillTarget t;
            // A killed save never reports its id, so the highest id beforehand is kept and any
            // higher one counts as the new loan. coalesce makes that 0 in an empty table. Nothing
            // else may add loans in the meantime.
            t.loanId = ledgerkit::query(QStringLiteral("select coalesce(max(JLID),0) from ") + jcxq).value(0).toInt();
            return snapshot(db, t);
        },
        [](const KillTarget&) { saveLoan(loanTerms(kPlatform, 1825, TermUnit::Days, 25)); },
        [=](const KillTarget& t) { return count(QStringLiteral("select count(*) from %1 where JLID>?").arg(jcxq), {t.loanId}) > 0; },
        [](const KillTarget& t, bool applied) { return balancesMoved(t, kPlatform, applied ? -1000000 + 2500 : 0); },
        none, noLead});

    // Turns a 12-month loan with a reward of 30 into one of 1825 days without a reward. The
    // platform's balance is expected to stay the same all the same.
    actions.push_back({
        QStringLiteral("change loan"),
        [=] { return snapshot(db, withLoan(db, 30)); },
        [](const KillTarget& t) {
            // An outcome other than Saved is raised as an error, so that an action that did
            // nothing is not taken for one that finished.
            if (LoanStore::SaveLoan(loanTerms(kPlatform, 1825, TermUnit::Days),
                                    ComputeSchedule(loanTerms(kPlatform, 1825, TermUnit::Days)).rows,
                                    LoanStore::SaveMode::Modify, t.loanId)
                    .outcome != LoanStore::SaveOutcome::Saved)
                throw DbError(QStringLiteral("loan missing"));
        },
        [=](const KillTarget& t) {
            // The loan exists before and after, so its presence proves nothing; the new term does,
            // as the prepared loan runs for months.
            return count(QStringLiteral("select count(*) from %1 where JLID=? and 借出期限='1825天'").arg(jcxq), {t.loanId}) > 0;
        },
        unchanged, none, noLead});

    // The balances are recorded after the loan was paid out, so a stored deletion brings back
    // 1000000 - 5000 = 995000 cents, the amount less the reward of 50.
    actions.push_back({
        QStringLiteral("delete loan"),
        [=] { return snapshot(db, withLoan(db, 50)); },
        [](const KillTarget& t) {
            if (!LoanStore::DeleteLoan(t.loanId, true))
                throw DbError(QStringLiteral("loan missing"));
        },
        [=](const KillTarget& t) { return count(QStringLiteral("select count(*) from %1 where JLID=?").arg(jcxq), {t.loanId}) == 0; },
        [](const KillTarget& t, bool applied) { return balancesMoved(t, kPlatform, applied ? 1000000 - 5000 : 0); },
        none, noLead});

    // The platform name is also stored with the loans, so three of them are saved to give the
    // rename more to update than the platform's own row.
    actions.push_back({
        QStringLiteral("rename platform"),
        [=] {
            KillTarget t;
            const QString tag = uniqueTag();
            t.name = QStringLiteral("改") + tag;
            t.newName = QStringLiteral("名") + tag;
            PlatformStore::AddPlatform({t.name, 1, 12, 0, {}});
            RowActions::setPlatformBalance(t.name, 500000);
            // Dereferenced without a test, which relies on the platform having just been added
            // under this name.
            t.platformId = *PlatformStore::FindPlatform(t.name);
            for (int i = 0; i < 3; ++i)
                saveLoan(loanTerms(t.name, 24, TermUnit::Months, 10));
            return snapshot(db, t);
        },
        [](const KillTarget& t) {
            // Only the name differs from what was prepared; the other settings are passed again
            // unchanged.
            if (PlatformStore::ModifyPlatform(t.platformId, {t.newName, 1, 12, 0, {}}) != PlatformStore::Outcome::Done)
                throw DbError(QStringLiteral("platform missing"));
        },
        [=](const KillTarget& t) { return count(QStringLiteral("select count(*) from %1 where 平台名称=?").arg(ptsz), {t.newName}) > 0; },
        [](const KillTarget& t, bool applied) {
            // Just one of the two names may exist: the old one has to be gone after a stored
            // rename, the new one has to be missing otherwise.
            LedgerInvariantOptions o{t.balancesBefore, {applied ? t.name : t.newName}};
            // The balance goes over to the new name untouched, so the total stays the same.
            if (applied)
                o.expectedBalances.insert(t.newName, o.expectedBalances.take(t.name));
            return o;
        },
        none, noLead});

    // The platform gets its own three loans, so the deletion has dependent rows to clear and the
    // main platform is left out of it.
    actions.push_back({
        QStringLiteral("delete platform"),
        [=] {
            KillTarget t;
            t.name = QStringLiteral("删") + uniqueTag();
            PlatformStore::AddPlatform({t.name, 1, 12, 0, {}});
            RowActions::setPlatformBalance(t.name, 800000);
            t.platformId = *PlatformStore::FindPlatform(t.name);
            for (int i = 0; i < 3; ++i) {
                const int loan = saveLoan(loanTerms(t.name, 24, TermUnit::Months, 10));
                // One instalment of each loan is received first, so the deletion meets paid rows
                // as well as open ones.
                RowActions::confirmReceipt(firstOpenInstalment(db, loan), QDate::currentDate());
            }
            return snapshot(db, t);
        },
        [](const KillTarget& t) {
            if (!PlatformStore::DeletePlatform(t.platformId))
                throw DbError(QStringLiteral("platform missing"));
        },
        [=](const KillTarget& t) { return count(QStringLiteral("select count(*) from %1 where ryid=?").arg(ptsz), {t.platformId}) == 0; },
        [](const KillTarget& t, bool applied) {
            LedgerInvariantOptions o{t.balancesBefore, {}};
            // Once deleted, the platform has no balance to compare and its name has to be absent.
            // If the deletion was not stored, the recorded balances still include it, so it has to
            // be there in full.
            if (applied) {
                o.expectedBalances.remove(t.name);
                o.absentPlatforms << t.name;
            }
            return o;
        },
        none, noLead});

    // Preparation only picks a name, since the action itself creates the user. The ledger's
    // balances have to stay as they were in both cases.
    actions.push_back({
        QStringLiteral("registration"),
        [=] {
            KillTarget t;
            t.name = QStringLiteral("reg_") + uniqueTag();
            return snapshot(db, t);
        },
        [=](const KillTarget& t) {
            // Registration makes the new user the current one: the ledger stays the harness's.
            struct Restore {
                // Done in a destructor so that the current user is put back even when registerUser
                // throws, as it may when the server goes away.
                QString user;
                ~Restore() { loginState().CurrentUser = user; }
            } restore{db};
            Registration::registerUser(t.name, QStringLiteral("secret"));
        },
        [=](const KillTarget& t) { return count(QStringLiteral("select count(*) from asjk.xtyh where czy=?"), {t.name}) > 0; },
        unchanged,
        [=](const KillTarget& t, bool applied) {
            // The row in asjk.xtyh is what makes a user registered, and with it the full set of
            // tables has to exist. Tables without that row are not reported here.
            QStringList breaks;
            const int tables = count(QStringLiteral("select count(*) from information_schema.tables where table_schema=?"),
                                     {t.name});
            if (applied && tables != int(Schema::userTables().size()))
                breaks << QStringLiteral("user %1 registered with %2 tables").arg(t.name).arg(tables);
            return breaks;
        },
        [] {
            // Times one hash of the same password on the machine in use, as its cost varies
            // between machines. The result is in microseconds: a hash of 250 ms gives 250000.
            QElapsedTimer clock;
            clock.start();
            PasswordHash::hash(QStringLiteral("secret"));
            return clock.nsecsElapsed() / 1000;
        }});

    // Works on the first open instalment of a fresh loan, so no earlier run can have confirmed it
    // already.
    actions.push_back({
        QStringLiteral("确定回款"),
        [=] { return snapshot(db, withLoan(db)); },
        [](const KillTarget& t) {
            if (RowActions::confirmReceipt(t.instalmentId, QDate::currentDate()) != RowActions::Outcome::Done)
                throw DbError(QStringLiteral("not done"));
        },
        [=](const KillTarget& t) {
            return count(QStringLiteral("select count(*) from %1 where gjid=? and 是否还款='是'").arg(dsmx), {t.instalmentId}) > 0;
        },
        [=](const KillTarget& t, bool applied) {
            // The amount comes from the instalment's own row, because it includes interest from
            // the computed schedule that is not known here.
            const qint64 amount = cents(db, QStringLiteral("select 待收 from `%1`.dsmx where gjid=?"), {t.instalmentId});
            return balancesMoved(t, kPlatform, applied ? amount : 0);
        },
        none, noLead});

    // 7777 is in cents and the query looks for 77.77, so the two have to be changed together. No
    // balance moves, as the instalment stays unpaid.
    actions.push_back({
        QStringLiteral("修改利息"),
        [=] { return snapshot(db, withLoan(db)); },
        [](const KillTarget& t) {
            if (RowActions::changeInterest(t.instalmentId, 7777).outcome != RowActions::Outcome::Done)
                throw DbError(QStringLiteral("not done"));
        },
        [=](const KillTarget& t) {
            return count(QStringLiteral("select count(*) from %1 where gjid=? and 利息=77.77").arg(dsmx), {t.instalmentId}) > 0;
        },
        unchanged, none, noLead});

    // The price of 9,876.54 is a little under the 10,000.00 lent, and a stored transfer adds
    // exactly that price to the balance.
    actions.push_back({
        QStringLiteral("债权转让"),
        [=] { return snapshot(db, withLoan(db, 20)); },
        [](const KillTarget& t) {
            if (RowActions::transferClaim(t.loanId, 987654, QDate::currentDate()) != RowActions::Outcome::Done)
                throw DbError(QStringLiteral("not done"));
        },
        [=](const KillTarget& t) {
            // A transfer shows as the loan's 0/0 row being marked 是, the row that the searches for
            // open instalments leave out.
            return count(QStringLiteral("select count(*) from %1 where jgid=? and 期号='0/0' and 是否还款='是'").arg(dsmx),
                         {t.loanId}) > 0;
        },
        [](const KillTarget& t, bool applied) { return balancesMoved(t, kPlatform, applied ? 987654 : 0); },
        none, noLead});

    actions.push_back({
        QStringLiteral("kyye creation"),
        [=] {
            // The row is created only where it is missing, so the table is emptied first;
            // otherwise there would be nothing to interrupt.
            ledgerkit::query(QStringLiteral("delete from ") + in(db, QStringLiteral("kyye")));
            return snapshot(db, KillTarget{});
        },
        [](const KillTarget&) { views::readMonthly(QDate::currentDate().year(), 0, views::MissingYearRow::Create); },
        [=](const KillTarget&) { return count(QStringLiteral("select count(*) from ") + in(db, QStringLiteral("kyye")), {}) > 0; },
        unchanged,
        [=](const KillTarget&, bool) {
            // Checked whether or not the row was stored: there may be no row or one, and that one
            // has to be complete, with the current year followed by thirteen amounts of 0.00.
            QStringList breaks;
            const QStringList rows = ledgerkit::query(QStringLiteral("select * from ") + in(db, QStringLiteral("kyye")));
            if (rows.size() > 1)
                breaks << QStringLiteral("%1 kyye rows").arg(rows.size());
            for (const QString& row : rows)
                if (row != QString::number(QDate::currentDate().year()) + QStringLiteral("|0.00").repeated(13))
                    breaks << QStringLiteral("kyye row %1").arg(row);
            return breaks;
        },
        noLead});
    // 提前还款, whole and in part: the closed rows, the received row, the loan and the balance.
    for (const bool partial : {false, true}) {
        // Both forms start from a fresh 12-month loan and are recognised by the row with 期号 提前还款
        // that the repayment adds.
        actions.push_back({
            partial ? QStringLiteral("部分提前还款") : QStringLiteral("提前还款"),
            [=] { return snapshot(db, withLoan(db)); },
            [partial](const KillTarget& t) {
                EarlyRepayment::Request r;
                r.date = QDate::currentDate();
                // 4,000.00 of the 10,000.00 lent. For the whole loan the field is left as the
                // request sets it up.
                if (partial)
                    r.partial = 400000;
                if (EarlyRepaymentAction::repay(t.loanId, r, QDate::currentDate()).outcome != EarlyRepaymentAction::Outcome::Done)
                    throw DbError(QStringLiteral("not done"));
            },
            [=](const KillTarget& t) {
                return count(QStringLiteral("select count(*) from %1 where jgid=? and 期号='提前还款'").arg(dsmx), {t.loanId}) > 0;
            },
            [=](const KillTarget& t, bool applied) {
                // The row exists only once the repayment is stored, so it is read only then;
                // otherwise the expected move is 0.
                const qint64 amount =
                    applied ? cents(db, QStringLiteral("select 待收 from `%1`.dsmx where jgid=? and 期号='提前还款'"), {t.loanId}) : 0;
                return balancesMoved(t, kPlatform, amount);
            },
            none, noLead});
    }

    // 核销 of every open claim of a platform, then 回收 on it.
    const auto failingPlatform = [=](bool writtenOff) {
        // Each run gets a platform of its own, because a write-off covers all open claims of a
        // platform and would spoil the main one for the other actions.
        KillTarget t;
        t.name = QStringLiteral("核") + uniqueTag();
        PlatformStore::AddPlatform({t.name, 1, 12, 0, {}});
        RowActions::setPlatformBalance(t.name, 900000);
        for (int i = 0; i < 4; ++i)
            saveLoan(loanTerms(t.name, 12, TermUnit::Months, 0));
        // Comes before the snapshot, so for 回收 the write-off belongs to the starting state and not
        // to what is being tested.
        if (writtenOff)
            WriteOff::writeOffPlatform(t.name, QDate::currentDate(), QDate::currentDate());
        return snapshot(db, t);
    };
    // Writing off marks claims as lost without moving money, so the balances stay. One row marked
    // 核 is enough to count as applied.
    actions.push_back({
        QStringLiteral("核销平台"),
        [=] { return failingPlatform(false); },
        [](const KillTarget& t) {
            if (WriteOff::writeOffPlatform(t.name, QDate::currentDate(), QDate::currentDate()).outcome != WriteOff::Outcome::Done)
                throw DbError(QStringLiteral("not done"));
        },
        [=](const KillTarget& t) {
            return count(QStringLiteral("select count(*) from %1 where 平台名称=? and 是否还款='核'").arg(dsmx), {t.name}) > 0;
        },
        unchanged, none, noLead});
    actions.push_back({
        QStringLiteral("回收"),
        [=] { return failingPlatform(true); },
        [](const KillTarget& t) {
            // The 12,345.67 recovered is more than the principal of one loan but well below the
            // 40,000.00 of all four. If stored, the whole sum is added to the platform's balance.
            if (Recovery::recover(t.name, QDate::currentDate(), 1234567, {}, false, QDate::currentDate()).outcome
                != Recovery::Outcome::Done)
                throw DbError(QStringLiteral("not done"));
        },
        [=](const KillTarget& t) {
            // 已回收 starts at nothing on these new loans, so any amount above 0 comes from this
            // recovery.
            return count(QStringLiteral("select count(*) from %1 where 平台名称=? and 已回收>0").arg(jcxq), {t.name}) > 0;
        },
        [](const KillTarget& t, bool applied) { return balancesMoved(t, t.name, applied ? 1234567 : 0); },
        none, noLead});

    // 应用 of an imported statement: four receipts and a deposit on a platform of their own.
    constexpr qint64 deposit = 300000;
    actions.push_back({
        QStringLiteral("导入对账单"),
        [=] {
            KillTarget t;
            t.name = QStringLiteral("导") + uniqueTag();
            PlatformStore::AddPlatform({t.name, 1, 12, 0, {}});
            RowActions::setPlatformBalance(t.name, 900000);
            for (int i = 0; i < 4; ++i) {
                LoanTerms terms = loanTerms(t.name, 12, TermUnit::Months);
                // Lends 10,000, 10,100, 10,200 and 10,300, so that the four receipts differ in
                // amount and a mix-up between loans would change the figures.
                terms.amount += 100 * i;
                saveLoan(terms);
            }
            return snapshot(db, t);
        },
        [=](const KillTarget& t) {
            using namespace statement;
            // The plan is put together by hand, as if a statement had been read and matched, so
            // only applying it is tested. Its reads belong to the action, so a kill may also land
            // before anything is written.
            Plan plan;
            plan.platforms << t.name;
            // One row per loan with its first open instalment, which gives four lines for the four
            // loans.
            const QStringList rows = ledgerkit::query(
                QStringLiteral("select min(gjid), jgid from %1 where 平台名称=? and 是否还款='否' and 期号<>'0/0' group by jgid").arg(dsmx),
                {t.name});
            for (const QString& text : rows) {
                const QStringList row = text.split(u'|');
                PlannedLine p;
                p.line.kind = Kind::Repayment;
                p.line.date = QDate::currentDate();
                p.line.amountCents = centsOf(ledgerkit::query(QStringLiteral("select 待收 from %1 where gjid=?").arg(dsmx), {row[0].toInt()}).value(0));
                p.platform = t.name;
                // The platform name with the instalment id makes each line's fingerprint
                // different, both within the plan and from earlier runs.
                p.fingerprint = t.name + QString::number(row[0].toInt());
                p.state = LineState::Matched;
                Target target;
                target.instalmentId = row[0].toInt();
                target.loanId = row[1].toInt();
                p.targets << target;
                // Index into targets: the only one added above.
                p.chosen = 0;
                p.ticked = true;
                plan.lines << p;
            }
            // A deposit belongs to no instalment, so it has no targets and only adds to the
            // platform's balance.
            PlannedLine d;
            d.line.kind = Kind::Deposit;
            d.line.date = QDate::currentDate();
            d.line.amountCents = deposit;
            d.platform = t.name;
            d.fingerprint = t.name + QStringLiteral("充值");
            d.state = LineState::Matched;
            d.ticked = true;
            plan.lines << d;
            const ApplyResult result = apply(plan, {QStringLiteral("kill.csv"), QStringLiteral("0")}, QDate::currentDate());
            // A refusal comes back as a result and not as an exception, so it is raised here as in
            // the other actions.
            if (!result.done)
                throw DbError(result.refusal);
        },
        [=](const KillTarget& t) {
            return count(QStringLiteral("select count(*) from `%1`.drmx where 平台名称=?").arg(db), {t.name}) > 0;
        },
        [=](const KillTarget& t, bool applied) {
            // The platform is new, so its received rows can only be the four from this import.
            // Their sum plus the 3,000.00 deposit is the expected move.
            const qint64 received = applied ? cents(db, QStringLiteral("select sum(待收) from `%1`.dsmx where 平台名称=? and 是否还款='是'"), {t.name}) : 0;
            return balancesMoved(t, t.name, applied ? received + deposit : 0);
        },
        [=](const KillTarget& t, bool applied) {
            QStringList breaks;
            // All or nothing: five recorded lines with four receipts, as the deposit confirms no
            // instalment, or none of either. Three lines with three receipts would be reported in
            // both cases.
            const int lines = count(QStringLiteral("select count(*) from `%1`.drmx where 平台名称=? and 已应用=1").arg(db), {t.name});
            const int received = count(QStringLiteral("select count(*) from %1 where 平台名称=? and 是否还款='是'").arg(dsmx), {t.name});
            if (lines != (applied ? 5 : 0) || received != (applied ? 4 : 0))
                breaks << QStringLiteral("import on %1: %2 lines recorded, %3 receipts stored").arg(t.name).arg(lines).arg(received);
            return breaks;
        },
        noLead});
    return actions;
}
