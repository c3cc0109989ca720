#pragma once

#include <string>

// Each chapter of the tour shows one family of the library, working in `folder`,
// and prints every step in plain words. A chapter returns false when a step fails.
namespace tour {

void Step(const char *format, ...) __attribute__((format(printf, 1, 2)));
void Chapter(const char *title);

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
