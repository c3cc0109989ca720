// The chapter on record binding: a class derived from CQDBTable binds its own
// member variables to a table, creates it, fills it, queries it with a filter
// and a sort, walks and edits it; a newer version of the class with one more
// variable reopens the file, which reconciles the table; a view shows it
// under other headings.
#include <string>

#include <qdb/qdb.h>

#include "tour.h"

namespace {

// Settings of a pump, kept in one column as the bytes its Serialize writes.
struct PumpSettings : CObject {
    int speedPercent = 0;
    CString mode;

    // Both directions live in this one routine, so the two branches must name the same members in
    // the same order: the archive holds bare values with no names. A member added to one branch
    // alone would shift every value read after it.
    void Serialize(CArchive &ar) override
    {
        if (ar.IsStoring())
            ar << speedPercent << mode;
        else
            ar >> speedPercent >> mode;
    }
};

// One pump per record: the members are the record.
class PumpTable : public CQDBTable {
public:
    // Each column is tied to the address of a member of this very object. That is why the code
    // below can assign plain members and call Update, and why moving to a record changes what Show
    // prints. The columns are created in a table that other code reads by these names, so a
    // renamed item is a different column.
    PumpTable()
    {
        RegisterTable("PUMPS");
        RegisterDataItem("TAG", QDBITEM_STRING, &m_strTag);
        RegisterDataItem("STAGE", QDBITEM_INT, &m_nStage);
        RegisterDataItem("FLOW", QDBITEM_DOUBLE, &m_dFlow);
        RegisterDataItem("RUNNING", QDBITEM_BOOL, &m_bRunning);
        RegisterDataItem("SETTINGS", QDBITEM_OBJECT, &m_settings);
    }

    // Prints the members as they stand now, which are the values of the current record only after
    // a move or a query has loaded them.
    void Show(const char *prefix)
    {
        tour::Step("%s%s: stage %d, %.1f m3/h, %s, speed %d%% (%s)", prefix, m_strTag.GetString(), m_nStage, m_dFlow,
                   m_bRunning ? "running" : "stopped", m_settings.speedPercent, m_settings.mode.GetString());
    }

    // A temporary view: the tag headed PUMP, the stage left out.
    bool ShowView()
    {
        QDBALIAS_ITEM pump;
        pump.strAlias = "Pump";
        SetFieldAlias("TAG", pump);
        QDBALIAS_ITEM hidden;
        hidden.bAliasOnly = true;
        SetFieldAlias("STAGE", hidden);
        // The filter and the sort are SQL fragments without WHERE or ORDER BY. Of the sample pumps
        // only P-102 is stopped, so three rows are expected.
        if (!CreateView("PUMP_VIEW", "RUNNING = 1", "TAG", true))
            return false;
        CQDBRecordSet rs = GetRecordSetFromView("PUMP_VIEW");
        CString headings;
        for (int i = 0; i < rs.GetFieldCount(); ++i)
            headings += (i ? ", " : "") + rs.GetFieldName(i);
        tour::Step("the view PUMP_VIEW shows the running pumps under the headings %s", headings.GetString());
        tour::Step("its column PUMP comes from column %d of the table", GetViewFieldOrignalIndex("PUMP"));
        // Columns are numbered as the view shows them: with STAGE left out, FLOW is column 1,
        // though it is registered third.
        while (rs.Fetch())
            tour::Step("  %s  %s m3/h", rs.GetValueText(0).GetString(), rs.GetValueText(1).GetString());
        // The cursor is ended before the drop, so that no statement is still open on the view.
        rs.Finalize();
        return DropView("PUMP_VIEW");
    }

    CString m_strTag;
    int m_nStage = 0;
    double m_dFlow = 0;
    bool m_bRunning = false;
    PumpSettings m_settings;
};

// The next version of the application keeps one more thing per pump.
class PumpTableWithService : public PumpTable {
public:
    // The base constructor has already registered its five columns, so this one comes last. The
    // longer list is what makes the class differ from the table in an existing file.
    PumpTableWithService() { RegisterDataItem("LAST_SERVICE", QDBITEM_STRING, &m_strLastService); }

    CString m_strLastService;
};

// The sample values of one record; speed and mode both end up in the single SETTINGS column.
struct PumpData {
    const char *tag;
    int stage;
    double flow;
    bool running;
    int speed;
    const char *mode;
};

const PumpData kPumps[] = {
    {"P-101", 1, 12.5, true, 80, "auto"},
    {"P-102", 1, 8.0, false, 0, "manual"},
    {"P-201", 2, 20.0, true, 95, "auto"},
    {"P-202", 2, 15.5, true, 60, "eco"},
};

// Asks the database for the names, not the class, so the text shows what the table really holds
// before and after the rebuild.
CString Columns(CQDB &db, const char *table)
{
    CString columns;
    for (int i = 0; i < db.GetFieldCount(table); ++i)
        columns += (i ? ", " : "") + db.GetFieldName(table, i);
    return columns;
}

// Stops with false at the first checked step that fails. A CQDBException passes through to
// TourBinding.
bool Run(const std::string &path)
{
    PumpTable pumps;
    if (!pumps.LoadDB(path.c_str(), true, false))
        return false;
    tour::Step("created %s with the table PUMPS made from the registered members: %s", path.c_str(),
               Columns(*pumps.GetQDB(), "PUMPS").GetString());

    for (const PumpData &data : kPumps) {
        // SetAdd comes before the members are filled, so that Update writes a new record instead
        // of changing the current one.
        pumps.SetAdd(true);
        pumps.m_strTag = data.tag;
        pumps.m_nStage = data.stage;
        pumps.m_dFlow = data.flow;
        pumps.m_bRunning = data.running;
        pumps.m_settings.speedPercent = data.speed;
        pumps.m_settings.mode = data.mode;
        if (!pumps.Update(-1))
            return false;
    }
    tour::Step("added %d pumps by setting the members and calling Update",
               static_cast<int>(sizeof kPumps / sizeof kPumps[0]));

    // Both texts take effect at Query. P-102 with its flow of 8.0 drops out, and the rest come as
    // P-201, P-202 (stage 2), then P-101 (stage 1).
    pumps.SetFilterQuery("FLOW > 10");
    pumps.SetSortQuery("STAGE DESC, TAG");
    if (!pumps.Query())
        return false;
    tour::Step("query with the filter FLOW > 10, sorted by STAGE DESC, TAG: %lld pumps", pumps.GetQueryRecordCount());
    // Query has already loaded the first record into the members, so it is shown before the first
    // MoveNext; a plain while loop would skip P-201.
    do
        pumps.Show("  ");
    while (pumps.MoveNext() && !pumps.IsEOF());

    // The walk ended at the far end, so the edit first returns to P-201. Its new flow of 22.5
    // still passes the filter.
    pumps.MoveFirst();
    pumps.SetEdit();
    pumps.m_dFlow = 22.5;
    pumps.m_settings.mode = "boost";
    if (!pumps.Update(-1))
        return false;
    const __int64 editedRowId = pumps.GetCurRecordRowID();
    // Moving again reloads the members, so that Show prints the stored values and not the ones
    // just assigned.
    pumps.MoveFirst();
    pumps.Show("edited the first pump and read it back: ");

    pumps.Initialize();
    PumpTableWithService newer;
    if (!newer.LoadDB(path.c_str(), false, false) || !newer.Query())
        return false;
    tour::Step("reopened the file with one more member, LAST_SERVICE: the table was rebuilt to %s",
               Columns(*newer.GetQDB(), "PUMPS").GetString());
    CArray<__int64, __int64> found;
    newer.FindRecords("TAG = 'P-201'", found);
    // An empty result prints -1, since found[0] may be read only when something was found.
    tour::Step("every record kept its data and its row id: P-201 is still row %lld (it was %lld)",
               found.GetSize() ? found[0] : -1, editedRowId);
    // The edit applies to the record that is current in newer, which is why the message takes the
    // tag from the member.
    newer.SetEdit();
    newer.m_strLastService = "2026-11-30";
    newer.Update(-1);
    tour::Step("set LAST_SERVICE of %s to %s", newer.m_strTag.GetString(), newer.m_strLastService.GetString());
    return newer.ShowView();
}

} // namespace

// True only when Run gets to its end and the view was shown and dropped. The exception arrives as
// a pointer, so the handler reads its code first and then releases it with Delete.
bool TourBinding(const std::string &folder)
{
    tour::Chapter("Record binding: a table bound to the members of a class");
    try {
        if (Run(folder + "/tour-binding.qdb"))
            return true;
        tour::Step("a step of the record binding failed");
    } catch (CQDBException *e) {
        tour::Step("the record binding raised error %d", e->GetLastErrorCode());
        e->Delete();
    }
    return false;
}
