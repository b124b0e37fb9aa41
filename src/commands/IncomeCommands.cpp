/*
 * Handles the income record commands and the company details, following the rules of the matching
 * windows. Adding and changing income share one path: incomeFrom lays the given options over a
 * starting set of fields, which is the defaults for a new record and the stored row for a change,
 * and IncomeStore then writes the result. Company details are merged in the same manner, field by
 * field. A record that no longer exists is refused with one common message.
 */
#include "commands/CommandGroups.h"

#include "base/LoginState.h"
#include "base/NumberText.h"
#include "db/Conn.h"
#include "income/CompanyStore.h"
#include "income/IncomeStore.h"

using namespace CommandValues;

namespace {

struct IncomeFields {
    QString category;
    double amount = 0;
    QString note;
};

// The window's fields from the options, over fields (what is stored, or the window's defaults).
IncomeFields incomeFrom(const CommandInput& input, IncomeFields fields)
{
    if (input.has(u"category"_qs)) {
        fields.category = text(input, u"category"_qs);
        // Only a category given as an option is checked; one taken from the stored row passes
        // through as it is.
        if (fields.category != IncomeStore::salaryCategory() && fields.category != IncomeStore::otherCategory())
            throw CommandRefused(QStringLiteral("--category：须是“%1”或“%2”。")
                                     .arg(IncomeStore::salaryCategory(), IncomeStore::otherCategory()));
    }
    if (input.has(u"amount"_qs))
        fields.amount = decimalField(input, u"amount"_qs, DecimalField::IncomeAmount);
    // The check is outside the condition above on purpose of coverage: it also sees the default 0
    // of a new record without --amount, and the stored amount of a change that leaves it alone.
    if (const auto problem = IncomeStore::amountProblem(fields.amount))
        throw CommandRefused(*problem);
    if (input.has(u"note"_qs))
        fields.note = typedField(input, u"note"_qs, IncomeStore::NoteLength);
    return fields;
}

QString incomeLine(const QString& action, qint64 id, const IncomeFields& f)
{
    return QStringLiteral("%1：第 %2 条，%3 %4 元，备注 %5")
        .arg(action)
        .arg(id)
        .arg(f.category, NumberText::amount(f.amount), IncomeStore::storedNote(f.note));
}

CommandResult addIncome(const CommandInput& input)
{
    // The starting fields of a new record: salary, amount 0 and an empty note, each standing until
    // an option replaces it.
    const IncomeFields f = incomeFrom(input, {IncomeStore::salaryCategory(), 0, {}});
    const qint32 id = IncomeStore::AddIncome(f.category, f.amount, IncomeStore::storedNote(f.note));
    CommandResult result;
    result.line = incomeLine(QStringLiteral("新增收入"), id, f);
    return result;
}

// Gives nothing when no row has this dwid, which the caller turns into a refusal.
std::optional<IncomeFields> storedIncome(qint32 id)
{
    conn::ScopedConnection connection;
    const odbc::Result r =
        conn::SharedConnection().execute(QStringLiteral("select 类别, 金额, 备注 from srtj where dwid=?"), {id});
    if (r.rows.isEmpty())
        return std::nullopt;
    const auto& row = r.rows.first();
    // The columns are taken by position, so their order must match the select above. The amount is
    // read from its text form.
    return IncomeFields{row.value(0).toString(), NumberText::leadingNumber(row.value(1).toString()), row.value(2).toString()};
}

const QString GoneRecord = QStringLiteral("这条收入记录已不存在，未作任何更改。");

CommandResult changeIncome(const CommandInput& input)
{
    const int id = key(input, u"id"_qs);
    const std::optional<IncomeFields> stored = storedIncome(id);
    if (!stored)
        throw CommandRefused(GoneRecord);
    // All three fields are written back, so the stored ones are the base: with only --note given,
    // category and amount keep their stored values.
    const IncomeFields f = incomeFrom(input, *stored);
    // The row was there when it was read, but it may be gone by the time of the write; false from
    // the store covers that case.
    if (!IncomeStore::ChangeIncome(id, f.category, f.amount, f.note))
        throw CommandRefused(GoneRecord);
    CommandResult result;
    result.line = incomeLine(QStringLiteral("修改收入"), id, f);
    result.change(u"srtj"_qs, id);
    return result;
}

CommandResult deleteIncome(const CommandInput& input)
{
    const int id = key(input, u"id"_qs);
    if (!IncomeStore::DeleteIncome(id))
        throw CommandRefused(GoneRecord);
    CommandResult result;
    result.line = QStringLiteral("删除收入：第 %1 条").arg(id);
    result.remove(u"srtj"_qs, id);
    return result;
}

// The order matters: entry i names the option for field i of the company record and is paired with
// MaxLengths[i] in setCompany. A new field needs its option at the same position.
const QStringList CompanyOptions = {u"name"_qs, u"address"_qs, u"postcode"_qs,
                                    u"person"_qs, u"phone"_qs,  u"mobile"_qs};

CommandResult setCompany(const CommandInput& input)
{
    // With no company stored yet the list starts empty, and it is padded with empty texts so that
    // every index below FieldCount can be assigned.
    QStringList fields = CompanyStore::ReadCompany().value_or(QStringList());
    while (fields.size() < CompanyStore::FieldCount)
        fields << QString();
    for (int i = 0; i < CompanyStore::FieldCount; ++i) {
        if (input.has(CompanyOptions[i]))
            fields[i] = typedField(input, CompanyOptions[i], CompanyStore::MaxLengths[i]);
    }
    // A name of blanks alone would show as no company at all.
    if (fields.first().trimmed().isEmpty())
        throw CommandRefused(QStringLiteral("请填写公司名称！"));
    CompanyStore::SaveCompany(fields);
    // The login state keeps its own copy of the company name, which would go on showing the old
    // one without this line.
    loginState().CompanyName = fields.first();
    CommandResult result;
    result.line = QStringLiteral("公司信息已保存：%1").arg(fields.first());
    {
        conn::ScopedConnection connection;
        // Saving hands back no key here, so the lowest gsid is looked up to name the changed row
        // in the report.
        const odbc::Result r = conn::SharedConnection().execute(QStringLiteral("select min(gsid) from gsxx"));
        if (!r.rows.isEmpty())
            result.change(u"gsxx"_qs, r.rows.first().value(0).toLongLong());
    }
    return result;
}

} // namespace

QList<CommandSpec> incomeCommands()
{
    // Adding and changing accept the same options; the change differs by its required id.
    const QStringList fields = {u"category"_qs, u"amount"_qs, u"note"_qs};
    return {
        {u"income-add"_qs, {}, fields, {},
         u"--amount AMOUNT [--category 工资收入|其他收入] [--note TEXT]\n"
         "      收入记录 新增: a record dated today (工资收入 when no category is given)"_qs,
         addIncome},
        {u"income-change"_qs, {u"id"_qs}, fields, {},
         u"ID [--amount AMOUNT] [--category C] [--note TEXT]\n"
         "      收入记录 修改 of record ID (its dwid); like the window, it is dated today"_qs,
         changeIncome},
        {u"income-delete"_qs, {u"id"_qs}, {}, {}, u"ID\n      收入记录 删除"_qs, deleteIncome},
        {u"company-set"_qs, {}, CompanyOptions, {},
         u"[--name N] [--address A] [--postcode P] [--person P] [--phone T] [--mobile T]\n"
         "      公司信息 保存: the options given replace the stored fields"_qs,
         setCompany},
    };
}
