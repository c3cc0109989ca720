/*
 * Pins down the exact SQL text that CQDBQuery builds from its fields, and the inputs it refuses.
 * Most tests fill a query through AddField or SetFields, then compare the output of GetSQL and the
 * Make functions with literal strings, so spacing, quoting and field order all count. Field order
 * follows the hash map's walk and not the order of addition, which is why the expected texts put
 * Name before Age. Refusals are checked as exceptions with code -1 and an empty message. One test
 * also runs the built statements in SQLite to show that the quoting survives a real parser.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <qdb/qdb.h>

#include "support/raised.h"
#include "support/raw_db.h"
#include "support/test_support.h"

namespace {

// The kind codes GetSQL takes; 4 and above are expected to raise.
constexpr unsigned int kInsert = 0, kUpdate = 1, kDelete = 2, kSelect = 3;

using qdbtest::kNothingRaised;
using qdbtest::Raised;
using qdbtest::Raises;

// What the builder raises for a statement it cannot build: -1, without a message.
const qdbtest::RaisedException kBuilderError{-1, ""};

// Fills Name -> O'Neil and Age -> 7. In the framework's hash order
// (17 buckets, h = h * 33 + c) Name walks before Age whatever the order of addition.
void FillPerson(CQDBQuery &query)
{
    query.AddField("Age", "7");
    query.AddField("Name", "O'Neil");
}

// Copies into standard strings so that whole lists can be compared with one EXPECT_NE.
std::vector<std::string> ToVector(const CStringArray &array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.GetSize(); ++i)
        out.push_back(array[i].GetString());
    return out;
}

TEST(QueryStatements, EveryKindHasItsExactText)
{
    CQDBQuery query("T");
    FillPerson(query);
    // The blanks at both ends belong to the expected text. The table is bracketed and field names
    // are written bare, while values are quoted as text, numbers included.
    EXPECT_STREQ(" INSERT INTO [T](Name,Age) VALUES('O''Neil','7') ", query.GetSQL(kInsert));
    EXPECT_STREQ(" UPDATE [T] SET Name='O''Neil',Age='7' ", query.GetSQL(kUpdate));
    EXPECT_STREQ(" DELETE Name,Age FROM [T] ", query.GetSQL(kDelete));
    EXPECT_STREQ(" SELECT Name,Age FROM [T] ", query.GetSQL(kSelect));
}

TEST(QueryStatements, ParameterListsFollowTheFields)
{
    CQDBQuery query("T");
    FillPerson(query);
    EXPECT_STREQ("Name,Age", query.MakeFieldString(true));
    EXPECT_STREQ("'O''Neil','7'", query.MakeFieldString(false));
    EXPECT_STREQ("Name='O''Neil',Age='7'", query.MakeFieldEqualString());
    EXPECT_STREQ("Name=?,Age=?", query.MakeBindValueString());
    // Zero means one mark for each field, here two. A positive count gives that many marks
    // whatever the fields are, as 4 and 1 show.
    EXPECT_STREQ("?,?", query.MakeBindString(0));
    EXPECT_STREQ("?,?,?,?", query.MakeBindString(4));
    EXPECT_STREQ("?", query.MakeBindString(1));
}

TEST(QueryStatements, WithoutFieldsEveryListIsEmptyAndEveryKindRaises)
{
    const CQDBQuery query("T");
    EXPECT_STREQ("", query.MakeFieldString(true));
    EXPECT_STREQ("", query.MakeFieldString(false));
    EXPECT_STREQ("", query.MakeFieldEqualString());
    EXPECT_STREQ("", query.MakeBindValueString());
    EXPECT_STREQ("", query.MakeBindString(0));
    // An explicit count works without any field, whereas 0 falls back on the field count and gives
    // an empty list.
    EXPECT_STREQ("?,?,?", query.MakeBindString(3));
    for (unsigned int kind : {kInsert, kUpdate, kDelete, kSelect})
        EXPECT_TRUE(Raises([&] { query.GetSQL(kind); }, -1, "")) << "kind " << kind;
}

TEST(QueryStatements, UnknownKindRaises)
{
    CQDBQuery query("T");
    FillPerson(query);
    // Covers the first codes past kSelect and the largest unsigned value, so a range check that
    // treats the code as signed would be caught.
    for (unsigned int kind : {4u, 5u, 100u, static_cast<unsigned int>(-1)})
        EXPECT_TRUE(Raises([&] { query.GetSQL(kind); }, -1, "")) << "kind " << kind;
}

// Names and values of many fields come out of one walk: the n-th value belongs
// to the n-th name, in every list the builder writes.
TEST(QueryStatements, NamesAndValuesStayPaired)
{
    CQDBQuery query("T");
    std::vector<std::string> names;
    for (int i = 0; i < 40; ++i) {
        // 7919 and 1000 share no factor, so the 40 numbers are distinct (0, 919, 838, 757 and so
        // on). A repeated name would replace a field and the count of 40 would fail.
        const std::string name = "col" + std::to_string(i * 7919 % 1000);
        names.push_back(name);
        query.AddField(name.c_str(), ("v_" + name).c_str());
    }
    CStringArray outNames, outValues;
    query.GetFields(outNames, true);
    query.GetFields(outValues, false);
    ASSERT_EQ(40, outNames.GetSize());
    ASSERT_EQ(40, outValues.GetSize());
    std::string nameList, valueList, pairs, binds;
    for (int i = 0; i < 40; ++i) {
        // The value carries its own name, so a pair that came apart shows up at once, whatever
        // order the walk takes.
        EXPECT_EQ(std::string("v_") + outNames[i].GetString(), outValues[i].GetString());
        // Empty for the first element and a comma afterwards, which builds the expected lists
        // without a trailing separator.
        const std::string sep = i ? "," : "";
        nameList += sep + outNames[i].GetString();
        valueList += sep + "'" + outValues[i].GetString() + "'";
        pairs += sep + outNames[i].GetString() + "='" + outValues[i].GetString() + "'";
        binds += sep + outNames[i].GetString() + "=?";
    }
    EXPECT_NE(names, ToVector(outNames)) << "the walk follows the hash, not the order of addition";
    EXPECT_EQ(nameList, query.MakeFieldString(true).GetString());
    EXPECT_EQ(valueList, query.MakeFieldString(false).GetString());
    EXPECT_EQ(pairs, query.MakeFieldEqualString().GetString());
    EXPECT_EQ(binds, query.MakeBindValueString().GetString());
    EXPECT_EQ(" INSERT INTO [T](" + nameList + ") VALUES(" + valueList + ") ", query.GetSQL(kInsert).GetString());
}

TEST(QueryStatements, WalkOrderIsTheFrameworkHashOrder)
{
    // City hashes to bucket 9, Name to 11, Age and Zip both to 12, where the
    // later key goes to the head of the bucket.
    CQDBQuery query("T");
    // 33 is one less than twice 17, so modulo 17 each step flips the sign of the hash so far, and
    // the bucket follows from an alternating sum. Age gives 65 - 103 + 101 = 63, which leaves 12;
    // Zip gives 90 - 105 + 112 = 97, which leaves 12 too. Zip is added after Age and so comes out
    // before it.
    for (const char *name : {"Age", "Zip", "Name", "City"})
        query.AddField(name, "");
    EXPECT_STREQ("City,Name,Zip,Age", query.MakeFieldString(true));
}

struct LiteralCase {
    const char *value;
    const char *literal;
};

TEST(QueryQuoting, ValuesBecomeStringLiteralsWithQuotesDoubled)
{
    // Each quote inside the value is doubled and one more is put at either end. For ''x' that
    // makes 1 + 4 quotes before the x and 2 + 1 after it. Blanks, commas and equals signs pass
    // through unchanged.
    const LiteralCase cases[] = {
        {"", "''"},
        {"plain", "'plain'"},
        {"'", "''''"},
        {"O'Neil", "'O''Neil'"},
        {"''x'", "'''''x'''"},
        {"  padded  ", "'  padded  '"},
        {"a,b=c", "'a,b=c'"},
    };
    for (const LiteralCase &c : cases) {
        CQDBQuery query("T");
        query.AddField("v", c.value);
        EXPECT_STREQ(c.literal, query.MakeFieldString(false)) << "value [" << c.value << "]";
        // The name=value list is built by a different function, so it is checked for the same
        // quoting.
        EXPECT_EQ(std::string("v=") + c.literal, query.MakeFieldEqualString().GetString());
    }
}

// The texts the builder writes are run by the engine and read back unchanged.
TEST(QueryQuoting, EngineStoresTheValuesAsGiven)
{
    qdbtest::TempDir dir;
    qdbtest::RawDb raw(dir.file("q.db"));
    ASSERT_EQ(SQLITE_OK, raw.Exec("CREATE TABLE T(Name TEXT, Age TEXT)"));

    CQDBQuery query("T");
    FillPerson(query);
    ASSERT_EQ(SQLITE_OK, raw.Exec(query.GetSQL(kInsert).GetString()));
    // Adding Name again replaces its value and keeps Age. The UPDATE has no WHERE clause and
    // therefore changes the single row inserted above.
    query.AddField("Name", "it's 'quoted'");
    ASSERT_EQ(SQLITE_OK, raw.Exec(query.GetSQL(kUpdate).GetString()));
    // The SELECT lists Name before Age, so the expected row has the name first.
    EXPECT_EQ(raw.Query(query.GetSQL(kSelect).GetString()), (qdbtest::Rows{{"it's 'quoted'", "7"}}));
}

TEST(QueryFields, NamesAreTrimmedAndBlankNamesRefused)
{
    struct NameCase {
        const char *name;
        const char *stored; // nullptr: refused
    } cases[] = {
        {"Age", "Age"}, {"  Age  ", "Age"}, {"\tAge\n", "Age"},   {"two words", "two words"},
        {"", nullptr},  {"   ", nullptr},   {"\t \r\n", nullptr},
    };
    for (const NameCase &c : cases) {
        // A new query for each case, so that a refused name can be seen to leave the field list
        // empty.
        CQDBQuery query("T");
        const qdbtest::RaisedException raised = Raised([&] { query.AddField(c.name, " value "); });
        if (c.stored) {
            EXPECT_EQ(kNothingRaised, raised) << "[" << c.name << "]";
            EXPECT_STREQ(c.stored, query.MakeFieldString(true));
            EXPECT_STREQ("' value '", query.MakeFieldString(false)) << "values are not trimmed";
        } else {
            EXPECT_EQ(kBuilderError, raised) << "[" << c.name << "]";
            EXPECT_STREQ("", query.MakeFieldString(true));
        }
    }
}

TEST(QueryFields, LastValueWinsAndLetterCaseMakesTwoFields)
{
    CQDBQuery query("T");
    query.AddField("Name", "first");
    // The name is trimmed before it is looked up, so " Name" finds the existing field and replaces
    // its value.
    query.AddField(" Name", "second");
    EXPECT_STREQ("Name='second'", query.MakeFieldEqualString());
    query.AddField("name", "lower");
    // Name hashes to bucket 11, name to 13.
    EXPECT_STREQ("Name='second',name='lower'", query.MakeFieldEqualString());
}

TEST(QueryFields, SetFieldsFromArraysStartsAFreshFilling)
{
    CQDBQuery query("T");
    FillPerson(query);
    // The condition is there to be lost: had it survived SetFields, the UPDATE below would raise
    // instead of giving a text.
    query.AddCondition("Age", "7", "=", "AND");
    query.AddOrder("Age", true);

    CStringArray names, values;
    names.Add("Name");
    names.Add(" Age ");
    // One value for two names, which leaves Age without a partner.
    values.Add("Kim");
    query.SetFields(names, values);
    EXPECT_STREQ(" UPDATE [T] SET Name='Kim',Age='' ", query.GetSQL(kUpdate))
        << "a name beyond the values gets an empty value; no condition survives";

    query.AddCondition("Age", "7", "=", "AND");
    // Without a values array every field becomes empty, and the condition just added is dropped
    // again.
    query.SetFields(names);
    EXPECT_STREQ(" UPDATE [T] SET Name='',Age='' ", query.GetSQL(kUpdate));

    // The array now holds two good names and a blank one; the blank one is enough to make the call
    // raise.
    names.Add("  ");
    EXPECT_TRUE(Raises([&] { query.SetFields(names); }, -1, ""));
}

TEST(QueryFields, SetFieldsFromMapAddsToThePresentFields)
{
    CQDBQuery query("T");
    query.AddField("Name", "Lee");
    CMapStringToString map;
    map.SetAt(" Age ", "30");
    // Name is already present, so the map's value replaces "Lee" and the field is written once.
    // The blanks around Age are trimmed, as with AddField.
    map.SetAt("Name", "Park");
    query.SetFields(map);
    EXPECT_STREQ("Name='Park',Age='30'", query.MakeFieldEqualString());
}

TEST(QueryFields, ResetKeepsOrReplacesTheTable)
{
    CQDBQuery query("T");
    FillPerson(query);
    // An empty table name means "keep the current one": the fields go, but the next SELECT still
    // reads from T. A non-empty name replaces it.
    query.Reset(CString());
    EXPECT_TRUE(Raises([&] { query.GetSQL(kSelect); }, -1, "")) << "the fields are gone";
    query.AddField("a", "1");
    EXPECT_STREQ(" SELECT a FROM [T] ", query.GetSQL(kSelect));
    query.Reset("Other");
    query.AddField("a", "1");
    EXPECT_STREQ(" SELECT a FROM [Other] ", query.GetSQL(kSelect));

    CQDBQuery unnamed;
    unnamed.AddField("a", "1");
    // A query without a table is not refused; the brackets simply stay empty.
    EXPECT_STREQ(" SELECT a FROM [] ", unnamed.GetSQL(kSelect));
}

// One call of AddCondition and whether it should be taken; the value is "7" throughout.
struct ConditionCase {
    const char *field;
    const char *op;
    const char *link;
    bool accepted;
};

// An accepted condition is recorded, which shows in the UPDATE being refused.
TEST(QueryConditions, OperatorsAndLinkWordsAreValidated)
{
    // Operators and link words are accepted with outer blanks and in any letter case shown here,
    // but the blanks inside are not reduced, so "IS  NULL" with two of them is refused. NOT is a
    // link word by itself, while "AND NOT" is not.
    const ConditionCase cases[] = {
        {"Age", "=", "AND", true},   {"Age", "  >=  ", "and", true},      {"Age", "!=", " Or ", true},
        {"Age", "<>", "not", true},  {"Age", "<=", "AND", true},          {"Age", ">", "AND", true},
        {"Age", "<", "AND", true},   {"Age", "is not null", "AND", true}, {"Age", " IS NULL ", "OR", true},
        {" ", "=", "AND", true}, // the field is not trimmed
        {"", "=", "AND", false},     {"Age", "LIKE", "AND", false},       {"Age", "", "AND", false},
        {"Age", "==", "AND", false}, {"Age", "IS  NULL", "AND", false},   {"Age", "=", "", false},
        {"Age", "=", "   ", false},  {"Age", "=", "XOR", false},          {"Age", "=", "AND NOT", false},
    };
    for (const ConditionCase &c : cases) {
        CQDBQuery query("T");
        FillPerson(query);
        const qdbtest::RaisedException raised = Raised([&] { query.AddCondition(c.field, "7", c.op, c.link); });
        EXPECT_EQ(c.accepted ? kNothingRaised : kBuilderError, raised)
            << "[" << c.field << "] [" << c.op << "] [" << c.link << "]";
        // The expectations are swapped: an accepted condition makes UPDATE raise, and a refused
        // one must leave no trace, so UPDATE still works.
        EXPECT_EQ(c.accepted ? kBuilderError : kNothingRaised, Raised([&] { query.GetSQL(kUpdate); }))
            << "[" << c.field << "] [" << c.op << "] [" << c.link << "]";
    }
}

TEST(QueryConditions, RecordedConditionRefusesUpdateAndDeleteOnly)
{
    CQDBQuery query("T");
    FillPerson(query);
    // Taken before the condition is added, as the reference for the two kinds that must not
    // change.
    const CString insert = query.GetSQL(kInsert);
    const CString select = query.GetSQL(kSelect);
    query.AddCondition("Age", "7", "=", "AND");
    query.AddOrder("Name", false);

    EXPECT_TRUE(Raises([&] { query.GetSQL(kUpdate); }, -1, ""));
    EXPECT_TRUE(Raises([&] { query.GetSQL(kDelete); }, -1, ""));
    EXPECT_STREQ(insert, query.GetSQL(kInsert));
    EXPECT_STREQ(select, query.GetSQL(kSelect)) << "conditions and orders are not written";
    // The list function keeps working with a condition present; the refusal belongs to GetSQL.
    EXPECT_STREQ("Name='O''Neil',Age='7'", query.MakeFieldEqualString());

    query.Reset(CString());
    query.AddField("Age", "8");
    EXPECT_STREQ(" UPDATE [T] SET Age='8' ", query.GetSQL(kUpdate)) << "Reset drops the condition";
}

TEST(QueryConditions, OrdersAreRecordedWithoutChangingTheText)
{
    CQDBQuery query("T");
    FillPerson(query);
    // Unlike AddCondition, AddOrder takes an empty field name.
    EXPECT_EQ(kNothingRaised, Raised([&] { query.AddOrder("", true); }));
    query.AddOrder("Age", true);
    // The same field ordered both ways is accepted as well, and neither call shows in the
    // statements.
    query.AddOrder("Age", false);
    EXPECT_STREQ(" SELECT Name,Age FROM [T] ", query.GetSQL(kSelect));
    EXPECT_STREQ(" DELETE Name,Age FROM [T] ", query.GetSQL(kDelete)) << "an order alone refuses nothing";
}

} // namespace
