#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The one gsxx row of the user's company: name, address, postcode, person in charge,
// telephone and mobile, at column positions 0 to 5. The login reads the name for the status
// bar. Both functions run on the user's database and throw DbError when the server refuses
// or a text cannot be stored; nothing is written then.
namespace CompanyStore {

inline constexpr int FieldCount = 6;
// The longest text each field takes, in field order.
inline constexpr int MaxLengths[FieldCount] = {50, 50, 6, 10, 30, 30};

// The first row's six fields as text (a column without a value reads as empty text), or
// nothing when the table has no row.
std::optional<QStringList> ReadCompany();

// Writes the six fields into the first row, adding the row when there is none, so that the
// table never holds more than one. fields holds FieldCount texts.
void SaveCompany(const QStringList& fields);

} // namespace CompanyStore
