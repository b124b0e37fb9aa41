#pragma once

#include <QString>

#include <optional>

// The answers typed into the amount boxes that set or correct a stored amount (修改利息, 修改余额,
// 修改本月余额, 修改年初余额, 债权转让). Every such amount lands in a DECIMAL(16,2) column, so an
// answer is taken only when it is a plain amount that the column holds exactly: digits with at
// most one point and at most two decimals, not below 0, at most 14 digits before the point.
// Full-width digits, points and commas count as their ASCII forms, blanks around the amount
// are ignored, and commas may group the whole part in threes ("1,000.50"). Anything else
// (letters, a sign, a unit, a third decimal, a misplaced comma) is refused rather than read
// as some other number.
namespace AmountAnswer {

struct Reading {
    enum class Kind {
        None,    // no answer: Cancel, or nothing but blanks
        Amount,  // cents holds the amount
        Refused, // not an amount the box accepts
    };
    Kind kind = Kind::None;
    qint64 cents = 0;

    static Reading none() { return {}; }
    static Reading amount(qint64 cents) { return {Kind::Amount, cents}; }
    static Reading refused() { return {Kind::Refused, 0}; }
    friend bool operator==(const Reading&, const Reading&) = default;
};

Reading read(const std::optional<QString>& answer);

// What a box says when it refuses an answer: that nothing was stored, and what it accepts.
QString refusalMessage();

} // namespace AmountAnswer
