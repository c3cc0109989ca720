#pragma once

#include "qdb/host/types.h"

// The ODBC installer (internal): SQLConfigDataSource of unixODBC's installer
// library, which is loaded on first use, with the Linux stand-in for drivers
// that have no setup library.
//
// For a driver whose odbcinst.ini entry names a Setup library exporting
// ConfigDSN, the installer's SQLConfigDataSource runs and its answer stands.
// For a registered driver without one (every driver Debian ships), the data
// source is written the way a driver's setup would: SQLWriteDSNToIni and one
// SQLWritePrivateProfileString per attribute, in system mode for
// ODBC_ADD_SYS_DSN and user mode for ODBC_ADD_DSN, each attribute also under
// the key psqlODBC or the mdbtools driver reads instead. A password is not
// written into the ini file (it would lie there in clear); connections pass it
// when they connect. A CREATE_DB request fails (no Jet file can be made here).
// An unregistered driver or a missing installer fails.
//
// attributes: "key=value" texts, each ending in a zero byte, the list ending
// in one more zero byte; a single text may hold several pairs separated by ";".
// Serialised internally; callable from any thread.
namespace qdb_odbc {

bool OdbcConfigDataSource(WORD request, const char *driver, const char *attributes);

// Test hook: the installer library to load from now on instead of
// libodbcinst.so.2 (nullptr restores it); the library loaded so far is released.
void SetOdbcInstallerLibraryForTesting(const char *path);

} // namespace qdb_odbc
