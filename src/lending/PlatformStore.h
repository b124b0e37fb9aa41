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

// All platforms, oldest first.
QList<Platform> ListPlatforms();

// The id of the platform with this name (compared as the name key compares), or nothing.
std::optional<int> FindPlatform(const QString& name);

// A new platform with an available balance of 0.
Outcome AddPlatform(const PlatformFields& fields);

// Overwrites the platform's fields and keeps its balance. A new name is also written into its
// loans and instalments, so that they stay attached to it.
Outcome ModifyPlatform(int id, const PlatformFields& fields);

// Removes the platform and the instalments still open under its stored name. Its loans and
// its received, reward and transferred rows stay: they are history. False when it was gone.
bool DeletePlatform(int id);

} // namespace PlatformStore
