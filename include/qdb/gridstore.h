#pragma once

/// @file
/// The grid-table store: a matrix of text cells loaded from and written to the
/// tables of an embedded database file, and copied into a grid control.
#include "qdb/gridstore/stringdb.h"
#include "qdb/gridstore/dbcontrol.h"
