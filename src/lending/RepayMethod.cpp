/*
 * Converts repayment methods to and from their names and numbers through one shared table, whose
 * positions are the enum's values.
 */
#include "lending/RepayMethod.h"

#include <array>

namespace {

const std::array<QString, RepayMethodCount>& names()
{
    // Reordering these entries would silently change both directions: index 2 must stay the name
    // of EqualInstalments.
    static const std::array<QString, RepayMethodCount> list = {
        u"按月每月付息"_qs,
        u"按日每月付息"_qs,
        u"按月等额本息"_qs,
        u"到期还本付息"_qs,
    };
    return list;
}

} // namespace

QString repayMethodName(RepayMethod method)
{
    return names()[static_cast<std::size_t>(method)];
}

QStringList repayMethodNames()
{
    return QStringList(names().begin(), names().end());
}

std::optional<RepayMethod> repayMethodFromName(const QString& name)
{
    for (int i = 0; i < RepayMethodCount; ++i) {
        if (names()[static_cast<std::size_t>(i)] == name)
            return static_cast<RepayMethod>(i);
    }
    return std::nullopt;
}

std::optional<RepayMethod> repayMethodFromNumber(int number)
{
    // Checked before the cast, because repayMethodName indexes the table without a bounds check: 3
    // passes, 4 and -1 give none.
    if (number < 0 || number >= RepayMethodCount)
        return std::nullopt;
    return static_cast<RepayMethod>(number);
}
