#include "base/AmountAnswer.h"

#include <QStringList>

namespace AmountAnswer {

namespace {

constexpr int MaxWholeDigits = 14; // DECIMAL(16,2)

// Full-width forms (U+FF01 to U+FF5E) as their ASCII characters, the ideographic blank as a blank.
QString halfWidth(const QString& text)
{
    QString out = text;
    for (QChar& c : out) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            c = QChar(char16_t(u - 0xFEE0));
        else if (u == 0x3000)
            c = QChar(u' ');
    }
    return out;
}

bool isDigit(QChar c) { return c >= u'0' && c <= u'9'; }

// The whole part's digits without its grouping commas; nothing when a comma is misplaced.
// Grouped, the first group has one to three digits and every later one exactly three.
std::optional<QString> ungrouped(const QString& whole)
{
    if (!whole.contains(u','))
        return whole;
    const QStringList groups = whole.split(u',');
    if (groups.first().isEmpty() || groups.first().size() > 3)
        return std::nullopt;
    for (qsizetype i = 1; i < groups.size(); ++i) {
        if (groups[i].size() != 3)
            return std::nullopt;
    }
    return groups.join(QString());
}

} // namespace

Reading read(const std::optional<QString>& answer)
{
    if (!answer)
        return Reading::none();
    const QString text = halfWidth(*answer).trimmed();
    if (text.isEmpty())
        return Reading::none();
    for (QChar c : text) {
        if (!isDigit(c) && c != u'.' && c != u',')
            return Reading::refused();
    }
    const qsizetype point = text.indexOf(u'.');
    if (point >= 0 && text.indexOf(u'.', point + 1) >= 0)
        return Reading::refused();
    const QString fraction = point < 0 ? QString() : text.mid(point + 1);
    const auto whole = ungrouped(point < 0 ? text : text.left(point));
    if (!whole || fraction.contains(u',') || fraction.size() > 2 || (whole->isEmpty() && fraction.isEmpty()))
        return Reading::refused();
    qsizetype first = 0;
    while (first < whole->size() && whole->at(first) == u'0')
        ++first;
    if (whole->size() - first > MaxWholeDigits)
        return Reading::refused();
    qint64 cents = 0;
    for (qsizetype i = first; i < whole->size(); ++i)
        cents = cents * 10 + (whole->at(i).unicode() - u'0');
    const QString decimals = fraction.leftJustified(2, u'0');
    cents = cents * 100 + (decimals[0].unicode() - u'0') * 10 + (decimals[1].unicode() - u'0');
    return Reading::amount(cents);
}

QString refusalMessage()
{
    return QStringLiteral("输入的不是有效的金额，未作任何更改。\n"
                          "请输入不小于0的金额：整数部分最多14位，最多2位小数，可用千位分隔符，"
                          "例如 280、1000.50 或 1,000.50。");
}

} // namespace AmountAnswer
