/*
 * Builds the parts of a back office in declaration order, each from the options and the parts
 * above it, and destroys them in reverse. Moving a member above one it is built from would hand it
 * an object not yet constructed. The database is only constructed here: BackOfficeServer::start()
 * opens it before anything uses the parts.
 */
#pragma once

// Everything one back office holds, wired together over its database.

#include "backoffice/audit_log.h"
#include "backoffice/auth/accounts.h"
#include "backoffice/auth/admin_sessions.h"
#include "backoffice/auth/sessions.h"
#include "backoffice/auth/sign_in_throttle.h"
#include "backoffice/catalogue/catalogue_search.h"
#include "backoffice/catalogue/change_feed.h"
#include "backoffice/catalogue/office_catalogue.h"
#include "backoffice/catalogue/office_product_records.h"
#include "backoffice/catalogue/stock_book.h"
#include "backoffice/database/database.h"
#include "backoffice/http/test_hooks.h"
#include "backoffice/operations/operations.h"
#include "backoffice/operations/upload_queue.h"
#include "backoffice/server_log.h"
#include "backoffice/server_options.h"
#include "backoffice/stores/branches.h"
#include "backoffice/stores/staff.h"

namespace kavenori::backoffice {

// Sessions and SignInThrottle keep a reference to the database member, so a copy of them would
// still point into the first object. Pass the whole by pointer or reference.
struct BackOffice {
    explicit BackOffice(const ServerOptions& serverOptions) : options(serverOptions) {}

    // Stays first: the initializers below read this copy, not the constructor's argument.
    ServerOptions options;
    ServerLog log{options.log};
    Database database;
    ChangeFeed feed{database};
    StockBook stock{database, feed};
    Accounts accounts{database, options.passwordIterations};
    // The rules are filled by position and are all ints: swapped values would still compile.
    Sessions sessions{database,
                      {options.accessTokenSeconds, options.refreshTokenSeconds,
                       options.refreshReuseGraceSeconds}};
    SignInThrottle throttle{database,
                            {options.accountFailuresAllowed, options.addressFailuresAllowed,
                             options.signInLockSeconds}};
    AdminSessions adminSessions{database, {options.adminIdleSeconds, options.adminLifetimeSeconds}};
    Staff staff{database, accounts, sessions, adminSessions};
    AuditLog audit{database};
    Branches branches{database};
    OfficeCatalogue catalogue{database, feed};
    CatalogueSearch catalogueSearch{database};
    OfficeProductRecords records{database};
    Operations operations{database, accounts, branches, catalogue, stock, feed, log};
    UploadQueue uploads{operations};
    TestHooks hooks;
};

} // namespace kavenori::backoffice
