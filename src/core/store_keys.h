#pragma once

// Every key the register keeps, in the preferences store and in the secure store.

#include "preference_key.h"

#include <QList>

namespace kavenori::keys {

inline const PreferenceKey identity{QStringLiteral("pos_identity"), StoredForm::JsonObject};
// The outbox as one value, as earlier versions kept it: the preferences move what it
// holds into the outbox's own rows wherever they find it.
inline const PreferenceKey outbox{QStringLiteral("pos_outbox"), StoredForm::JsonArray};
inline const PreferenceKey catalogue{QStringLiteral("pos_catalogue"), StoredForm::Records};
inline const PreferenceKey cursor{QStringLiteral("pos_cursor"), StoredForm::Text};
inline const PreferenceKey branch{QStringLiteral("pos_branch"), StoredForm::JsonObjectOrNull};
inline const PreferenceKey register_{QStringLiteral("pos_register"), StoredForm::JsonObjectOrNull};
inline const PreferenceKey cashiers{QStringLiteral("pos_cashiers"), StoredForm::JsonArray};
inline const PreferenceKey openSession{QStringLiteral("pos_open_session"), StoredForm::Text};
inline const PreferenceKey recentSales{QStringLiteral("pos_recent_sales"), StoredForm::JsonArray};
inline const PreferenceKey syncAlerts{QStringLiteral("pos_sync_alerts"), StoredForm::JsonArray};
// Rejected operations a member took out of the outbox, each with its alert; never
// trimmed.
inline const PreferenceKey setAsideOperations{QStringLiteral("pos_set_aside_operations"),
                                              StoredForm::JsonArray};
inline const PreferenceKey activated{QStringLiteral("pos_activated"), StoredForm::Boolean};
inline const PreferenceKey locale{QStringLiteral("pos_locale"), StoredForm::Text};

inline const QString accessToken = QStringLiteral("pos_access_token");
inline const QString refreshToken = QStringLiteral("pos_refresh_token");

// The secure key of a user's offline PIN.
inline QString offlinePin(const QString& userUuid) {
    return QStringLiteral("pos_offline_pin_") + userUuid;
}

} // namespace kavenori::keys
