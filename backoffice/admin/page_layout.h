#pragma once

// The frame of every admin page: the document in the reader's language and direction,
// the register's fonts and colours (admin.css), the bar with the store, the sections the
// member's role reaches, the language choice and signing out.

#include "backoffice/admin/admin_language.h"
#include "backoffice/admin/html.h"

#include <QString>

#include <initializer_list>

namespace kavenori::backoffice::admin {

struct AdminContext;

// A page of a signed-in member. `notice` is shown above the body (as an error when
// `noticeIsError`).
QString layout(const AdminContext& context, const QString& title, const Html& body,
               const QString& notice = {}, bool noticeIsError = false);
// A page before signing in: no bar, only the language choice.
QString bareLayout(Language language, const QString& title, const Html& body);

// The hidden field every form of a signed-in member carries.
Html csrfField(const AdminContext& context);
// A table's column: its heading, and whether it holds numbers (aligned as numbers are).
struct Column {
    const Text& heading;
    bool number = false;
};
// The heading cells of a table's columns, in the reader's language.
Html columnHeadings(const AdminContext& context, std::initializer_list<Column> columns);
// Links to the same page in each language.
Html languageLinks(Language current, const QString& back);

} // namespace kavenori::backoffice::admin
