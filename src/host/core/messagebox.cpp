/*
 * Sends both forms of AfxMessageBox to one replaceable handler shared by the whole process. By
 * default the text goes to standard error and the answer is IDOK.
 */
#include "qdb/host/messagebox.h"

#include <cstdio>

namespace {

int WriteToStandardError(const char *text, UINT, UINT)
{
    std::fprintf(stderr, "%s\n", text ? text : "");
    return IDOK;
}

AFX_MESSAGEBOX_HANDLER g_handler = WriteToStandardError;

const char *FrameworkPrompt(UINT promptId)
{
    switch (promptId) {
    case AFX_IDP_NO_ERROR_AVAILABLE: return "No error message is available.";
    default: return "";
    }
}

} // namespace

AFX_MESSAGEBOX_HANDLER AfxSetMessageBoxHandler(AFX_MESSAGEBOX_HANDLER handler)
{
    AFX_MESSAGEBOX_HANDLER previous = g_handler;
    // Null restores the default, so g_handler can be called without a test.
    g_handler = handler ? handler : WriteToStandardError;
    return previous;
}

// The handler's third argument is the prompt id, 0 for a caller's own text; the help context is
// dropped.
int AfxMessageBox(LPCTSTR text, UINT type, UINT) { return g_handler(text, type, 0); }

int AfxMessageBox(UINT promptId, UINT type, UINT) { return g_handler(FrameworkPrompt(promptId), type, promptId); }
