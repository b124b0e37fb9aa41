/*
 * Links a statement's columns and type texts to fields and kinds, and saves that link as a JSON
 * profile. guessMapping proposes columns from the header names, classify sorts a line by the
 * mapping's rules and then by built-in words, and toJson and fromJson store and restore a mapping.
 * In memory a column is an index, but in a profile it is a name plus its occurrence, so the
 * profile still fits when columns move. The word tables are built once on first use and never
 * change.
 */
#include "import/StatementMapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>

namespace statement {

namespace {

struct FieldName {
    Field field;
    const char16_t* key; // in the profile file
};
// Both toJson and fromJson walk this table, so a field missing here would be dropped on saving
// without any message. Changing a key makes fromJson pass over that column in profiles already
// saved.
constexpr std::array<FieldName, 9> FieldNames {{{Field::Date, u"date"},
                                                {Field::Amount, u"amount"},
                                                {Field::Credit, u"credit"},
                                                {Field::Debit, u"debit"},
                                                {Field::Principal, u"principal"},
                                                {Field::Interest, u"interest"},
                                                {Field::Type, u"type"},
                                                {Field::LoanRef, u"loanRef"},
                                                {Field::Platform, u"platform"}}};

// The kinds kindFromText can recognise. One left out could be written into a rule by toJson but
// would make fromJson refuse the whole profile.
constexpr std::array<Kind, 8> Kinds {Kind::Repayment, Kind::Reward,     Kind::EarlyRepayment, Kind::Transfer,
                                     Kind::Deposit,   Kind::Withdrawal, Kind::Investment,     Kind::Ignore};

// The header words of a field, in tiers: a column named by an earlier tier wins over one named by
// a later (类型 over 摘要), exactly or within a longer name.
struct FieldWords {
    Field field;
    // Must hold at least one tier, since guessMapping calls first() on it without a check.
    QList<QStringList> tiers;
};

// In the order the fields take their columns when names only contain the words: the more
// particular names first, so that 利息收入 is the interest and 收入金额 the credit, not the amount.
const QList<FieldWords>& fieldWords()
{
    static const QList<FieldWords> words {
        {Field::LoanRef,
         {{QStringLiteral("借款编号"), QStringLiteral("项目编号"), QStringLiteral("标的编号"), QStringLiteral("借款ID"),
           QStringLiteral("项目ID"), QStringLiteral("标的ID")}}},
        {Field::Platform, {{QStringLiteral("平台"), QStringLiteral("平台名称")}}},
        {Field::Principal, {{QStringLiteral("本金")}}},
        {Field::Interest, {{QStringLiteral("利息")}}},
        {Field::Credit, {{QStringLiteral("收入"), QStringLiteral("存入"), QStringLiteral("贷方")}}},
        {Field::Debit, {{QStringLiteral("支出"), QStringLiteral("取出"), QStringLiteral("借方")}}},
        {Field::Type,
         {{QStringLiteral("类型"), QStringLiteral("交易类型"), QStringLiteral("业务类型")},
          {QStringLiteral("摘要"), QStringLiteral("备注"), QStringLiteral("说明")}}},
        {Field::Date,
         {{QStringLiteral("日期"), QStringLiteral("交易日期"), QStringLiteral("发生日期"), QStringLiteral("到账日期"),
           QStringLiteral("交易时间"), QStringLiteral("时间"), QStringLiteral("date")}}},
        {Field::Amount,
         {{QStringLiteral("金额"), QStringLiteral("发生额"), QStringLiteral("交易金额"), QStringLiteral("amount")}}},
    };
    return words;
}

// The first column not yet taken whose name is (exact) or contains one of words.
int findColumn(const QStringList& header, const QStringList& words, const QList<int>& taken, bool exact)
{
    // Words are the outer loop, so the order of the words outranks the order of the columns: in an
    // exact search, with 发生日期 at column 0 and 交易日期 at column 1, the date goes to column 1 because
    // 交易日期 is listed earlier.
    for (const QString& word : words) {
        for (int i = 0; i < header.size(); ++i) {
            if (taken.contains(i))
                continue;
            const QString name = header[i].trimmed();
            if (exact ? name.compare(word, Qt::CaseInsensitive) == 0 : name.contains(word, Qt::CaseInsensitive))
                return i;
        }
    }
    return -1;
}

// The built-in words, in the order they are tried: 提前还款 before 还款, and the repayment words
// before the others, so that 投资回款 is a repayment.
struct KindWords {
    Kind kind;
    QStringList words;
};
const QList<KindWords>& builtInWords()
{
    static const QList<KindWords> words {
        {Kind::EarlyRepayment, {QStringLiteral("提前还款"), QStringLiteral("提前回款"), QStringLiteral("提前结清")}},
        {Kind::Repayment,
         {QStringLiteral("回款"), QStringLiteral("还款"), QStringLiteral("本金"), QStringLiteral("利息"),
          QStringLiteral("本息")}},
        {Kind::Reward, {QStringLiteral("奖励"), QStringLiteral("红包"), QStringLiteral("返现"), QStringLiteral("加息")}},
        {Kind::Transfer, {QStringLiteral("转让")}},
        {Kind::Deposit, {QStringLiteral("充值")}},
        {Kind::Withdrawal, {QStringLiteral("提现")}},
        {Kind::Investment, {QStringLiteral("投资"), QStringLiteral("出借"), QStringLiteral("投标")}},
    };
    return words;
}

QString dayOrderKey(DayOrder order)
{
    switch (order) {
    case DayOrder::DayFirst:
        return QStringLiteral("dmy");
    case DayOrder::MonthFirst:
        return QStringLiteral("mdy");
    case DayOrder::Unknown:
        break;
    }
    return {};
}

// How many columns before index share its name: a profile names a repeated column by its name
// and which of them it is.
int occurrenceOf(const QStringList& header, int index)
{
    // Names are compared trimmed but with case kept, as columnNamed does; the two must agree for a
    // saved column to be found again.
    int before = 0;
    for (int i = 0; i < index; ++i)
        before += header[i].trimmed() == header[index].trimmed() ? 1 : 0;
    return before;
}

int columnNamed(const QStringList& header, const QString& name, int occurrence)
{
    for (int i = 0; i < header.size(); ++i) {
        // The counter drops only when a name matches, thanks to the short-circuit. With two
        // columns called 金额 and occurrence 1, the first match lowers it to 0 and the second is
        // returned.
        if (header[i].trimmed() == name && occurrence-- == 0)
            return i;
    }
    return -1;
}

} // namespace

QString kindText(Kind kind)
{
    // These texts are also what toJson stores for a rule's kind, so rewording one makes fromJson
    // reject saved profiles that use the old wording.
    switch (kind) {
    case Kind::Repayment:
        return QStringLiteral("回款");
    case Kind::Reward:
        return QStringLiteral("奖励");
    case Kind::EarlyRepayment:
        return QStringLiteral("提前还款");
    case Kind::Transfer:
        return QStringLiteral("转让");
    case Kind::Deposit:
        return QStringLiteral("充值");
    case Kind::Withdrawal:
        return QStringLiteral("提现");
    case Kind::Investment:
        return QStringLiteral("投资");
    case Kind::Ignore:
        break;
    }
    return QStringLiteral("忽略");
}

std::optional<Kind> kindFromText(const QString& text)
{
    for (Kind kind : Kinds) {
        if (kindText(kind) == text.trimmed())
            return kind;
    }
    return std::nullopt;
}

ReadOptions readOptionsOf(const Mapping& mapping)
{
    ReadOptions options;
    options.encoding = mapping.encoding;
    options.delimiter = mapping.delimiter;
    options.sheet = mapping.sheet;
    options.headerRow = mapping.headerRow;
    return options;
}

// Works in two passes over fieldWords, sharing taken so that a column goes to one field at most.
// For 日期, 收入金额, 利息收入 the first pass gives column 0 to the date; in the second, interest takes
// column 2 by 利息, credit then takes column 1 by 收入, and nothing is left for the amount. Fields
// without a fitting column stay out of columns.
Mapping guessMapping(const QStringList& header)
{
    Mapping mapping;
    mapping.header = header;
    QList<int> taken;
    const auto assign = [&](Field field, int column) {
        mapping.columns.insert(field, column);
        taken << column;
    };
    // Exact names of the first tier first, so that no field takes a column by a word within its
    // name that another field has by its whole name.
    for (const FieldWords& f : fieldWords()) {
        if (const int column = findColumn(header, f.tiers.first(), taken, true); column >= 0)
            assign(f.field, column);
    }
    for (const FieldWords& f : fieldWords()) {
        if (mapping.columns.contains(f.field))
            continue;
        // Each tier is tried both exactly and by containment before the next tier. So 资金类型 becomes
        // the type column even when another column is named exactly 摘要.
        for (const QStringList& words : f.tiers) {
            int column = findColumn(header, words, taken, true);
            if (column < 0)
                column = findColumn(header, words, taken, false);
            if (column >= 0) {
                assign(f.field, column);
                break;
            }
        }
    }
    return mapping;
}

// The mapping's own rules come first and the earliest match wins, so they can override the
// built-in words. Among those, 投资回款 matches 回款 before 投资 is tried and becomes a repayment. Text
// that matches nothing is ignored.
Kind classify(const Mapping& mapping, const QString& typeText)
{
    const QString text = typeText.trimmed();
    for (const Rule& rule : mapping.rules) {
        const QString ruleText = rule.text.trimmed();
        // An empty text is contained in every string, so an empty "contains" rule is skipped;
        // otherwise it would catch every line. An empty "equals" rule does count and matches lines
        // whose type is blank.
        if (rule.equals ? text.compare(ruleText, Qt::CaseInsensitive) == 0
                        : !ruleText.isEmpty() && text.contains(ruleText, Qt::CaseInsensitive))
            return rule.kind;
    }
    for (const KindWords& k : builtInWords()) {
        for (const QString& word : k.words) {
            if (text.contains(word))
                return k.kind;
        }
    }
    return Kind::Ignore;
}

QByteArray toJson(const Mapping& mapping)
{
    return toJson(mapping, mapping.header);
}

// Takes the column names from the given header at the mapped indexes, so header must have the same
// column layout the mapping was made for. A mapped index outside it is left out of the profile.
QByteArray toJson(const Mapping& mapping, const QStringList& header)
{
    QJsonObject columns;
    for (const FieldName& f : FieldNames) {
        const int index = mapping.columns.value(f.field, -1);
        if (index < 0 || index >= header.size())
            continue;
        const QString name = header[index].trimmed();
        const int occurrence = occurrenceOf(header, index);
        const QString key = QString::fromUtf16(f.key);
        // The first or only column of a name is stored as a plain string. A repeated one becomes
        // an object whose occurrence counts from 1, so the second 金额 is written with occurrence 2.
        if (occurrence == 0)
            columns[key] = name;
        else
            columns[key] = QJsonObject {{QStringLiteral("name"), name}, {QStringLiteral("occurrence"), occurrence + 1}};
    }
    QJsonArray rules;
    for (const Rule& rule : mapping.rules) {
        rules.append(QJsonObject {{QStringLiteral("match"), rule.equals ? QStringLiteral("equals") : QStringLiteral("contains")},
                                  {QStringLiteral("text"), rule.text},
                                  {QStringLiteral("kind"), kindText(rule.kind)}});
    }
    const QJsonObject profile {
        {QStringLiteral("columns"), columns},
        {QStringLiteral("platform"), mapping.platform},
        {QStringLiteral("rules"), rules},
        {QStringLiteral("dayOrder"), dayOrderKey(mapping.dayOrder)},
        {QStringLiteral("encoding"), encodingName(mapping.encoding)},
        {QStringLiteral("delimiter"), mapping.delimiter.isNull() ? QString() : QString(mapping.delimiter)},
        {QStringLiteral("sheet"), mapping.sheet},
        {QStringLiteral("headerRow"), mapping.headerRow},
    };
    return QJsonDocument(profile).toJson(QJsonDocument::Indented);
}

// Restores all or nothing: a column the header lacks or an unknown rule kind refuses the whole
// profile, so a partly filled mapping is never returned. problem may be null and is written only
// on failure.
std::optional<Mapping> fromJson(const QByteArray& json, const QStringList& header, QString* problem)
{
    const auto fail = [&](const QString& why) -> std::optional<Mapping> {
        if (problem)
            *problem = why;
        return std::nullopt;
    };
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return fail(QStringLiteral("导入设置无法读取（%1）。").arg(error.errorString()));
    const QJsonObject profile = document.object();

    Mapping mapping;
    mapping.header = header;
    const QJsonObject columns = profile.value(QStringLiteral("columns")).toObject();
    for (const FieldName& f : FieldNames) {
        const QJsonValue value = columns.value(QString::fromUtf16(f.key));
        // A field the profile does not mention simply stays unmapped; only a named column that
        // cannot be found is an error.
        if (value.isUndefined() || value.isNull())
            continue;
        const QString name = value.isObject() ? value[QStringLiteral("name")].toString() : value.toString();
        // Back from counting from 1 to counting from 0, as columnNamed expects; a missing
        // occurrence means the first column of that name.
        const int occurrence = value.isObject() ? value[QStringLiteral("occurrence")].toInt(1) - 1 : 0;
        const int index = columnNamed(header, name.trimmed(), occurrence);
        if (index < 0)
            return fail(QStringLiteral("文件中没有导入设置所用的“%1”列。").arg(name));
        mapping.columns.insert(f.field, index);
    }
    mapping.platform = profile.value(QStringLiteral("platform")).toString();
    for (const QJsonValue& value : profile.value(QStringLiteral("rules")).toArray()) {
        const QJsonObject rule = value.toObject();
        const QString kind = rule.value(QStringLiteral("kind")).toString();
        const auto known = kindFromText(kind);
        if (!known)
            return fail(QStringLiteral("导入设置中的规则用了不认识的类别“%1”。").arg(kind));
        mapping.rules.append({rule.value(QStringLiteral("match")).toString() == u"equals",
                              rule.value(QStringLiteral("text")).toString(), *known});
    }
    const QString order = profile.value(QStringLiteral("dayOrder")).toString();
    // Any other text, including the empty one dayOrderKey gives for Unknown, leaves the order
    // open, and readLines then derives it from the dates.
    mapping.dayOrder = order == u"dmy" ? DayOrder::DayFirst : order == u"mdy" ? DayOrder::MonthFirst : DayOrder::Unknown;
    mapping.encoding = encodingFromName(profile.value(QStringLiteral("encoding")).toString());
    const QString delimiter = profile.value(QStringLiteral("delimiter")).toString();
    // Only a single character can be a delimiter; an empty or longer text gives the null QChar,
    // which toJson in turn writes as an empty string.
    mapping.delimiter = delimiter.size() == 1 ? delimiter[0] : QChar();
    mapping.sheet = std::max(0, profile.value(QStringLiteral("sheet")).toInt(0));
    // Anything below -1 becomes -1, which makes tableOf search for the header.
    mapping.headerRow = std::max(-1, profile.value(QStringLiteral("headerRow")).toInt(-1));
    return mapping;
}

// Two headers that differ only in spaces around names or in empty cells at the end give the same
// key. Empty cells in between are kept, so column positions still count: " 日期", "", "金额", "" gives
// 日期, two tabs, 金额.
QString headerKey(const QStringList& header)
{
    QStringList cells;
    for (const QString& cell : header)
        cells << cell.trimmed();
    while (!cells.isEmpty() && cells.last().isEmpty())
        cells.removeLast();
    return cells.join(u'\t');
}

} // namespace statement
