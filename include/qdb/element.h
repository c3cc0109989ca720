#pragma once

/// @file
/// Element binding: many application elements (added, modified, deleted) kept
/// by id and written to one table of an ODBC data source in batches.
#include "qdb/element/bind.h"
#include "qdb/element/interface.h"
