/*
 * Fields are written as markup with their problem inside the label. inputField asks problemFor for
 * a text and derives the error class, the aria attributes and the message from it, so the three
 * agree. spec.type and spec.extra go in unescaped and must be the program's own literals.
 */
#include "backoffice/admin/form_fields.h"

#include "backoffice/admin/problem_texts.h"

namespace kavenori::backoffice::admin {

// The first problem whose column equals the field's name exactly is used; later ones for the same
// column are passed over.
QString problemFor(Language language, const QString& name, const FieldProblems& problems) {
    for (const FieldProblem& problem : problems)
        if (problem.column == name)
            return problemText(language, problem);
    return {};
}

Html inputField(Language language, const InputSpec& spec, const FieldProblems& problems) {
    const QString problem = problemFor(language, spec.name, problems);
    Html field;
    field.raw("<label class=\"field")
        .raw(problem.isEmpty() ? "\">" : " invalid\">")
        .raw("<span>")
        .text(spec.label)
        .raw("</span><input type=\"")
        .raw(spec.type)
        .raw("\" name=\"")
        .text(spec.name)
        .raw("\" id=\"")
        .text(spec.name)
        .raw("\" value=\"")
        .text(spec.value)
        .raw("\" ")
        .raw(spec.extra);
    // A field named price points to price-problem, the id given to the message below; the two must
    // be built alike or screen readers lose the link.
    if (!problem.isEmpty())
        field.raw(" aria-invalid=\"true\" aria-describedby=\"").text(spec.name).raw("-problem\"");
    field.raw(">");
    if (!problem.isEmpty())
        field.raw("<span class=\"problem\" id=\"")
            .text(spec.name)
            .raw("-problem\">")
            .text(problem)
            .raw("</span>");
    field.raw("</label>");
    return field;
}

} // namespace kavenori::backoffice::admin

namespace kavenori::backoffice::admin {

Html selectField(const QString& name, const QString& label, const QList<Choice>& choices,
                 const QString& selected) {
    Html field;
    field.raw("<label class=\"field\"><span>")
        .text(label)
        .raw("</span><select name=\"")
        .text(name)
        .raw("\">");
    // If no value equals `selected`, no option is marked and the browser starts on the first.
    for (const Choice& choice : choices)
        field.raw("<option value=\"")
            .text(choice.value)
            .raw(choice.value == selected ? "\" selected>" : "\">")
            .text(choice.label)
            .raw("</option>");
    field.raw("</select></label>");
    return field;
}

} // namespace kavenori::backoffice::admin
