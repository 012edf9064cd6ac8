#pragma once

#include <QString>

namespace kavenori {

// How a preference is kept: plain text, a boolean, or JSON text of a given shape
// (Records: an array of records, held in memory as its text).
enum class StoredForm { Text, Boolean, JsonArray, JsonObject, JsonObjectOrNull, Records };

struct PreferenceKey {
    QString name;
    StoredForm form;
};

} // namespace kavenori
