/*
 * Adds, changes, renames and deletes lending platforms by name. Each command on an existing
 * platform first resolves the name to the stored record and then works with its id. Adding and
 * changing merge the options over a starting set of fields in fieldsFrom, while renaming replaces
 * the name alone. PlatformStore does the writing, and refuseOutcome turns its failures into
 * CommandRefused. Rename and delete collect the keys of affected loans and instalments before they
 * write, since the queries depend on the old name and on rows that may be gone later.
 */
#include "commands/CommandGroups.h"

#include "base/Money.h"
#include "lending/PlatformStore.h"

using namespace CommandValues;
using PlatformStore::Outcome;
using PlatformStore::PlatformFields;

namespace {

const QString Name = QStringLiteral("name");

// The stored platform of that name, or a refusal in the window's words.
PlatformStore::Platform storedPlatform(const QString& name)
{
    // The lookup gives only an id, so the full record is found by scanning the list. An id that is
    // not in the list ends in the same refusal as an unknown name.
    const std::optional<int> id = PlatformStore::FindPlatform(name);
    if (id) {
        for (const PlatformStore::Platform& p : PlatformStore::ListPlatforms()) {
            if (p.id == *id)
                return p;
        }
    }
    throw CommandRefused(QStringLiteral("平台“%1”不存在。").arg(name));
}

// The keys of rows that carry a platform's name, read before the command changes them.
QList<qint64> keysNaming(const QString& table, const QString& key, const QString& name, const QString& condition = {})
{
    // Table, key and condition are spliced into the statement, so they must be fixed text from the
    // code; the name is bound as a parameter. For dsmx, gjid and the condition on 是否还款 this gives
    // "select gjid from dsmx where 平台名称=? and 是否还款='否' order by gjid".
    return storedKeys(QStringLiteral("select %1 from %2 where 平台名称=? %3 order by %1").arg(key, table, condition), {name});
}

// The window's fields from the options, over what is stored (a new platform: over the
// window's empty fields). The rate's text decides whether the rate was filled in.
PlatformFields fieldsFrom(const CommandInput& input, PlatformFields fields, QString rateText)
{
    if (input.has(Name))
        fields.name = textField(input, Name, PlatformStore::NameLength);
    if (input.has(u"address"_qs))
        fields.address = textField(input, u"address"_qs, PlatformStore::AddressLength);
    // Only the text is taken here, for the entry check; the number itself is read further down.
    if (input.has(u"rate"_qs))
        rateText = text(input, u"rate"_qs);
    // Checks the merged fields, not just the given ones, and does so before method, rate and fee
    // are converted. An entry problem is therefore reported ahead of a badly written number.
    if (const auto problem = PlatformStore::entryProblem(fields.name, rateText, fields.address))
        throw CommandRefused(problem->message);
    // Methods count from 0, so the highest accepted value is one below MethodCount.
    if (input.has(u"method"_qs))
        fields.method = wholeNumber(input, u"method"_qs, 0, PlatformStore::MethodCount - 1);
    if (input.has(u"rate"_qs))
        fields.rate = decimalField(input, u"rate"_qs, DecimalField::PlatformRate);
    if (input.has(u"fee"_qs))
        fields.fee = decimalField(input, u"fee"_qs, DecimalField::PlatformFee);
    return fields;
}

// Throws for the two failures it knows and otherwise returns, so a caller simply carries on after
// a successful write.
void refuseOutcome(Outcome outcome, const QString& name)
{
    if (outcome == Outcome::NameTaken)
        throw CommandRefused(PlatformStore::takenNameRefusal(name));
    if (outcome == Outcome::Missing)
        throw CommandRefused(PlatformStore::missingRefusal());
}

CommandResult addPlatform(const CommandInput& input)
{
    // A new platform starts with empty fields and an empty rate text, so a missing name or rate
    // reaches entryProblem as empty.
    const PlatformFields fields = fieldsFrom(input, {}, {});
    if (PlatformStore::FindPlatform(fields.name))
        throw CommandRefused(QStringLiteral("平台“%1”已存在，未作任何更改；修改它请用 platform-change。").arg(fields.name));
    // Loans may still carry the name of a deleted platform, and a new one of that name would take
    // them. With 3 such loans the command needs --take-over-loans; with 0 the flag makes no
    // difference.
    const qint64 orphans = PlatformStore::LoansOfDeletedPlatform(fields.name);
    // The question's line breaks are removed so that the refusal stays on one line with the hint
    // added to it.
    if (orphans > 0 && !input.isSet(u"take-over-loans"_qs))
        throw CommandRefused(PlatformStore::takeOverQuestion(fields.name, orphans).replace(u'\n', QString())
                             + QStringLiteral("要接管请加 --take-over-loans。"));
    refuseOutcome(PlatformStore::AddPlatform(fields), fields.name);
    CommandResult result;
    result.line = QStringLiteral("新增平台：%1").arg(fields.name);
    return result;
}

CommandResult changePlatform(const CommandInput& input)
{
    const PlatformStore::Platform stored = storedPlatform(text(input, u"platform"_qs));
    CommandInput kept = input;
    kept.values.remove(Name); // the name changes with platform-rename only
    // A stored platform already has a rate, so "0" stands for a filled-in rate text when --rate is
    // left out. It is only checked, never stored: fields.rate keeps the stored value.
    const PlatformFields fields = fieldsFrom(kept, stored.fields, QStringLiteral("0"));
    refuseOutcome(PlatformStore::ModifyPlatform(stored.id, fields), fields.name);
    CommandResult result;
    result.line = QStringLiteral("修改平台：%1").arg(fields.name);
    result.change(u"ptsz"_qs, stored.id);
    return result;
}

CommandResult renamePlatform(const CommandInput& input)
{
    const PlatformStore::Platform stored = storedPlatform(text(input, u"platform"_qs));
    PlatformFields fields = stored.fields;
    fields.name = textField(input, u"new-name"_qs, PlatformStore::NameLength);
    // The rate is not being changed, so a placeholder text satisfies that part of the check and
    // the new name is what gets judged.
    if (const auto problem = PlatformStore::entryProblem(fields.name, QStringLiteral("0"), fields.address))
        throw CommandRefused(problem->message);
    // Both lists look for the old name and must be read before ModifyPlatform, after which the
    // rows carry the new one.
    const QList<qint64> loans = keysNaming(u"jcxq"_qs, u"JLID"_qs, stored.fields.name);
    const QList<qint64> instalments = keysNaming(u"dsmx"_qs, u"gjid"_qs, stored.fields.name);
    refuseOutcome(PlatformStore::ModifyPlatform(stored.id, fields), fields.name);
    CommandResult result;
    result.line = QStringLiteral("平台改名：%1 → %2，%3 笔借款随之改名").arg(stored.fields.name, fields.name).arg(loans.size());
    result.change(u"ptsz"_qs, stored.id);
    result.changed[u"jcxq"_qs] = loans;
    result.changed[u"dsmx"_qs] = instalments;
    return result;
}

CommandResult deletePlatform(const CommandInput& input)
{
    const PlatformStore::Platform stored = storedPlatform(text(input, u"platform"_qs));
    // The summary, like the two key lists below, describes the state before deletion, so it has to
    // be taken before DeletePlatform.
    const std::optional<PlatformStore::DeletionSummary> summary = PlatformStore::DeletionSummaryOf(stored.id);
    const QList<qint64> open = keysNaming(u"dsmx"_qs, u"gjid"_qs, stored.fields.name, u"and 是否还款='否'"_qs);
    // Selects only loans that still have an open instalment. A loan with 12 instalments, all
    // repaid, is not listed; one with a single open instalment is.
    const QList<qint64> loans = keysNaming(u"jcxq"_qs, u"JLID"_qs, stored.fields.name,
                                           u"and JLID in (select jgid from dsmx where 是否还款='否')"_qs);
    // Without a summary the platform is already missing, and the short circuit keeps
    // DeletePlatform from being called.
    if (!summary || !PlatformStore::DeletePlatform(stored.id))
        throw CommandRefused(PlatformStore::missingRefusal());
    CommandResult result;
    result.line = QStringLiteral("删除平台：%1").arg(stored.fields.name);
    // The bad debt part is added only when open instalments existed; otherwise the line just names
    // the platform.
    if (summary->openInstalments > 0)
        result.line += QStringLiteral("，%1 笔借款的 %2 期回款不再待收，未收本金 %3 元计为坏账")
                           .arg(summary->loans)
                           .arg(summary->openInstalments)
                           .arg(Money::amount(summary->principalCents));
    result.remove(u"ptsz"_qs, stored.id);
    // The open instalments are reported as deleted and their loans as changed, because the loans
    // themselves remain.
    result.deleted[u"dsmx"_qs] = open;
    result.changed[u"jcxq"_qs] = loans;
    return result;
}

} // namespace

QList<CommandSpec> platformCommands()
{
    const QStringList fields = {u"method"_qs, u"rate"_qs, u"fee"_qs, u"address"_qs};
    return {
        {u"platform-add"_qs, {}, QStringList{Name} + fields, {u"take-over-loans"_qs},
         u"--name NAME --rate PERCENT --address URL [--method 0-2] [--fee PERCENT] [--take-over-loans]\n"
         "      平台设置 添加: a new platform with a 可用余额 of 0; --take-over-loans lets it take the loans\n"
         "      a deleted platform of that name left"_qs,
         addPlatform},
        {u"platform-change"_qs, {u"platform"_qs}, fields, {},
         u"PLATFORM [--method 0-2] [--rate PERCENT] [--fee PERCENT] [--address URL]\n"
         "      平台设置 修改: the options given replace the stored fields"_qs,
         changePlatform},
        {u"platform-rename"_qs, {u"platform"_qs, u"new-name"_qs}, {}, {},
         u"PLATFORM NEW-NAME\n      平台设置 修改 of the name: its loans and instalments take the new name"_qs, renamePlatform},
        {u"platform-delete"_qs, {u"platform"_qs}, {}, {},
         u"PLATFORM\n      平台设置 删除: its open instalments go, their principal becomes 坏账本金"_qs, deletePlatform},
    };
}
