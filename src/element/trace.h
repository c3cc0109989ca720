#pragma once

// The binder's trace hooks have no effect of their own. A test (or a debugging
// session) may install a sink that receives every trace point: operation name,
// element id, status name ("ADD", ...; nullptr for the general hook) and
// message. No trace point carries the connection password. Not thread-safe:
// install the sink before binders run.
typedef void (*QDB_ELEMENT_TRACE_SINK)(const char *funcName, unsigned long nID, const char *statusName,
                                       const char *message);

// Installs a sink (nullptr removes it) and returns the one it replaces.
QDB_ELEMENT_TRACE_SINK QdbSetElementTraceSink(QDB_ELEMENT_TRACE_SINK sink);
