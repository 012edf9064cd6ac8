/*
 * Reads, writes and deletes secrets through QtKeychain, with one job for each call. read and write
 * build the job for their case, await it in run, then turn its error into a result or an exception
 * from fail. The job frees itself after it finishes, so its error and text are read straight after
 * that await, with no other await between.
 */
#include "keychain_secure_store.h"

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

namespace kavenori {

namespace {

template <typename Job> QCoro::Task<Job*> run(Job* job) {
    job->setAutoDelete(true);
    job->setInsecureFallback(false); // a secret is never stored in the clear
    job->start();
    // The signal carries the base Job; the cast gives back the type the caller passed in.
    co_return static_cast<Job*>(co_await qCoro(job, &QKeychain::Job::finished));
}

[[noreturn]] void fail(const QKeychain::Job& job, const QString& key) {
    throw SecureStoreUnavailable(
        QStringLiteral("Secure store unavailable (%1): %2. The register keeps its sign-in in the "
                       "system keyring; on Linux that is a Secret Service (GNOME Keyring or "
                       "KWallet) running, unlocked, on the session bus.")
            .arg(key, job.errorString()));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName) : _service(std::move(serviceName)) {}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
    auto* job = new QKeychain::ReadPasswordJob(_service);
    job->setKey(key);
    co_await run(job);
    // A missing entry is an ordinary answer, not a failure.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        fail(*job, key);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, std::optional<QString> value) {
    if (value) {
        auto* job = new QKeychain::WritePasswordJob(_service);
        job->setKey(key);
        job->setTextData(*value);
        co_await run(job);
        if (job->error() != QKeychain::NoError)
            fail(*job, key);
        co_return;
    }
    auto* job = new QKeychain::DeletePasswordJob(_service);
    job->setKey(key);
    co_await run(job);
    // An entry already absent counts as deleted, so a deletion can be repeated.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        fail(*job, key);
}

} // namespace kavenori
