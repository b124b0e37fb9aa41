#pragma once

#include <QList>
#include <QString>

#include <optional>

// The lending platforms of ptsz. Loans and instalments refer to their platform by its name
// text, so a rename has to carry that text along into jcxq and dsmx, and a name can belong to
// one platform only. Every function runs on the user's database; the writing ones are one
// transaction each and throw DbError when the server refuses.
namespace PlatformStore {

// What the platform window edits; the available balance is never edited there.
struct PlatformFields {
    QString name;
    int method = 0;     // RepayMethod number, 0 to 2
    double rate = 0.0;  // default annual rate, percent
    double fee = 0.0;   // default management fee, percent of the interest
    QString address;

    friend bool operator==(const PlatformFields&, const PlatformFields&) = default;
};

struct Platform {
    int id = 0; // ryid
    PlatformFields fields;
};

enum class Outcome {
    Done,
    NameTaken, // another platform already has the name; nothing was written
    Missing,   // the platform no longer exists; nothing was written
};

// What the platform window (and corvalt-ledger) refuses before storing, in the window's words:
// a field left empty. Nothing when the fields may be stored.
enum class EntryField { Name, Rate, Address };
struct EntryProblem {
    EntryField field;
    QString message;
};
std::optional<EntryProblem> entryProblem(const QString& name, const QString& rateText, const QString& address);

// The window's words when a name belongs to another platform, and when the platform is gone.
QString takenNameRefusal(const QString& name);
QString missingRefusal();
// The question asked before a new platform takes over loans a deleted one of its name left.
QString takeOverQuestion(const QString& name, qint64 loans);

// The longest name and address the window takes, as the columns hold them.
inline constexpr int NameLength = 10;
inline constexpr int AddressLength = 50;
// Platforms offer the three monthly methods only (RepayMethod 0 to 2).
inline constexpr int MethodCount = 3;

// All platforms, oldest first.
QList<Platform> ListPlatforms();

// The id of the platform with this name (compared as the name key compares), or nothing.
std::optional<int> FindPlatform(const QString& name);

// A new platform with an available balance of 0.
Outcome AddPlatform(const PlatformFields& fields);

// Overwrites the platform's fields and keeps its balance. A new name is also written into its
// loans and instalments, so that they stay attached to it.
Outcome ModifyPlatform(int id, const PlatformFields& fields);

// What deleting a platform gives up, for the question asked first.
struct DeletionSummary {
    QString name;
    qint64 loans = 0;           // loans with an instalment still open
    qint64 openInstalments = 0;
    qint64 principalCents = 0;  // their outstanding principal (借出金额 - 已收本金), which becomes 坏账本金
    qint64 balanceCents = 0;    // the 可用余额 that goes with the platform
};
// Nothing when the platform is gone.
std::optional<DeletionSummary> DeletionSummaryOf(int id);

// Removes the platform and the instalments still open under its stored name; its balance goes
// to 0 in the balance journal first. Each loan with open instalments keeps its outstanding
// principal as 坏账本金 (never coming back) and its 待收利息 loses their interest, so that every view counts
// those claims as closed, with a loss. The loans and their received, reward and transferred
// rows stay: they are history. False when it was gone.
bool DeletePlatform(int id);

// How many loans carry name while no platform has it: loans of a deleted platform, which a
// new platform of that name would take as its own history (their lost claims stay lost).
qint64 LoansOfDeletedPlatform(const QString& name);

} // namespace PlatformStore
