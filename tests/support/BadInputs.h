#pragma once

#include <QList>
#include <QString>

// The hostile texts every input of the program is fed with: by the window tests into each text
// box and answer box, and by the command-line tests into each option.
namespace badinput {

enum class Delivery {
    Typed,  // key by key, as a person types
    Pasted, // through the clipboard, as text copied from elsewhere arrives
};

struct Input {
    const char* name;
    QString text;
    Delivery delivery;
};

inline QString longText()
{
    return QStringLiteral("借").repeated(5000) + QStringLiteral("a1").repeated(2500);
}

inline QList<Input> all()
{
    using enum Delivery;
    return {
        {"empty", QString(), Typed},
        {"blanks", QStringLiteral("   "), Typed},
        {"quote", QStringLiteral("O'Brien"), Typed},
        {"double quote", QStringLiteral("a\"b"), Typed},
        {"backslash", QStringLiteral("c:\\x\\"), Typed},
        {"statement", QStringLiteral("1;drop table ptsz"), Typed},
        {"comment", QStringLiteral("x' -- "), Typed},
        {"ten thousand", longText(), Pasted},
        {"emoji", QStringLiteral("钱\U0001F4B0"), Typed},
        {"traditional", QStringLiteral("頭"), Typed},
        {"euro", QStringLiteral("5€"), Typed},
        {"control", QStringLiteral("a\u0001b\u001bc\u007f"), Pasted},
        {"negative", QStringLiteral("-1234.5"), Typed},
        {"huge", QStringLiteral("123456789012345678901234"), Typed},
        {"pasted lines", QStringLiteral(" 1,000.50\t元\r\n2\n"), Pasted},
        {"pasted amount", QStringLiteral("2,500.75"), Pasted},
    };
}

} // namespace badinput
