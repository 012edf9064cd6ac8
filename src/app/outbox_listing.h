#pragma once

// The list the pending chip opens: what each operation is, when it was made, where
// it stands, and what the back office said of it.

#include "pos_dialogs.h"

#include <QJsonArray>

namespace kavenori {

// The outbox's operations, oldest first, each waiting to be sent or rejected (with
// its alert's message); then the stock conflicts among the alerts, newest first;
// then the operations set aside, oldest first. Rejected operations can be set
// aside when the member's role allows it.
OutboxListing outboxListing(const QString& language, const QJsonArray& outbox,
                            const QJsonArray& alerts, const QJsonArray& setAside, bool mayEdit);

} // namespace kavenori
