/*
 * Turns the store's branches and registers into the choices of a select field, and turns a uuid
 * coming back from a request into a database id. Both directions pass the id of the context's
 * store, which keeps them to that store's records.
 */
#include "backoffice/admin/store_choices.h"

#include "backoffice/admin/admin_request.h"
#include "backoffice/back_office.h"

namespace kavenori::backoffice::admin {

// The code follows the name, as in "Centre (C1)", so branches of the same name can be told apart.
QList<Choice> branchChoices(const AdminContext& context, const QString& everyLabel) {
    QList<Choice> choices;
    if (!everyLabel.isEmpty())
        choices.append({QString(), everyLabel});
    for (const BranchSummary& branch : context.office.branches.summaries(context.store.id))
        choices.append({branch.uuid, QStringLiteral("%1 (%2)").arg(branch.name, branch.code)});
    return choices;
}

// One flat list, branch by branch. A branch without registers adds nothing to it.
QList<Choice> registerChoices(const AdminContext& context, const QString& everyLabel) {
    QList<Choice> choices;
    if (!everyLabel.isEmpty())
        choices.append({QString(), everyLabel});
    for (const BranchSummary& branch : context.office.branches.summaries(context.store.id))
        for (const RegisterSummary& register_ : branch.registers)
            choices.append(
                {register_.uuid, QStringLiteral("%1 — %2").arg(branch.name, register_.name)});
    return choices;
}

// The uuid is lowercased first, so its letter case in an address or form does not matter.
std::optional<qint64> branchNamed(const AdminContext& context, const QString& uuid) {
    return context.office.branches.branchInStore(context.store.id, uuid.toLower());
}

std::optional<qint64> registerNamed(const AdminContext& context, const QString& uuid) {
    return context.office.branches.registerInStore(context.store.id, uuid);
}

} // namespace kavenori::backoffice::admin
