#pragma once

// The platform layer: the framework's types and facilities on Linux.
#include "qdb/host/types.h"
#include "qdb/host/string.h"
#include "qdb/host/codepage.h"
#include "qdb/host/messagebox.h"
#include "qdb/host/time.h"
#include "qdb/host/longbinary.h"
