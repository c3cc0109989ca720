#pragma once

/// @file
/// ODBC server access: a connection with transactions and data-source
/// registration, and result sets with typed reads.
#include "qdb/odbc/connection.h"
#include "qdb/odbc/recordset.h"
