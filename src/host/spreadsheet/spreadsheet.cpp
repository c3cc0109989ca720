/*
 * Opens an .xlsx file as a read-only zip archive and keeps the open archive, the sheet names and
 * the index of the active sheet. OpenXL fills all three from ReadWorkbook, and the other methods
 * select or report sheets from them. Names are held in UTF-8 and converted from and to the ANSI
 * code page at the class boundary. Running out of memory is reported as FALSE or an empty string,
 * not as an exception.
 */
#include "qdb/host/spreadsheet.h"

#include <new>

#include <zip.h>

#include "spreadsheet_workbook.h"
#include "host/text_convert.h"

namespace {

// Folds ASCII letters only: "DATA" equals "data", but bytes of multi-byte UTF-8 characters must
// match exactly. Folding never changes the length, so strings of different sizes can be rejected
// first.
bool EqualNoCase(const std::string &a, const std::string &b)
{
    auto fold = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (fold(static_cast<unsigned char>(a[i])) != fold(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

} // namespace

void CXLControl::ArchiveCloser::operator()(zip *archive) const
{
    // Opened read-only: discarding writes nothing back.
    zip_discard(archive);
}

CXLControl::CXLControl(BOOL) {}

CXLControl::~CXLControl() = default;

BOOL CXLControl::OpenXL(CString strPath, CString strSheet)
{
    // Closing first means that a failed open leaves the control empty, not on the previous file.
    QuitXL();
    try {
        const std::string path = qdb_host::AnsiToUtf8(strPath);
        int error = 0;
        std::unique_ptr<zip, ArchiveCloser> archive(zip_open(path.c_str(), ZIP_RDONLY, &error));
        // Read into a local, so that a workbook refused halfway leaves no partial list in the
        // members.
        qdb::xlsx::Workbook workbook;
        if (!archive || !qdb::xlsx::ReadWorkbook(archive.get(), workbook))
            return FALSE;
        m_archive = std::move(archive);
        m_sheetNames = std::move(workbook.sheetNames);
        m_nActiveSheet = workbook.activeSheet;
    } catch (const std::bad_alloc &) {
        return FALSE;
    }
    // An empty sheet name keeps the active sheet stored in the workbook; an unknown one fails the
    // whole open.
    if (!strSheet.IsEmpty() && !SetActiveSheet(strSheet)) {
        QuitXL();
        return FALSE;
    }
    return TRUE;
}

// The first matching name wins; when none matches, the selection stays as it was.
BOOL CXLControl::SetActiveSheet(const CString &strSheet)
{
    try {
        const std::string wanted = qdb_host::AnsiToUtf8(strSheet);
        for (size_t i = 0; i < m_sheetNames.size(); ++i) {
            if (EqualNoCase(m_sheetNames[i], wanted)) {
                m_nActiveSheet = static_cast<int>(i);
                return TRUE;
            }
        }
    } catch (const std::bad_alloc &) {
    }
    return FALSE;
}

void CXLControl::QuitXL()
{
    m_archive.reset();
    m_sheetNames.clear();
    m_nActiveSheet = -1;
}

CString CXLControl::GetSheetName(int nIndex) const
{
    // Also catches the -1 that QuitXL leaves as active index, so GetActiveSheetName gives an empty
    // string after closing.
    if (nIndex < 0 || nIndex >= GetSheetCount())
        return CString();
    try {
        return CString(qdb_host::Utf8ToAnsi(m_sheetNames[static_cast<size_t>(nIndex)].c_str()));
    } catch (const std::bad_alloc &) {
        return CString();
    }
}

CString CXLControl::GetActiveSheetName() const { return GetSheetName(m_nActiveSheet); }
