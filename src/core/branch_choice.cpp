/*
 * Picks one branch from a list through successively looser tests.
 */
#include "branch_choice.h"

#include "json_read.h"

namespace kavenori {

QJsonObject branchToLoad(const QJsonArray& branches, const std::optional<QString>& wanted) {
    if (wanted) {
        for (const QJsonValue& branch : branches) {
            if (json::uuidText(branch) == *wanted)
                return branch.toObject();
        }
    }
    for (const QJsonValue& branch : branches) {
        // Only a JSON true matches; a missing flag or a string does not.
        if (branch.toObject().value(QStringLiteral("isWebFulfillment")) == QJsonValue(true))
            return branch.toObject();
    }
    // first() needs a non-empty array.
    return branches.first().toObject();
}

} // namespace kavenori
