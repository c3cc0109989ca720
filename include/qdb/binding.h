#pragma once

/// @file
/// Record binding: a table bound to the caller's own variables (CQDBTable with
/// its data items) and the free-standing field descriptor CQDBField.
#include "qdb/binding/item.h"
#include "qdb/binding/field.h"
#include "qdb/binding/table.h"
