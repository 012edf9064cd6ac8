#pragma once

namespace kavenori::backoffice {

class Database;

// Creates the tables and indexes that do not exist yet.
void createSchema(const Database& database);

} // namespace kavenori::backoffice
