#include "accounts/ScramblePassword.h"

namespace {

// One letter per digit 0 to 9. Stored passwords depend on this table: never change it.
constexpr char16_t kDigitLetters[10] = {u'q', u'w', u'e', u'r', u't', u'y', u'u', u'i', u'o', u'p'};

} // namespace

QString ScramblePassword(const QString& text)
{
    if (text.size() < 4)
        return text;
    QString result = text + text.mid(1, 2);
    result = result.right(3) + result;
    for (QChar& c : result) {
        const char16_t u = c.unicode();
        if (u >= u'0' && u <= u'9')
            c = QChar(kDigitLetters[u - u'0']);
    }
    return result;
}
