#pragma once

// What every admin page knows of its request once its member is signed in, and the guard
// each page goes through: a current admin session (else the sign-in page), a store the
// member administers, a role that reaches the page's section (else 403), and for a form
// sent (POST) its token against cross-site requests (else 403).
//
// Who reaches what, in a store:
//  - no role, or "settings": everything;
//  - "catalogue": the catalogue, its import and export, and stock;
//  - "cashier", or any other role: nothing (they sell on registers).

#include "backoffice/admin/admin_language.h"
#include "backoffice/admin/form_data.h"
#include "backoffice/auth/admin_sessions.h"
#include "backoffice/http/api_answer.h"

#include <QList>
#include <QString>

#include <functional>
#include <optional>

namespace kavenori::backoffice {
struct BackOffice;
}

namespace kavenori::backoffice::admin {

enum class Section { Catalogue, Stock, Staff, Branches, Sales, CashSessions, Rejected, Audit };

bool roleReaches(const std::optional<QString>& role, Section section);

struct StoreChoice {
    qint64 id = 0;
    QString uuid, name;
    std::optional<QString> role;
};

// The stores the user administers (a role that reaches at least the catalogue).
QList<StoreChoice> administeredStores(const BackOffice& office, qint64 userId);

// The reader's language: the one chosen once, kept in a cookie.
Language languageOf(const ApiRequest& request);

struct AdminContext {
    const ApiRequest& request;
    BackOffice& office;
    Language language;
    QByteArray token; // the session's, from its cookie
    AdminSession session;
    QString userName;
    StoreChoice store;
    QList<StoreChoice> stores;
    Section section;
    FormData form; // what a POST sent; empty for a GET

    QString t(const Text& text) const { return tr(language, text); }
    bool reaches(Section other) const { return roleReaches(store.role, other); }
};

using AdminWork = std::function<RouteAnswer(AdminContext& context)>;

// A page (GET): `work` runs once the member may see it.
RouteAnswer adminPage(BackOffice& office, const ApiRequest& request, Section section,
                      const AdminWork& work);
// A form sent (POST): the same, and the form's token must be the session's.
RouteAnswer adminAction(BackOffice& office, const ApiRequest& request, Section section,
                        const AdminWork& work);

// A page that says why the request was refused.
WebAnswer refusalPage(Language language, int status, const QString& message);

} // namespace kavenori::backoffice::admin
