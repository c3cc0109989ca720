#pragma once

/// @file
/// Everything qdb offers; applications include this one header.
#include "qdb/host.h"
#include "qdb/diagnostics.h"
#include "qdb/embedded.h"
#include "qdb/odbc.h"
#include "qdb/querybuilder.h"
#include "qdb/binding.h"
#include "qdb/gridstore.h"
#include "qdb/element.h"
#include "qdb/version.h"
