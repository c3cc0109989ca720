#pragma once

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// The library's registration as an extension module.

/// TRUE while the library is registered with the platform layer as an
/// extension module: from the library's load until its unload.
QDB_EXPORT BOOL AfxIsExtensionModuleRegistered();
