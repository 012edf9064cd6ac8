#pragma once

#include <QString>

namespace kavenori {

// How a preference is kept: plain text, a boolean, or JSON text of a given shape.
enum class StoredForm { Text, Boolean, JsonArray, JsonObject, JsonObjectOrNull };

struct PreferenceKey {
    QString name;
    StoredForm form;
};

} // namespace kavenori
