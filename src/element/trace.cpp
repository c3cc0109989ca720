#include "trace.h"

#include "qdb/element.h"

namespace {
QDB_ELEMENT_TRACE_SINK g_traceSink = nullptr;
}

QDB_ELEMENT_TRACE_SINK QdbSetElementTraceSink(QDB_ELEMENT_TRACE_SINK sink)
{
    QDB_ELEMENT_TRACE_SINK previous = g_traceSink;
    g_traceSink = sink;
    return previous;
}

void CDBBind::_ShowTraceMsgStatus(const char *pszFuncName, unsigned long nID, eELEMENTSTATUS eStatus,
                                  const char *pszMsg)
{
    if (!g_traceSink)
        return;
    // A status name is short enough for a CString to keep without memory of its own.
    CString strStatus;
    _GetElementStatusName(eStatus, strStatus);
    g_traceSink(pszFuncName, nID, strStatus, pszMsg);
}

void CDBBind::_ShowTraceMsgGeneral(const char *pszFuncName, unsigned long nID, const char *pszMsg)
{
    if (g_traceSink)
        g_traceSink(pszFuncName, nID, nullptr, pszMsg);
}
