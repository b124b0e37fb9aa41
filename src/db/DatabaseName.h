#pragma once

#include <QString>

// A user name names the user's own database and is written into a connection text,
// so only names that are safe in both places are accepted.
namespace DatabaseName {

constexpr int kMaxLength = 32;

// Empty text when name is acceptable, otherwise the reason, ready to show to the user.
QString problem(const QString& name);
inline bool isValid(const QString& name) { return problem(name).isEmpty(); }

} // namespace DatabaseName
