#pragma once

#include <optional>

namespace kavenori::backoffice {

class Database;

// Creates the tables of a new database, or upgrades an existing one to the layout this
// back office reads; throws DatabaseError when it cannot. `upToLayout` stops at an earlier
// layout (tests of the upgrades).
void createSchema(const Database& database, std::optional<int> upToLayout = std::nullopt);

} // namespace kavenori::backoffice
