#pragma once

#include <memory>
#include <string>
#include <vector>

#include "qdb/export.h"
#include "qdb/host/string.h"
#include "qdb/host/types.h"

/// @file
/// The spreadsheet report class, reading .xlsx workbooks.

/// CXLControl: the application's spreadsheet report class. It opens an .xlsx
/// workbook (Office Open XML) for reading, knows its sheets by name and which
/// one is active. Like a spreadsheet application that quits without saving, it
/// never writes the workbook file: the active sheet lives in this object only.
/// The object owns the open archive until QuitXL or its destruction; one thread
/// at a time. No spreadsheet application is started: the workbook is read
/// directly, and only the .xlsx format is understood.
class QDB_EXPORT CXLControl {
public:
    /// bVisible: a spreadsheet application would show its window; there is none here.
    explicit CXLControl(BOOL bVisible = FALSE);
    /// Closes the workbook.
    virtual ~CXLControl();
    /// @{
    /// Not copyable.
    CXLControl(const CXLControl &) = delete;
    CXLControl &operator=(const CXLControl &) = delete;
    /// @}

    /// Opens the workbook at strPath (closing any open one) and reads its sheet
    /// names; when strSheet is not empty, that sheet is made active as well.
    /// Returns FALSE, with no workbook open, when the file is missing, is not a
    /// workbook, or has no sheet named strSheet; also for a workbook beyond
    /// what any spreadsheet application writes (more than 65,535 sheets, 4 MiB
    /// of sheet names, a workbook part of 64 MiB unpacked) and when memory runs
    /// out. None of these members throws.
    virtual BOOL OpenXL(CString strPath, CString strSheet);
    /// Makes the named sheet active (names compare without letter case, as the
    /// spreadsheet application does); FALSE, changing nothing, when there is none.
    virtual BOOL SetActiveSheet(const CString &strSheet);
    /// Closes the workbook without saving anything.
    virtual void QuitXL();

    /// Whether a workbook is open.
    BOOL IsOpen() const { return m_archive != nullptr; }
    /// The number of sheets of the open workbook (0 when none is open).
    int GetSheetCount() const { return static_cast<int>(m_sheetNames.size()); }
    /// In the ANSI code page; the empty text outside 0 to GetSheetCount() - 1
    /// (and when memory runs out).
    CString GetSheetName(int nIndex) const;
    /// The active sheet's name; the empty text when no workbook is open.
    CString GetActiveSheetName() const;

private:
    struct ArchiveCloser {
        void operator()(struct zip *archive) const;
    };

    std::unique_ptr<struct zip, ArchiveCloser> m_archive;
    std::vector<std::string> m_sheetNames; // UTF-8, in workbook order
    int m_nActiveSheet = -1;
};
