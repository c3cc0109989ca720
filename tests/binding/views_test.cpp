// Views: items in registration order under their aliases, left-out fields,
// the view-field map, dropping and re-creating.
#include "binding_fixture.h"

namespace {

using bindingtest::BoundTable;
using bindingtest::RawDb;

// Items NAME (registered first) and AGE on table T, whose stored columns are
// AGE, NAME (the walk's order) with two rows.
class ViewsTest : public ::testing::Test {
protected:
    // gtest's ASSERT macros return from the function and cannot be used in a constructor, hence
    // EXPECT. NAME is registered first but stored second, so the tests can tell registration order
    // from stored order.
    ViewsTest()
    {
        table.RegisterTable("T");
        table.RegisterDataItem("NAME", QDBITEM_STRING, &name);
        table.RegisterDataItem("AGE", QDBITEM_INT, &age);
        EXPECT_TRUE(table.LoadDB(path.c_str(), true, false));
        EXPECT_EQ(0, table.GetQDB()->ExecCommand(" INSERT INTO T(NAME, AGE) VALUES('ann', 30), ('bob', 20); "));
    }

    // The view's column names as the engine reports them (it names the row id "rowid").
    std::vector<std::string> Columns(const char *view)
    {
        // The names come from the record set's own description, so no row has to be fetched and an
        // empty view would work too.
        CQDBRecordSet rs = table.GetRecordSetFromView(view);
        std::vector<std::string> names;
        for (int i = 0; i < rs.GetFieldCount(); ++i)
            names.push_back(std::string(rs.GetFieldName(i)));
        return names;
    }

    std::vector<std::string> FirstColumn(const char *view)
    {
        std::vector<std::string> values;
        // Fetch is called before the first row is read and ends the loop when it returns false, so
        // the values keep the view's row order.
        for (CQDBRecordSet rs = table.GetRecordSetFromView(view); rs.Fetch();)
            values.push_back(std::string(rs.GetValueText(0)));
        return values;
    }

    // With aliasOnly set, the field appears in the view just when its alias is usable; otherwise
    // it falls back to its own name.
    static QDBALIAS_ITEM Alias(const char *text, bool aliasOnly)
    {
        QDBALIAS_ITEM alias;
        alias.strAlias = text;
        alias.bAliasOnly = aliasOnly;
        return alias;
    }

    qdbtest::TempDir dir;
    std::string path = dir.file("views.qdb");
    BoundTable table;
    CString name;
    int age = 0;
};

TEST_F(ViewsTest, ItemsInRegistrationOrderFollowedByTheRowId)
{
    ASSERT_EQ((std::vector<std::string>{"AGE", "NAME"}), RawDb(path).Columns("T"));
    ASSERT_TRUE(table.CreateView("V", "", "", false));
    EXPECT_EQ((std::vector<std::string>{"NAME", "AGE", "rowid"}), Columns("V"));
    // The map leads from a view column's name to its position in the stored table: NAME is column
    // 0 of the view but column 1 of T. The lookup is case-sensitive, so "name" gives -1.
    EXPECT_EQ(1, table.GetViewFieldOrignalIndex("NAME"));
    EXPECT_EQ(0, table.GetViewFieldOrignalIndex("AGE"));
    EXPECT_EQ(-1, table.GetViewFieldOrignalIndex("name"));
    EXPECT_EQ(2, table.GetRecordCountFromView("V"));
    // A temporary view belongs to the connection that made it, so the file's schema, read here by
    // another connection, has no trace of it.
    EXPECT_EQ("0", RawDb(path).Value("SELECT COUNT(*) FROM sqlite_master WHERE type = 'view'")) << "temporary";
}

TEST_F(ViewsTest, AnAliasHeadsTheColumnAndNamesItInTheMap)
{
    // The item is found although its name is given in lower case. The alias is stored in upper
    // case, and its single quote has to survive the building of the SQL.
    table.SetFieldAlias("name", Alias("Title's", false));
    ASSERT_TRUE(table.CreateView("V", "AGE > 10", "AGE", false));
    EXPECT_EQ((std::vector<std::string>{"TITLE'S", "AGE", "rowid"}), Columns("V"));
    EXPECT_EQ(1, table.GetViewFieldOrignalIndex("TITLE'S"));
    EXPECT_EQ(-1, table.GetViewFieldOrignalIndex("NAME"));
    // The second argument of CreateView is the condition, the third the order. Both ages pass AGE
    // > 10, and ordering puts bob (20) before ann (30).
    EXPECT_EQ((std::vector<std::string>{"bob", "ann"}), FirstColumn("V")) << "filtered and ordered";
}

TEST_F(ViewsTest, AnAliasOnlyFieldWithoutUsableAliasIsLeftOut)
{
    // "rowid" is refused as an alias because the view ends with a column of that name.
    for (const char *unusable : {"", "rowid"}) {
        table.SetFieldAlias("NAME", Alias(unusable, true));
        // The last argument replaces an existing view; without it the second pass would still look
        // at the view made by the first.
        ASSERT_TRUE(table.CreateView("V", "", "", true)) << unusable;
        EXPECT_EQ((std::vector<std::string>{"AGE", "rowid"}), Columns("V")) << unusable;
        EXPECT_EQ(1, table.GetViewFieldOrignalIndex("NAME")) << "still mapped under its own name";
    }
    table.SetFieldAlias("NAME", Alias("WHO", true));
    ASSERT_TRUE(table.CreateView("V", "", "", true));
    EXPECT_EQ((std::vector<std::string>{"WHO", "AGE", "rowid"}), Columns("V"));
}

TEST_F(ViewsTest, LeavingEveryFieldOutIsAnSqlError)
{
    table.SetFieldAlias("NAME", Alias("", true));
    table.SetFieldAlias("AGE", Alias("", true));
    // The engine's refusal of the statement is raised with code 1, unlike the empty view name and
    // the empty registry in DropAndRecreate, which answer FALSE.
    EXPECT_EQ(1, qdbtest::Raised([&] { table.CreateView("V", "", "", false); }).first);
}

TEST_F(ViewsTest, AliasesThatAreNotStored)
{
    table.SetFieldAlias("NAME", Alias("TITLE", false));
    table.SetFieldAlias("NAME", Alias("name", false)); // its own name: ignored, TITLE stays
    // Neither an unknown item nor an empty name can carry an alias, so the view below shows no X.
    table.SetFieldAlias("NOSUCH", Alias("X", false));
    table.SetFieldAlias("", Alias("X", false));
    ASSERT_TRUE(table.CreateView("V", "", "", false));
    EXPECT_EQ((std::vector<std::string>{"TITLE", "AGE", "rowid"}), Columns("V"));

    table.RemoveFieldAlias("name"); // exact key only
    // The view has to be replaced for this check to mean anything; keeping the old one would show
    // TITLE in either case.
    ASSERT_TRUE(table.CreateView("V", "", "", true));
    EXPECT_EQ("TITLE", Columns("V").at(0));
    table.RemoveFieldAlias("NAME");
    ASSERT_TRUE(table.CreateView("V", "", "", true));
    EXPECT_EQ("NAME", Columns("V").at(0));
}

TEST_F(ViewsTest, DropAndRecreate)
{
    ASSERT_TRUE(table.CreateView("V", "", "", false));
    table.SetFieldAlias("AGE", Alias("YEARS", false));
    // TRUE means here that a view V exists, not that it matches the current aliases.
    ASSERT_TRUE(table.CreateView("V", "", "", false)) << "exists: nothing changes";
    EXPECT_EQ((std::vector<std::string>{"NAME", "AGE", "rowid"}), Columns("V"));
    EXPECT_EQ(0, table.GetViewFieldOrignalIndex("YEARS")) << "the map takes the new definition anyway";

    // Dropping also clears the field map, so NAME is unknown until the next CreateView. Dropping a
    // view that was never made counts as success.
    EXPECT_TRUE(table.DropView("V"));
    EXPECT_EQ(-1, table.GetViewFieldOrignalIndex("NAME"));
    EXPECT_TRUE(table.DropView("NEVER_MADE"));
    ASSERT_TRUE(table.CreateView("V", "", "", true));
    // Aliases are kept apart from the view: YEARS was set before the drop and shows up now.
    EXPECT_EQ((std::vector<std::string>{"NAME", "YEARS", "rowid"}), Columns("V"));
    EXPECT_FALSE(table.CreateView("", "", "", false));
    BoundTable empty;
    EXPECT_FALSE(empty.CreateView("V", "", "", false));
}

TEST_F(ViewsTest, ANameRegisteredAgainKeepsItsPlaceAmongTheOthers)
{
    double height = 0;
    table.RegisterDataItem("HEIGHT", QDBITEM_DOUBLE, &height); // ordinal 2
    table.RegisterDataItem("NAME", QDBITEM_STRING, &name);     // ordinal 3, after HEIGHT
    // HEIGHT has no stored column yet. Reconciling adds it to T, so that the view can select it;
    // the view then follows the ordinals AGE 1, HEIGHT 2, NAME 3.
    ASSERT_TRUE(table.CheckAllFields());
    ASSERT_TRUE(table.CreateView("V", "", "", false));
    EXPECT_EQ((std::vector<std::string>{"AGE", "HEIGHT", "NAME", "rowid"}), Columns("V"));
}

TEST_F(ViewsTest, AViewLivesUntilTheConnectionCloses)
{
    ASSERT_TRUE(table.CreateView("V", "", "", false));
    // Loading the same file again opens a new connection, and the temporary view ends with the old
    // one.
    ASSERT_TRUE(table.LoadDB(path.c_str(), false, false));
    EXPECT_EQ(1, qdbtest::Raised([&] { table.GetRecordCountFromView("V"); }).first);
    EXPECT_EQ(1, table.GetViewFieldOrignalIndex("NAME")) << "the map survives until DropView";
}

} // namespace
