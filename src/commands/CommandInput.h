#pragma once

#include "lending/DecimalInputFilter.h"

#include <QDate>
#include <QMap>
#include <QSet>
#include <QString>

#include <optional>

// One command as given, on the command line or as a line of a batch file: its name, its
// values by option name (positional arguments by the names the help gives them) and the
// flags that were set.
struct CommandInput {
    QString command;
    QMap<QString, QString> values;
    QSet<QString> flags;

    bool has(const QString& name) const { return values.contains(name); }
    bool isSet(const QString& flag) const { return flags.contains(flag); }
};

// A command that cannot be done as asked: a row that is gone or no longer open, a platform
// that does not exist, a value the windows would refuse. Nothing is stored; the message is
// the one line the user sees, worded as the windows word it.
class CommandRefused {
public:
    explicit CommandRefused(QString message)
        : m_message(std::move(message))
    {
    }
    const QString& message() const { return m_message; }

private:
    QString m_message;
};

// Values read from a command's input exactly as the windows read what is typed, or refused
// with CommandRefused naming the option.
namespace CommandValues {

// A stored amount (修改利息, 修改余额, 债权转让 ...) as the amount boxes take it: a plain amount
// not below 0 within DECIMAL(16,2), full-width digits read as what they mean.
qint64 amountCents(const CommandInput& input, const QString& name);
// A date written yyyy-mm-dd; nothing when the option is absent.
std::optional<QDate> date(const CommandInput& input, const QString& name);
// A whole number from low to high.
int wholeNumber(const CommandInput& input, const QString& name, int low, int high);
// A key (JLID, gjid, dwid): a whole number from 1.
int key(const CommandInput& input, const QString& name);
// A decimal field of a window (loan amount, rate, fee, reward, income amount, platform rate
// and fee) as its input rules leave the value once typed and left: a value those rules would
// change (a rate above 100, a zero rate with equal instalments) is refused rather than stored
// as some other number. equalInstalments: 按月等额本息 is the loan's method.
double decimalField(const CommandInput& input, const QString& name, DecimalField field, bool equalInstalments = false);
// A text field of length at most maxLength characters, without the blanks around it, as the
// windows that trim what is typed store it (platform name and address).
QString textField(const CommandInput& input, const QString& name, int maxLength);
// The same for a field whose window stores exactly what is typed, blanks around it included
// (收入记录's 备注, 公司信息's fields).
QString typedField(const CommandInput& input, const QString& name, int maxLength);
// The option's text with the blanks around it removed ("" when absent).
QString text(const CommandInput& input, const QString& name);

} // namespace CommandValues
