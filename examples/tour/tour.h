#pragma once

#include <string>

class CQDBException;

// Each chapter of the tour shows one family of the library, working in `folder`,
// and prints every step in plain words. A chapter returns false when a step fails.
namespace tour {

void Step(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Chapter(const char *title);
// Private ODBC ini files in folder/odbc registering the SQLite ODBC driver as
// "SQLite3", selected for the whole process before its first ODBC call; the
// ODBC chapters share them. False when the driver is not installed.
bool UseTourOdbcFiles(const std::string &folder);
// Prints what a database exception says, releases it and answers false, so a
// chapter can end with `catch (CQDBException *e) { return tour::Failed(e); }`.
bool Failed(CQDBException *e);

} // namespace tour

// The platform layer: code pages, archives, the maps' walk order, file attributes.
bool TourHost(const std::string &folder);
// Embedded database files: a table written with SQL and read back through a cursor.
bool TourEmbedded(const std::string &folder);
// Prepared statements, the statement builder, the schema of a file and an export.
bool TourStatements(const std::string &folder);
// The grid-table store: a table loaded, a row changed, the schema listed, a grid filled.
bool TourGridStore(const std::string &folder);
// Record binding: a class whose members are the columns of a table.
bool TourBinding(const std::string &folder);
// ODBC data sources: a connection through the SQLite ODBC driver, a transaction, typed reads.
bool TourOdbc(const std::string &folder);
// Element binding: elements added, changed and deleted, written in batches to a table
// whose columns a Jet file describes.
bool TourElement(const std::string &folder);
