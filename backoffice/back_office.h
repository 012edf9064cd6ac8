#pragma once

// Everything one back office holds, wired together over its database.

#include "backoffice/accounts.h"
#include "backoffice/branches.h"
#include "backoffice/catalogue.h"
#include "backoffice/change_feed.h"
#include "backoffice/database.h"
#include "backoffice/operations.h"
#include "backoffice/product_records.h"
#include "backoffice/server_log.h"
#include "backoffice/server_options.h"
#include "backoffice/sessions.h"
#include "backoffice/sign_in_throttle.h"
#include "backoffice/stock_book.h"
#include "backoffice/test_hooks.h"

namespace kavenori::backoffice {

struct BackOffice {
    explicit BackOffice(const ServerOptions& serverOptions) : options(serverOptions) {}

    ServerOptions options;
    ServerLog log{options.log};
    Database database;
    ChangeFeed feed{database};
    StockBook stock{database, feed};
    Accounts accounts{database, options.passwordIterations};
    Sessions sessions{database,
                      {options.accessTokenSeconds, options.refreshTokenSeconds,
                       options.refreshReuseGraceSeconds}};
    SignInThrottle throttle{database,
                            {options.accountFailuresAllowed, options.addressFailuresAllowed,
                             options.signInLockSeconds}};
    Branches branches{database};
    Catalogue catalogue{database, feed};
    ProductRecords records{database};
    Operations operations{database, branches, catalogue, stock, feed, log};
    TestHooks hooks;
};

} // namespace kavenori::backoffice
