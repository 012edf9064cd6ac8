#pragma once

// Signing in to the admin and out of it, the language choice and the store switch.

#include "backoffice/http/api_answer.h"

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

RouteAnswer signInPage(BackOffice& office, const ApiRequest& request);
RouteAnswer signIn(BackOffice& office, const ApiRequest& request);
RouteAnswer signOut(BackOffice& office, const ApiRequest& request);
WebAnswer chooseLanguage(const ApiRequest& request);
RouteAnswer chooseStore(BackOffice& office, const ApiRequest& request);

} // namespace kavenori::backoffice::admin
