# The C libraries the layers call directly, found through pkg-config.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
pkg_check_modules(QDB_SQLITE3 REQUIRED IMPORTED_TARGET sqlite3)
pkg_check_modules(QDB_ODBC REQUIRED IMPORTED_TARGET odbc)
pkg_check_modules(QDB_MDB REQUIRED IMPORTED_TARGET libmdb)
pkg_check_modules(QDB_ZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(QDB_EXPAT REQUIRED IMPORTED_TARGET expat)
