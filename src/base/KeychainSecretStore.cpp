#include "base/KeychainSecretStore.h"

#ifdef CORVALT_HAVE_KEYCHAIN

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <qt6keychain/keychain.h>

namespace {

QString service() { return QStringLiteral("Corvalt"); }
QString key() { return QStringLiteral("remembered-login-password"); }

// Runs job to its end. A keyring that asks the person to unlock it may take a while;
// one that never answers is given up after a minute rather than freezing the login.
bool runJob(QKeychain::Job* job)
{
    job->setAutoDelete(false);
    job->setKey(key());
    QEventLoop loop;
    bool finished = false;
    QObject::connect(job, &QKeychain::Job::finished, &loop, [&] {
        finished = true;
        loop.quit();
    });
    QTimer::singleShot(60000, &loop, &QEventLoop::quit);
    job->start();
    if (!finished)
        loop.exec();
    if (!finished) {
        // Leave the job to finish on its own; it deletes itself then.
        job->setAutoDelete(true);
        return false;
    }
    return job->error() == QKeychain::NoError;
}

} // namespace

std::optional<QString> KeychainSecretStore::read()
{
    auto* job = new QKeychain::ReadPasswordJob(service());
    std::optional<QString> result;
    const bool ok = runJob(job);
    if (ok)
        result = job->textData();
    if (!job->autoDelete())
        delete job;
    return result;
}

bool KeychainSecretStore::write(const QString& password)
{
    auto* job = new QKeychain::WritePasswordJob(service());
    job->setTextData(password);
    const bool ok = runJob(job);
    if (!job->autoDelete())
        delete job;
    return ok;
}

void KeychainSecretStore::clear()
{
    auto* job = new QKeychain::DeletePasswordJob(service());
    runJob(job);
    if (!job->autoDelete())
        delete job;
}

#else

std::optional<QString> KeychainSecretStore::read() { return std::nullopt; }
bool KeychainSecretStore::write(const QString&) { return false; }
void KeychainSecretStore::clear() { }

#endif
