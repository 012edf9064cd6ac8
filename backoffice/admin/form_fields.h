#pragma once

// Labelled form fields of the admin, each with the problem found with it (read out with
// the field by screen readers).

#include "backoffice/admin/admin_language.h"
#include "backoffice/admin/html.h"
#include "backoffice/catalogue/catalogue_problems.h"

#include <QString>

namespace kavenori::backoffice::admin {

struct InputSpec {
    QString name;
    QString label;
    QString value;
    QString type = QStringLiteral("text");
    QString extra; // attributes of this program's own, as in "required maxlength=\"64\""
};

// <label>, <input> and, when `problems` name the field, its problem.
Html inputField(Language language, const InputSpec& spec, const FieldProblems& problems);
// The problem named for `name`, said in `language`; empty when none.
QString problemFor(Language language, const QString& name, const FieldProblems& problems);

} // namespace kavenori::backoffice::admin

namespace kavenori::backoffice::admin {

struct Choice {
    QString value;
    QString label;
};

// <label> and <select>; `selected` is the value chosen.
Html selectField(const QString& name, const QString& label, const QList<Choice>& choices,
                 const QString& selected);

} // namespace kavenori::backoffice::admin
