#pragma once

#include "local_stores.h"

#include <QCoroTask>
#include <QJsonArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <optional>

namespace kavenori {

// The register's one gateway to the back office and to its local stores.
class PosRepository : public QObject {
    Q_OBJECT
public:
    PosRepository(QString apiBaseUrl, LocalStores stores, QObject* parent = nullptr);

    const QString& apiBaseUrl() const { return _apiBaseUrl; }

    // The signed-in identity; none while no access token is stored. A stored
    // token without an identity gives the empty record.
    QCoro::Task<std::optional<QJsonObject>> restore();
    // The offline PIN of the stored identity's user (no token needed).
    QCoro::Task<std::optional<QString>> pin();
    // The cached bootstrap: products, branch, register and cashiers; branch and
    // register are null when never downloaded.
    QCoro::Task<QJsonObject> cachedBootstrap();
    // True once any bootstrap has succeeded on this register.
    QCoro::Task<bool> activated();
    // The outbox, oldest first.
    QCoro::Task<QJsonArray> pendingOperations();

private:
    QString _apiBaseUrl;
    std::shared_ptr<SecureStore> _secureStorage;
    std::shared_ptr<Preferences> _prefs;
};

} // namespace kavenori
