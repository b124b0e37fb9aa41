#pragma once

#include <QString>

// The reversible form in which passwords used to be stored in xtyh.pass. New passwords are
// stored as hashes (PasswordHash.h); this form is still needed to recognise the password of
// a user who has not logged in since, and it must stay byte-for-byte what it always was.
QString ScramblePassword(const QString& text);
