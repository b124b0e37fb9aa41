/*
 * Makes and checks password hashes with libsodium and still recognises the older scrambled form.
 * check() lets isHash() choose between the two and reports a right password as outdated when its
 * stored form should be replaced. hash() and that test for outdated settings take their cost from
 * the same two functions, so a fresh hash counts as current until the limits change.
 */
#include "accounts/PasswordHash.h"

#include "accounts/ScramblePassword.h"

#include <QByteArray>

#include <sodium.h>

#include <stdexcept>

namespace PasswordHash {

namespace {

// Interactive limits: a login costs about a tenth of a second and 64 MiB once.
constexpr unsigned long long kOpsLimit = crypto_pwhash_OPSLIMIT_INTERACTIVE;
constexpr size_t kMemLimit = crypto_pwhash_MEMLIMIT_INTERACTIVE;

bool g_simulateFailure = false;
bool g_cheap = false;

unsigned long long opsLimit()
{
    return g_cheap ? crypto_pwhash_OPSLIMIT_MIN : kOpsLimit;
}

size_t memLimit()
{
    return g_cheap ? crypto_pwhash_MEMLIMIT_MIN : kMemLimit;
}

// The texts reach the user in a message box, hence Chinese (what() carries UTF-8).
[[noreturn]] void fail(const QString& message)
{
    throw std::runtime_error(message.toStdString());
}

void failForLackOfMemory()
{
    fail(QStringLiteral("内存不足，无法处理密码，请关闭其他程序后再试。"));
}

void ensureSodium()
{
    if (g_simulateFailure)
        failForLackOfMemory();
    // sodium_init() returns 1 when the library is already initialised, so calling this before each
    // operation does no harm; only a negative result is a failure.
    if (sodium_init() < 0)
        fail(QStringLiteral("密码加密组件无法启动，请重新启动程序后再试。"));
}

} // namespace

QString hash(const QString& password)
{
    ensureSodium();
    const QByteArray bytes = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, bytes.constData(), static_cast<unsigned long long>(bytes.size()), opsLimit(), memLimit())
        != 0)
        failForLackOfMemory();
    return QString::fromLatin1(out);
}

bool isHash(const QString& stored)
{
    const QString s = stored.trimmed();
    // crypto_pwhash_STRBYTES counts the terminating null, so a hash text has to be shorter than
    // that.
    return s.startsWith(QLatin1String(crypto_pwhash_STRPREFIX)) && s.size() < qsizetype(crypto_pwhash_STRBYTES);
}

Check check(const QString& stored, const QString& typed)
{
    const QString s = stored.trimmed();
    if (!isHash(s))
        return ScramblePassword(typed) == s ? Check::RightButOutdated : Check::Wrong;
    ensureSodium();
    const QByteArray hashText = s.toLatin1();
    const QByteArray bytes = typed.toUtf8();
    // The salt and the cost are read from the hash text itself, so a hash made under other limits
    // still verifies.
    if (crypto_pwhash_str_verify(hashText.constData(), bytes.constData(), static_cast<unsigned long long>(bytes.size()))
        != 0)
        return Check::Wrong;
    // A hash made while cheap hashing was on still matches once it is off, but its limits then
    // differ from the current ones and the result is RightButOutdated.
    return crypto_pwhash_str_needs_rehash(hashText.constData(), opsLimit(), memLimit()) == 0 ? Check::Right
                                                                                           : Check::RightButOutdated;
}

void simulateFailure(bool on)
{
    g_simulateFailure = on;
}

void useCheapHashing(bool on)
{
    g_cheap = on;
}

} // namespace PasswordHash
