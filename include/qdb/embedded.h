#pragma once

/// @file
/// The embedded-database classes: connection, cursor, byte buffer, error type,
/// transactions and text conversion.
#include "qdb/embedded/exception.h"
#include "qdb/embedded/unicode.h"
#include "qdb/embedded/blob.h"
#include "qdb/embedded/recordset.h"
#include "qdb/embedded/statement.h"
#include "qdb/embedded/database.h"
#include "qdb/embedded/transaction.h"
