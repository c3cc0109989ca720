#pragma once

/// @file
/// The statement builder: INSERT, UPDATE, DELETE and SELECT text for one table.
#include "qdb/querybuilder/query.h"
