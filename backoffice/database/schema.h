#pragma once

namespace kavenori::backoffice {

class Database;

// Creates the tables of a new database, or checks that an existing one has the layout
// this back office reads; throws DatabaseError otherwise.
void createSchema(const Database& database);

} // namespace kavenori::backoffice
