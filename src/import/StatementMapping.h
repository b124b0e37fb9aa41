#pragma once

#include "import/StatementTable.h"
#include "import/StatementValues.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

// statement: what the columns of a statement mean and how its lines' descriptions are sorted
// into kinds of cash movement; kept per platform as a profile (JSON), so that the next file of
// the same shape reads without questions.
namespace statement {

enum class Field { Date, Amount, Credit, Debit, Principal, Interest, Type, LoanRef, Platform };
enum class Kind { Repayment, Reward, EarlyRepayment, Transfer, Deposit, Withdrawal, Investment, Ignore };

// 回款, 奖励, 提前还款, 转让, 充值, 提现, 投资, 忽略
QString kindText(Kind kind);
std::optional<Kind> kindFromText(const QString& text);

// A user's rule: a description equal to, or containing, text is of kind.
struct Rule {
    bool equals = false; // false: contains
    QString text;
    Kind kind = Kind::Ignore;
};

struct Mapping {
    QMap<Field, int> columns; // column index in Table::header
    QString platform;         // one platform for the whole file (when there is no Platform column)
    QList<Rule> rules;        // the user's rules, tried in order before the built-in words
    DayOrder dayOrder = DayOrder::Unknown;
    Encoding encoding = Encoding::Auto;
    QChar delimiter;
    int sheet = 0;
    int headerRow = -1;
    QStringList header; // the header the columns index; toJson names the columns by it
};

// The reading options a profile keeps: encoding, delimiter, sheet and header row.
ReadOptions readOptionsOf(const Mapping& mapping);

// The columns of a header in the usual words, exact names before names that contain them.
Mapping guessMapping(const QStringList& header);

// The kind of a line's description: the user's rules first, then the built-in words.
Kind classify(const Mapping& mapping, const QString& typeText);

// The profile: columns by header name (a profile survives reordered columns), platform, rules,
// day order, encoding, delimiter, sheet and header row. The names come from mapping.header,
// or from header in the second form.
QByteArray toJson(const Mapping& mapping);
QByteArray toJson(const Mapping& mapping, const QStringList& header);
// A profile read for a file with header; nothing when it is unreadable or names a column the
// header lacks, and problem (when given) says why, for the user.
std::optional<Mapping> fromJson(const QByteArray& json, const QStringList& header, QString* problem = nullptr);

// A stable key of a header (trimmed cells, trailing empty ones left out), to offer a saved
// profile again for a file with the same header.
QString headerKey(const QStringList& header);

} // namespace statement
