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

void CDBBind::_ShowTraceMsgStatus(const CString &strFuncName, unsigned long nID, eELEMENTSTATUS eStatus,
                                  const CString &strMsg)
{
    if (!g_traceSink)
        return;
    CString strStatus;
    _GetElementStatusName(eStatus, strStatus);
    g_traceSink(strFuncName, nID, strStatus, strMsg);
}

void CDBBind::_ShowTraceMsgGeneral(const CString &strFuncName, unsigned long nID, const CString &strMsg)
{
    if (g_traceSink)
        g_traceSink(strFuncName, nID, nullptr, strMsg);
}
