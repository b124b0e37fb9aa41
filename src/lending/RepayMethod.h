#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The four repayment methods. The numbers are what the loan and platform tables store and
// the order every method list shows; the names are what instalment rows store, so neither
// may change.
enum class RepayMethod {
    MonthlyInterestByMonth = 0, // 按月每月付息
    MonthlyInterestByDay = 1,   // 按日每月付息
    EqualInstalments = 2,       // 按月等额本息
    PayAtMaturity = 3,          // 到期还本付息
};

inline constexpr int RepayMethodCount = 4;

QString repayMethodName(RepayMethod method);
// All names in number order, for method lists.
QStringList repayMethodNames();
// The method with this exact name, or none.
std::optional<RepayMethod> repayMethodFromName(const QString& name);
// The method with this stored number, or none when the number is outside 0 to 3.
std::optional<RepayMethod> repayMethodFromNumber(int number);
