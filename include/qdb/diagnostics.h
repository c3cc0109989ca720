#pragma once

#include "qdb/export.h"
#include "qdb/host/types.h"

/// @file
/// One diagnostics handler for the whole process, which every family of the
/// library tells of each failure, and, when asked, of each statement it runs.
///
/// A failure is an error of the engine or of an ODBC driver, or a refusal of
/// the library (a call made in the wrong state, an argument it cannot use),
/// whether the caller is told by a raise, a false, a code or a BOOL. An answer
/// is not a failure: IsExistTable answering false, a cursor at its end or a
/// query finding no row tell the handler nothing. Failures the library expects
/// and absorbs itself (a probe that a column exists, the clean-up after a
/// failure already told) are not reported either. Each failure is told once,
/// where it arises; the outermost library call in progress on the thread
/// names it (a missing column in a CQDBTable filter is told as CQDBTable::Query).
///
/// What the handler receives never holds the library's own secrets: no
/// connection password, not the element binder's password setting. It does
/// hold the application's own SQL, with every value the application or the
/// library placed into that text (the statements of the record binding and
/// the element binder carry the application's data as literals): treat it as
/// the application's data.
///
/// The handler runs on the thread of the failing call, possibly on several
/// threads at once, and must not call back into the library: a failure that
/// such a call causes on the same thread is dropped, not reported. Whatever it
/// throws is caught and dropped (a framework exception released), so nothing
/// crosses the engine's or the driver's C frames.

/// The family of the library that a diagnostic comes from.
enum QDBDIAG_FAMILY {
    QDBDIAG_EMBEDDED = 1, ///< CQDB, its cursors, statements, transactions and transfers
    QDBDIAG_QUERYBUILDER, ///< CQDBQuery
    QDBDIAG_BINDING,      ///< CQDBTable
    QDBDIAG_GRIDSTORE,    ///< CDBControl
    QDBDIAG_ODBC,         ///< CDBConn and CDBRs
    QDBDIAG_ELEMENT       ///< CDBBind
};

/// What a diagnostic tells.
enum QDBDIAG_KIND {
    /// The engine or the driver reported a failure: nCode is its code
    /// (embedded families and grid store: the engine's primary result code;
    /// ODBC and element binder: the SQLRETURN of the failed call).
    QDBDIAG_ERROR = 1,
    /// The library refused without the engine or the driver being at fault:
    /// nCode is what the caller is given (-1 for a raise of the library's own,
    /// FALSE for a BOOL or bool answer, the grid store's code).
    QDBDIAG_REFUSAL,
    /// A statement ran (the statement trace, see QDBSetStatementTrace).
    QDBDIAG_STATEMENT
};

/// One diagnostic. The texts are valid only during the handler's call and are
/// never NULL ("" when there is nothing to say).
struct QDBDIAGNOSTIC {
    QDBDIAG_KIND eKind;     ///< what this diagnostic tells
    QDBDIAG_FAMILY eFamily; ///< the family of the outermost library call in progress
    /// The library call in progress, as "Class::Member" (ASCII).
    const char *pszOperation;
    /// The code (see QDBDIAG_KIND); 0 for a statement.
    int nCode;
    /// The engine's extended result code (read with sqlite3_extended_errcode;
    /// extended codes are never switched on), or the ODBC driver's native
    /// error; 0 where there is none.
    int nExtendedCode;
    /// The ODBC SQLSTATE of the driver's first diagnostic record (five
    /// characters); "" for the other families and for refusals.
    const char *pszState;
    /// The engine's message (UTF-8, which may quote the caller's own bytes, such
    /// as a name from the SQL text, unconverted), the ODBC driver's message as
    /// the driver gives it, or the library's reason for a refusal (ASCII).
    const char *pszMessage;
    /// The SQL text that failed or ran, byte for byte as it reached the engine
    /// or the driver; "" where no statement is concerned.
    const char *pszSql;
    /// How long the statement ran, in nanoseconds (QDBDIAG_STATEMENT; the
    /// engine's clock of a CQDB connection counts whole milliseconds, so a
    /// quick statement there shows 0); 0 for a failure.
    __int64 nDurationNanoseconds;
};

/// A diagnostics handler: receives one diagnostic per call.
typedef void (*QDB_DIAGNOSTICS_HANDLER)(const QDBDIAGNOSTIC *pDiagnostic);

/// Installs the process's diagnostics handler (NULL removes it, and nothing is
/// reported) and returns the one it replaces. The handler is kept in an atomic
/// pointer, so it may be set from any thread at any time; a handler being
/// replaced may still be running on another thread. Without a handler the
/// library does no work for diagnostics.
QDB_EXPORT QDB_DIAGNOSTICS_HANDLER QDBSetDiagnosticsHandler(QDB_DIAGNOSTICS_HANDLER pfnHandler);

/// Switches the statement trace on (TRUE) or off (FALSE, the default) and
/// returns the previous setting. While it is on and a handler is installed,
/// the handler receives a QDBDIAG_STATEMENT for every SQL text that runs, with
/// its duration: on a CQDB connection when the statement ends (the engine's
/// profile callback, with the statement's text as the engine keeps it and
/// parameters as "?", never their values), on the grid store's connection and
/// on ODBC when the execution returns. A connection takes up
/// the setting at its next compiled statement. While the trace is on, the
/// library's trace callback replaces any that the application set on a CQDB
/// connection through its borrowed engine handle (CQDB::GetDBHandle);
/// switching the trace off removes the library's callback, and the
/// application sets its own again. The grid store and ODBC time their
/// statements themselves and leave the engine's and the driver's trace alone.
QDB_EXPORT BOOL QDBSetStatementTrace(BOOL bTrace);
