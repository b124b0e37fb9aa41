#pragma once

#include <QDate>
#include <QList>
#include <QString>

#include <optional>

// 回收: a payout from a wind-down or a court for a platform's written-off principal. It is
// spread over the platform's loans in proportion to what each still has outstanding of its
// 坏账本金 (坏账本金 − 已回收), to the cent, so that every loan knows what came back of it; it
// credits the platform's 可用余额 like a receipt, or is recorded as paid out to the bank.
namespace Recovery {

// Shares of amount in proportion to weights (all > 0), each cut to the cent; the cents the
// cutting leaves go one by one to the largest weights (the earlier one of equal weights).
// The shares add up to amount exactly.
QList<qint64> spread(qint64 amount, const QList<qint64>& weights);

inline QString toBalance() { return QStringLiteral("可用余额"); }
inline QString withdrawn() { return QStringLiteral("已提现"); }

enum class Outcome {
    Done,
    Gone,           // no platform of that name
    Nothing,        // the platform has no written-off principal left to recover
    TooMuch,        // more than what is left to recover
    NotAnAmount,    // 0 or less
    DateOutOfRange, // after today
};

struct Share {
    int loan = 0;
    qint64 amount = 0;
};
struct Result {
    Outcome outcome = Outcome::Done;
    qint64 outstanding = 0; // what was left to recover before
    QList<Share> shares;
    int recoveryId = 0;     // hsid of the stored recovery
};

// One transaction: the hsjl row, an hsmx row per loan, each loan's 已回收, and unless
// paidOut the platform's 可用余额 (journal cause 回收). preview: works it out, stores nothing.
Result recover(const QString& platform, const QDate& date, qint64 amount, const QString& note, bool paidOut,
               const QDate& today, bool preview = false);

// What is left to recover of the platform's written-off principal (what recover() would find
// outstanding), in cents; nothing when no platform has the name.
std::optional<qint64> outstanding(const QString& platform);

QString refusal(const Result& result);

} // namespace Recovery
