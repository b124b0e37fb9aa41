#include "import/StatementValues.h"

#include <QRegularExpression>

namespace statement {

namespace {

// Full-width digits and punctuation (typed with a Chinese input method) as their ASCII forms,
// the minus sign U+2212 as '-', and any kind of space as a plain one.
QString narrowed(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0xFF01 && u <= 0xFF5E)
            out += QChar(char16_t(u - 0xFEE0));
        else if (u == 0x2212 || u == 0x2012 || u == 0x2013 || u == 0xFE63)
            out += u'-';
        else if (c.isSpace())
            out += u' ';
        else
            out += c;
    }
    return out.trimmed();
}

// Serial 1 is 1900-01-01, and serial 60 the 1900-02-29 the 1900 date system counts although it
// never was; from 61 on, serial n is n days after 1899-12-30.
constexpr int FirstRealSerial = 61;
constexpr int LastSerial = 2958465; // 9999-12-31

// What may follow a date: a time of day, after blanks or a 'T'.
const QRegularExpression& timeTail()
{
    static const QRegularExpression re(
        QStringLiteral(R"(^(?:[ T]+\d{1,2}(?::\d{1,2}(?::\d{1,2}(?:\.\d+)?)?)?(?: ?(?:[AaPp][Mm]))?(?:Z|[+-]\d{2}:?\d{2})?)?$)"));
    return re;
}

bool onlyTimeAfter(const QString& rest)
{
    return timeTail().match(rest).hasMatch();
}

std::optional<QDate> validDate(int year, int month, int day)
{
    const QDate date(year, month, day);
    if (!date.isValid())
        return std::nullopt;
    return date;
}

struct DayMonthText {
    int first = 0;  // the part before the first separator
    int second = 0; // the part between the separators
    int year = 0;
};

// A d/m/yyyy or m/d/yyyy text (separator /, - or .), with or without a time after it.
std::optional<DayMonthText> dayMonthText(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,2})([/.-])(\d{1,2})\2(\d{4}))"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch() || !onlyTimeAfter(text.mid(m.capturedEnd())))
        return std::nullopt;
    return DayMonthText {m.captured(1).toInt(), m.captured(3).toInt(), m.captured(4).toInt()};
}

// The order a single d/m text reads in by itself; Unknown when it reads both ways (or neither).
DayOrder ownOrder(const DayMonthText& t)
{
    if (t.first > 12 && t.second <= 12)
        return DayOrder::DayFirst;
    if (t.second > 12 && t.first <= 12)
        return DayOrder::MonthFirst;
    return DayOrder::Unknown;
}

std::optional<QDate> readDayMonth(const DayMonthText& t, DayOrder order)
{
    if (t.first == t.second) // 3/3/2026 is the same date either way
        return validDate(t.year, t.first, t.second);
    if (order == DayOrder::Unknown)
        order = ownOrder(t);
    switch (order) {
    case DayOrder::DayFirst:
        return validDate(t.year, t.second, t.first);
    case DayOrder::MonthFirst:
        return validDate(t.year, t.first, t.second);
    case DayOrder::Unknown:
        break;
    }
    return std::nullopt;
}

std::optional<QDate> fromSerial(const QString& text)
{
    static const QRegularExpression re(QStringLiteral(R"(^(\d{1,7})(?:\.\d+)?$)"));
    const QRegularExpressionMatch m = re.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const int serial = m.captured(1).toInt();
    if (serial < FirstRealSerial || serial > LastSerial)
        return std::nullopt;
    return QDate(1899, 12, 30).addDays(serial);
}

} // namespace

std::optional<QDate> parseDate(const QString& input, DayOrder order)
{
    const QString text = narrowed(input);
    if (text.isEmpty())
        return std::nullopt;

    // Year first: 2026-03-05, 2026/3/5, 2026.3.5, 2026年3月5日 (or 号).
    static const QRegularExpression yearFirst(QStringLiteral(R"(^(\d{4})(?:([/.-])(\d{1,2})\2(\d{1,2})|年 ?(\d{1,2}) ?月 ?(\d{1,2}) ?[日号]?))"));
    if (const QRegularExpressionMatch m = yearFirst.match(text); m.hasMatch()) {
        if (!onlyTimeAfter(text.mid(m.capturedEnd())))
            return std::nullopt;
        const bool chinese = m.captured(2).isEmpty();
        return validDate(m.captured(1).toInt(), m.captured(chinese ? 5 : 3).toInt(),
                         m.captured(chinese ? 6 : 4).toInt());
    }
    // yyyymmdd, also run together with the time (yyyymmddhhmmss).
    static const QRegularExpression compact(QStringLiteral(R"(^(\d{4})(\d{2})(\d{2})(?:\d{6})?(?=$|[ T]))"));
    if (const QRegularExpressionMatch m = compact.match(text); m.hasMatch()) {
        if (!onlyTimeAfter(text.mid(m.capturedEnd())))
            return std::nullopt;
        return validDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    }
    if (const auto serial = fromSerial(text))
        return serial;
    if (const auto dayMonth = dayMonthText(text))
        return readDayMonth(*dayMonth, order);
    return std::nullopt;
}

DayOrder dayOrderOf(const QStringList& dateTexts)
{
    bool dayFirst = false;
    bool monthFirst = false;
    for (const QString& text : dateTexts) {
        const auto t = dayMonthText(narrowed(text));
        if (!t)
            continue;
        const DayOrder own = ownOrder(*t);
        dayFirst = dayFirst || own == DayOrder::DayFirst;
        monthFirst = monthFirst || own == DayOrder::MonthFirst;
    }
    if (dayFirst == monthFirst) // no evidence, or evidence both ways
        return DayOrder::Unknown;
    return dayFirst ? DayOrder::DayFirst : DayOrder::MonthFirst;
}

bool needsDayOrder(const QStringList& dateTexts)
{
    if (dayOrderOf(dateTexts) != DayOrder::Unknown)
        return false;
    for (const QString& text : dateTexts) {
        const auto t = dayMonthText(narrowed(text));
        if (t && !readDayMonth(*t, DayOrder::Unknown) && readDayMonth(*t, DayOrder::DayFirst))
            return true;
    }
    return false;
}

std::optional<qint64> parseAmountCents(const QString& input)
{
    QString text = narrowed(input);
    // The currency, before or after the number: ¥ (U+00A5; full-width ￥ U+FFE5), 元, RMB, CNY, 人民币.
    static const QRegularExpression currency(QStringLiteral("[\u00A5\uFFE5元]|RMB|CNY|人民币"),
                                             QRegularExpression::CaseInsensitiveOption);
    text.remove(currency);
    text.remove(u' ');
    bool negative = false;
    if (text.size() >= 2 && text.startsWith(u'(') && text.endsWith(u')')) {
        negative = true;
        text = text.mid(1, text.size() - 2);
    }
    if (text.startsWith(u'-') || text.startsWith(u'+')) {
        negative = negative != (text[0] == u'-');
        text.remove(0, 1);
    }
    // Thousands separators only where they belong, so that "12,30" is not taken for 1230.
    static const QRegularExpression number(QStringLiteral(R"(^(\d{1,3}(?:,\d{3})+|\d+|(?=\.\d))(?:\.(\d*))?$)"));
    const QRegularExpressionMatch m = number.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    QString whole = m.captured(1);
    whole.remove(u',');
    while (whole.size() > 1 && whole.startsWith(u'0'))
        whole.remove(0, 1);
    if (whole.size() > 15) // beyond any sum of money, and beyond qint64 once in cents
        return std::nullopt;
    const QString fraction = m.captured(2) + QStringLiteral("000");
    qint64 cents = whole.toLongLong() * 100 + fraction.left(2).toLongLong();
    if (fraction[2] >= u'5')
        ++cents;
    return negative ? -cents : cents;
}

} // namespace statement
