#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>

#include <optional>

// Salary and other income, one srtj row per record. Rows are written in the forms the monthly
// overview reads back: the category text, the amount with two decimals, "无" for an empty
// note and the day as "yyyy/mm/dd". Every function runs on the user's database and throws
// DbError when the server refuses or a text cannot be stored; nothing is written then.
namespace IncomeStore {

inline QString salaryCategory() { return QStringLiteral("工资收入"); }
inline QString otherCategory() { return QStringLiteral("其他收入"); }

// The longest note the window takes, as the column holds it.
inline constexpr int NoteLength = 10;

// What the income window refuses before storing, in its words: an amount below 1. Nothing when
// the amount may be stored.
std::optional<QString> amountProblem(double amount);

struct IncomeRecord {
    qint32 id = 0;    // dwid; record numbers grow past 16 bits, so never narrowed
    QString date;     // "yyyy/MM/dd"
    QString category;
    QString amount;   // as stored, "0.00"
    QString note;
};

struct IncomeList {
    QList<IncomeRecord> records; // oldest first
    QString total;               // their sum as plain number text, "0" for none
};

// The records of one category dated in year, oldest first; records of other years are
// neither listed nor counted.
IncomeList ListIncome(const QString& category, int year);

// Stores a record dated today (Clock) and returns its dwid.
qint32 AddIncome(const QString& category, double amount, const QString& note);

// Overwrites the record and moves its date to today; false when it no longer exists.
bool ChangeIncome(qint32 id, const QString& category, double amount, const QString& note);

// Removes the record; false when it was already gone.
bool DeleteIncome(qint32 id);

// The note as stored: "无" stands for none.
QString storedNote(const QString& note);

} // namespace IncomeStore
