#pragma once

/// @file
/// The platform layer: the framework's types and facilities on Linux.
#include "qdb/host/types.h"
#include "qdb/host/string.h"
#include "qdb/host/codepage.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/time.h"
#include "qdb/host/longbinary.h"
#include "qdb/host/object.h"
#include "qdb/host/collections.h"
#include "qdb/host/files.h"
#include "qdb/host/module.h"
#include "qdb/host/filedialog.h"
#include "qdb/host/gridctrl.h"
#include "qdb/host/spreadsheet.h"
#include "qdb/host/dao.h"
