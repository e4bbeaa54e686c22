// The requests on an embedded database with the schema of the whole model:
// a user with a password who logs in through the header, rights the test
// answers, and VAT types as the objects read and written.
#include <gtest/gtest.h>

#include <expat.h>

#include <algorithm>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "automation/xml/XonXmlQuery.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/SystemDatabase.h"
#include "business/common/glbProjekt.h"
#include "business/core/Sync.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessStoredSpace.h"
#include "foundation/PasswordHashHelper.h"
#include "kern/KernList.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "testing/foundation/ScopedSecretKey.h"

namespace kalmor::test {
namespace {

// Every response must be a well-formed document.
bool WellFormed(const std::string& document) {
    // Checks with a plain expat parser, independent of the code under test. The whole document
    // goes in as the final piece, so an element left open counts as an error too.
    XML_Parser parser = XML_ParserCreate("UTF-8");
    const bool ok = XML_Parse(parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_OK;
    XML_ParserFree(parser);
    return ok;
}

// Each test opens its own object space on the shared database file. The tests use codes of their
// own (N1, K1, D1 and so on), so that their counts and searches meet their own rows.
class XmlRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string file = SharedBusinessDatabase().File();
        InstallFIBInterfaces();
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<BusinessSpace>(file, false, AnsweredUserInstaller());
        // Answers every rights question of a test: kind 1 reads a member, kind 4 deletes an
        // object, and a kind above 5 is refused. Since it captures the fixture, it looks at
        // protected_ anew at each question, so a test can set that after SetUp.
        SetAnsweredRights([this](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string& member,
                                 bool) {
            if (kind == 1 && text::SameText(member, "Satz")) return false;  // the VAT rate is hidden from the user
            if (kind == 4 && element && element == protected_) return false;
            return kind <= 5;
        });
        user_ = space_->New<TProjektbearbeiter>("Projektbearbeiter");
        user_->AktivMember()->SetAsBoolean(true);
        // The counter lives as long as the process, giving anna1, anna2 and so on, so a login
        // cannot meet the user an earlier test stored in the same file.
        static int users = 0;
        login_ = "anna" + std::to_string(++users);
        user_->loginNameMember()->SetAsString(login_);
        // The user keeps the hash, while Request sends the clear text in the header.
        user_->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword("geheim"));
        // This user gets no password at all; the credentials test needs such a user to show that
        // an empty password does not log in.
        auto* admin = space_->New<TProjektbearbeiter>("Projektbearbeiter");
        admin->AktivMember()->SetAsBoolean(true);
        admin->loginNameMember()->SetAsString("Administrator");
        // Saves the users now, so they are not among the unsaved objects when a test looks at the
        // dirty list.
        GetSyncManager().UpdateDatabase();
    }
    void TearDown() override { space_.reset(); }

    // The object is new and unsaved on return. Tests that need it as a row call UpdateDatabase
    // themselves, and one test leaves it unsaved on purpose.
    TMWSTTyp* Vat(const std::string& code, const std::string& name) {
        auto* vat = space_->New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString(code);
        vat->BezeichnungMember()->SetAsString(name);
        vat->AktivMember()->SetAsBoolean(true);
        return vat;
    }
    static std::string Id(TKernObject* object) { return object->GetId()->AsString(); }

    std::string Request(const std::string& body, std::string name = "", const std::string& password = "geheim") {
        if (name.empty()) name = login_;
        const std::string request = "<Envelope><Header><BasicAuth><Name>" + name + "</Name><Password>" + password +
                                    "</Password></BasicAuth></Header><Body>" + body + "</Body></Envelope>";
        std::istringstream in(request);
        std::ostringstream out;
        ProcessXmlQuery(in, out);
        EXPECT_TRUE(WellFormed(out.str())) << out.str();
        return out.str();
    }
    // Counts with SQL in the database itself, so changes that exist only in the object space do
    // not show.
    static int64_t StoredCount(const std::string& where) {
        return ExecuteSqlScalar("SELECT COUNT(*) FROM MWSTTYP WHERE " + where).AsInt64();
    }
    // The complete response for a failed request, with one line per detail in the given order; a
    // single detail makes eleven lines. The details go in as they are, so they have to be escaped
    // already.
    static std::string Fault(const std::vector<std::string>& details) {
        std::string out = "<Envelope>\r\n  <Body>\r\n    <Fault>\r\n      <faultcode>Client</faultcode>\r\n"
                          "      <faultstring>Error(s) in XML input</faultstring>\r\n      <details>\r\n";
        for (const std::string& d : details) out += "        <detailitem>" + d + "</detailitem>\r\n";
        return out + "      </details>\r\n    </Fault>\r\n  </Body>\r\n</Envelope>\r\n";
    }

    std::unique_ptr<BusinessSpace> space_;
    TProjektbearbeiter* user_ = nullptr;
    // The object whose deletion the rights answer refuses; null protects none.
    TKernObject* protected_ = nullptr;
    std::string login_;
};

TEST_F(XmlRequestTest, AMalformedDocumentGivesTheClientFaultInItsElevenLines) {
    // Sent without Request and so without a login: the malformed text is reported before any
    // credentials matter. Envelope, Body and Query take 23 characters, and the name in the wrong
    // end tag starts at 26.
    std::istringstream in("<Envelope><Body><Query></Body></Envelope>");
    std::ostringstream out;
    ProcessXmlQuery(in, out);
    EXPECT_EQ(out.str(), Fault({"Error: mismatched tag on line 1 col 26"}));
}

TEST_F(XmlRequestTest, AQueryWritesTheRequestedMembersSortedAndHidesWhatMayNotBeRead) {
    TMWSTTyp* vat = Vat("N1", "Normal & <gross>");
    GetSyncManager().UpdateDatabase();
    // Members are asked for out of order, in mixed case and with prefixes on some elements, to
    // show that none of this reaches the response.
    const std::string response =
        Request("<q:QUERY xmlns:q='urn:k'><q:Selection><OBJREF>" + Id(vat) +
                "</OBJREF></q:Selection><ResultDef><member>Satz</member><member>Code</member>"
                "<member>bezeichnung</member><member>projekte</member><member>asstring</member>"
                "<expression><ocl>code</ocl><alias>kopie</alias></expression></ResultDef></q:QUERY>");
    // The id comes first without being asked for, then the members sorted without regard to case
    // and in the model's spelling, then the expression under its alias. Satz keeps its element and
    // holds accessdenied in place of the value, and an empty list is written as objlist.
    EXPECT_EQ(response, "<Envelope>\r\n  <Body>\r\n    <QueryResponse>\r\n      <MWSTTyp>\r\n"
                        "        <objid>" + Id(vat) + "</objid>\r\n"
                        "        <asstring>Normal &amp; &lt;gross&gt;</asstring>\r\n"
                        "        <Bezeichnung>Normal &amp; &lt;gross&gt;</Bezeichnung>\r\n"
                        "        <Code>N1</Code>\r\n"
                        "        <projekte>\r\n          <objlist/>\r\n        </projekte>\r\n"
                        "        <Satz>\r\n          <accessdenied/>\r\n        </Satz>\r\n"
                        "        <kopie>N1</kopie>\r\n"
                        "      </MWSTTyp>\r\n    </QueryResponse>\r\n  </Body>\r\n</Envelope>\r\n");
}

TEST_F(XmlRequestTest, ASqlSelectionRunsItsConditionWithParametersInItsOrder) {
    Vat("S-B", "zwei");
    Vat("S-A", "eins");
    // Active like the other two, so only the LIKE pattern can keep it out of the result.
    Vat("T-C", "drei");
    GetSyncManager().UpdateDatabase();
    const std::string response = Request(
        "<Query><Selection><ocl>MWSTTyp</ocl><sqlwhere>code like 'S-%' and aktiv = 1</sqlwhere>"
        "<sqlorder>code desc</sqlorder></Selection><Resultdef><member>code</member></Resultdef></Query>");
    const size_t b = response.find("<Code>S-B</Code>");
    const size_t a = response.find("<Code>S-A</Code>");
    EXPECT_NE(b, std::string::npos) << response;
    // With the descending order S-B must be written before S-A, so their offsets in the response
    // are compared.
    EXPECT_LT(b, a);
    EXPECT_EQ(response.find("T-C"), std::string::npos);
}

TEST_F(XmlRequestTest, ConditionsOutsideTheGrammarAreRefusedAndChangeNothing) {
    Vat("K1", "bleibt");
    GetSyncManager().UpdateDatabase();
    // The same kinds of text as in the grammar's own test, here sent through a whole request by a
    // user who is logged in.
    const std::vector<std::string> conditions = {
        "1=1; drop table MWSTTYP", "x' or '1'='1", "code = 'K1' -- and aktiv = 0",
        "code = 'K1' union select passwd from projektbearbeiter", "code = \xE2\x80\x99K1\xE2\x80\x99",
        "code = 'K1'; update mwsttyp set code = 'X'",
    };
    for (const std::string& condition : conditions) {
        const std::string response = Request("<Query><Selection><ocl>MWSTTyp</ocl><sqlwhere>" + condition +
                                             "</sqlwhere></Selection><Resultdef/></Query>");
        EXPECT_NE(response.find("<faultcode>Client</faultcode>"), std::string::npos) << condition;
        EXPECT_NE(response.find("<detailitem>Error: sqlwhere: "), std::string::npos) << response;
    }
    // One row proves two things: the table still exists, and the update in the last condition has
    // not changed the code.
    EXPECT_EQ(StoredCount("CODE = 'K1'"), 1);
}

// A condition or an order is an oracle for the values it names: it may name
// only members its user may read, and never a stored password.
TEST_F(XmlRequestTest, AConditionNamesOnlyWhatItsUserMayReadAndNeverAPassword) {
    Vat("S-1", "eins");
    auto* type = space_->New<TProjektTyp>("ProjektTyp");
    type->xPasswordFibuMember()->SetAsString("fibu");
    GetSyncManager().UpdateDatabase();
    struct Case {
        const char *cls, *where, *order, *detail;
    };
    // The fixture lets this user read every member but Satz, so the password columns are refused
    // by a rule of their own, whatever the rights say. Satz is refused by the rights. A position
    // counts within its own text: in "code, satz desc" the second column starts at 7, regardless
    // of the condition before it.
    const Case refused[] = {
        {"Projektbearbeiter", "passwd like '$%'", "", "sqlwhere: column passwd is never accepted in a condition at position 1"},
        {"Projektbearbeiter", "loginName = 'x' or not passwd is null", "",
         "sqlwhere: column passwd is never accepted in a condition at position 24"},
        {"Projektbearbeiter", "aktiv = 1", "passwd", "sqlorder: column passwd is never accepted in a condition at position 1"},
        {"ProjektTyp", "xPasswordFibu like 'f%'", "",
         "sqlwhere: column xPasswordFibu is never accepted in a condition at position 1"},
        {"MWSTTyp", "satz > 5", "", "sqlwhere: no read access to column Satz (MWSTTyp.Satz) at position 1"},
        {"MWSTTyp", "code = 'S-1'", "code, satz desc", "sqlorder: no read access to column Satz (MWSTTyp.Satz) at position 7"},
    };
    for (const Case& c : refused) {
        const std::string response = Request(std::string("<Query><Selection><ocl>") + c.cls + "</ocl><sqlwhere>" + c.where +
                                             "</sqlwhere><sqlorder>" + c.order + "</sqlorder></Selection><Resultdef/></Query>");
        EXPECT_NE(response.find(std::string("<detailitem>Error: ") + c.detail + " on line 1"), std::string::npos)
            << response;
    }
    // The counterpart: a condition and an order of the same shape pass when their columns may be
    // read, so the refusals above come from the columns named.
    const std::string listed = Request(
        "<Query><Selection><ocl>MWSTTyp</ocl><sqlwhere>code = 'S-1' and bezeichnung is not null</sqlwhere>"
        "<sqlorder>code</sqlorder></Selection><Resultdef><member>code</member></Resultdef></Query>");
    EXPECT_NE(listed.find("<Code>S-1</Code>"), std::string::npos) << listed;
}

// Where the right to read a member depends on the object, an object on which
// it may not be read is never listed by a condition on that member.
TEST_F(XmlRequestTest, AConditionLeavesOutTheObjectsOnWhichItsMemberMayNotBeRead) {
    Vat("G-1", "offen");
    TMWSTTyp* hidden = Vat("G-2", "geheim");
    GetSyncManager().UpdateDatabase();
    // Replaces the fixture's answer. A question about reading Bezeichnung that does not concern
    // this one object is answered with yes, so the condition itself is accepted and just the
    // object has to drop out.
    SetAnsweredRights([hidden](TProjektbearbeiter*, int kind, TClass, TKernObject* element, const std::string& member,
                               bool) { return !(kind == 1 && element == hidden && text::SameText(member, "Bezeichnung")); });
    // Puts the codes together in a fixed order, whatever their order in the response, so the
    // results compare as plain text.
    const auto codes = [this](const std::string& where) {
        const std::string response = Request("<Query><Selection><ocl>MWSTTyp</ocl><sqlwhere>" + where +
                                             "</sqlwhere></Selection><Resultdef><member>code</member></Resultdef></Query>");
        std::string found;
        for (const char* code : {"G-1", "G-2"})
            if (response.find(std::string("<Code>") + code + "</Code>") != std::string::npos) found += code;
        return found;
    };
    // The first condition does not name Bezeichnung, so both objects are listed. G-2 holds
    // "geheim" and would match 'g%', but is left out. As it is missing from the negated condition
    // as well, the two answers together reveal nothing about its value.
    EXPECT_EQ(codes("code like 'G-%'"), "G-1G-2");
    EXPECT_EQ(codes("code like 'G-%' and bezeichnung like 'g%'"), "");
    EXPECT_EQ(codes("code like 'G-%' and not bezeichnung like 'g%'"), "G-1");
}

TEST_F(XmlRequestTest, WrongOrEmptyCredentialsStopTheRequestAtItsFirstBodyElement) {
    struct Case {
        std::string name, password;
    };
    // A wrong password, a user without a password and an unknown user all get the same message,
    // which does not tell which part was wrong.
    for (const Case& c : std::vector<Case>{{login_, "falsch"}, {"Administrator", ""}, {"niemand", "geheim"}}) {
        const std::string response = Request(
            "<Query><Selection><ocl>MWSTTyp</ocl></Selection><Resultdef/></Query>"
            "<Create><MWSTTyp><code>NEU</code></MWSTTyp></Create>",
            c.name, c.password);
        // The length of everything before the first body element; the error is placed one column
        // further. For niemand with geheim that is 103 characters, so column 104.
        const size_t body = ("<Envelope><Header><BasicAuth><Name>" + c.name + "</Name><Password>" + c.password +
                             "</Password></BasicAuth></Header><Body>").size();
        // The whole response is compared: exactly one detail, so the Create behind the Query
        // neither runs nor reports the login a second time.
        EXPECT_EQ(response, Fault({Format("Error: Authentication failure. Wrong User Name or Password. on line 1 col %d",
                                          {static_cast<long long>(body + 1)})}))
            << c.name;
    }
    EXPECT_EQ(StoredCount("CODE = 'NEU'"), 0);
}

TEST_F(XmlRequestTest, UpdateAndCreateSaveTheirObjectsAndAnswerThem) {
    TMWSTTyp* vat = Vat("U1", "alt");
    GetSyncManager().UpdateDatabase();
    // The test does not save after this call, so what the counts below find was stored by the
    // request itself.
    const std::string response = Request("<Update><MWSTTyp><objref>" + Id(vat) +
                                         "</objref><Bezeichnung>neu</Bezeichnung><aktiv>0</aktiv></MWSTTyp>"
                                         "<MWSTTyp><objref>999999999</objref><code>weg</code></MWSTTyp></Update>"
                                         "<Create><mwsttyp><Code>C1</Code></mwsttyp></Create>");
    // The number counts the elements of the Update, not the objects found: the id 999999999 leads
    // to no object, and its code is not stored, yet the text says 2.
    EXPECT_NE(response.find("<UpdateResponse>\r\n      <text>Updated 2 Objects</text>"), std::string::npos) << response;
    EXPECT_NE(response.find("<CreateResponse>\r\n      <MWSTTyp>\r\n        <objid>"), std::string::npos) << response;
    EXPECT_EQ(StoredCount("CODE = 'U1' AND BEZEICHNUNG = 'neu' AND AKTIV = 0"), 1);
    EXPECT_EQ(StoredCount("CODE = 'C1'"), 1);
    EXPECT_EQ(StoredCount("CODE = 'weg'"), 0);
}

TEST_F(XmlRequestTest, ARequestWithAFailingElementStoresNothingOfIt) {
    TMWSTTyp* vat = Vat("F1", "vorher");
    GetSyncManager().UpdateDatabase();
    // The Create is complete and the Update has already set bezeichnung when the unknown member
    // fails. So both a finished element and a half-changed object have to be undone.
    const std::string response = Request("<Create><MWSTTyp><code>F2</code></MWSTTyp></Create>"
                                         "<Update><MWSTTyp><objref>" + Id(vat) +
                                         "</objref><bezeichnung>nachher</bezeichnung><gibtsnicht>x</gibtsnicht>"
                                         "</MWSTTyp></Update>");
    EXPECT_NE(response.find("<faultcode>Client</faultcode>"), std::string::npos) << response;
    EXPECT_EQ(StoredCount("CODE = 'F2'"), 0);
    EXPECT_EQ(StoredCount("CODE = 'F1' AND BEZEICHNUNG = 'vorher'"), 1);
    // Nothing of the request waits in the object space for a later save.
    EXPECT_TRUE(space_->System()->GetDirtyObjects().empty());
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(StoredCount("CODE = 'F2'"), 0);
    EXPECT_EQ(StoredCount("CODE = 'F1' AND BEZEICHNUNG = 'vorher'"), 1);
}

TEST_F(XmlRequestTest, ADeniedDeleteFailsTheWholeRequest) {
    TMWSTTyp* first = Vat("D1", "eins");
    TMWSTTyp* kept = Vat("D2", "zwei");
    TMWSTTyp* last = Vat("D3", "drei");
    GetSyncManager().UpdateDatabase();
    // Set after the save and before the request; the rights answer reads it when the delete asks.
    protected_ = kept;
    // The protected object stands between two that may be deleted, so the one already handled
    // before the refusal has to come back as well.
    const std::string response = Request("<Delete><objref>" + Id(first) + "</objref><objref>" + Id(kept) +
                                         "</objref><objref>" + Id(last) + "</objref></Delete>");
    // The column is left open, since it depends on the lengths of the login name and the ids.
    EXPECT_NE(response.find("<detailitem>Error: delete of object " + Id(kept) + " denied on line 1 col "),
              std::string::npos)
        << response;
    EXPECT_EQ(response.find("DeleteResponse"), std::string::npos) << response;
    EXPECT_EQ(StoredCount("CODE LIKE 'D%'"), 3);
    GetSyncManager().UpdateDatabase();
    // Counted again after another save: a deletion still waiting in the object space would be
    // carried out by it.
    EXPECT_EQ(StoredCount("CODE LIKE 'D%'"), 3);
}

// A server's object space lives on: a failed request leaves its loaded class
// lists, its pending changes and its stored objects as they were.
TEST_F(XmlRequestTest, AFailedRequestLeavesTheLongLivedObjectSpaceAsItWas) {
    // Four starting states: L1 and L2 are stored and unchanged, L3 is stored with a change not yet
    // saved, and L4 is new and unsaved.
    TMWSTTyp* changed = Vat("L1", "gespeichert");
    TMWSTTyp* deleted = Vat("L2", "gespeichert");
    TMWSTTyp* pending = Vat("L3", "gespeichert");
    GetSyncManager().UpdateDatabase();
    pending->BezeichnungMember()->SetAsString("vorher geändert");
    TMWSTTyp* unsaved = Vat("L4", "neu vorher");
    // Kept as text, because the checks at the end look for these rows by id without touching the
    // objects.
    const std::string changedId = Id(changed), deletedId = Id(deleted);
    const std::set<std::string> mine{changedId, deletedId, Id(pending)};
    TKernClass* extent = space_->System()->GetClassByExpressionName("MWSTTyp");
    // The pointers of the stored objects the request changes are not used
    // after it: the undo may read those objects anew.
    const auto picture = [&] {
        std::vector<std::string> lines;
        for (int i = 0; i < extent->Count(); ++i) {
            auto* vat = static_cast<TMWSTTyp*>(extent->GetKernObject(i));
            // Those of this test: its stored ones and the new ones.
            if (!mine.count(vat->GetId()->AsString()) && !KernIsNewState(vat->GetPersistenceState())) continue;
            lines.push_back(vat->GetId()->AsString() + " " + vat->CodeMember()->GetAsString() + " " +
                            vat->BezeichnungMember()->GetAsString());
        }
        // Sorted, so the comparison does not depend on the order of the class list.
        std::sort(lines.begin(), lines.end());
        return lines;
    };
    const std::vector<std::string> before = picture();
    // L1 to L4. An assertion that stops the test, since comparing with an incomplete picture would
    // prove nothing.
    ASSERT_EQ(before.size(), 4u);
    // Compared later as a list of pointers, so the same objects have to be waiting for a save, in
    // the same order.
    const std::vector<TKernObject*> dirtyBefore = space_->System()->GetDirtyObjects();

    // The failing Update comes last, so an object with a pending change, an unchanged one, a new
    // one and a deleted one have all been through the request before it has to be undone.
    const std::string response =
        Request("<Update><MWSTTyp><objref>" + Id(pending) + "</objref><bezeichnung>Anfrage</bezeichnung></MWSTTyp>"
                "<MWSTTyp><objref>" + Id(changed) + "</objref><bezeichnung>Anfrage</bezeichnung></MWSTTyp></Update>"
                "<Create><MWSTTyp><code>L5</code></MWSTTyp></Create>"
                "<Delete><objref>" + Id(deleted) + "</objref></Delete>"
                "<Update><MWSTTyp><objref>" + Id(changed) + "</objref><gibtsnicht>x</gibtsnicht></MWSTTyp></Update>");
    EXPECT_NE(response.find("<faultcode>Client</faultcode>"), std::string::npos) << response;

    EXPECT_EQ(picture(), before);
    EXPECT_EQ(space_->System()->GetDirtyObjects(), dirtyBefore);
    EXPECT_EQ(pending->BezeichnungMember()->GetAsString(), "vorher geändert");
    EXPECT_EQ(unsaved->CodeMember()->GetAsString(), "L4");
    // The next save stores the changes from before the request, nothing of it.
    GetSyncManager().UpdateDatabase();
    EXPECT_EQ(StoredCount("KERN_ID = " + Id(pending) + " AND BEZEICHNUNG = 'vorher geändert'"), 1);
    // Both rows are needed: L1 with its old text, and L2, which the request had deleted.
    EXPECT_EQ(StoredCount("KERN_ID IN (" + changedId + ", " + deletedId + ") AND BEZEICHNUNG = 'gespeichert'"),
              2);
    EXPECT_EQ(StoredCount("CODE = 'L4' AND BEZEICHNUNG = 'neu vorher'"), 1);
    EXPECT_EQ(StoredCount("CODE = 'L5'"), 0);
}

TEST_F(XmlRequestTest, AnEntityDeclarationIsRefused) {
    // A plain query first, to show that the login and the database answer without a Fault.
    const std::string response = Request("<Query><Selection><ocl>MWSTTyp</ocl></Selection><Resultdef/></Query>");
    EXPECT_EQ(response.find("Fault"), std::string::npos) << response;
    // Refused at column 20, the bracket that opens the internal subset, so neither entity gets
    // declared, let alone expanded.
    std::istringstream in("<!DOCTYPE Envelope [<!ENTITY a 'aaaaaaaa'><!ENTITY b '&a;&a;&a;&a;'>]><Envelope/>");
    std::ostringstream out;
    ProcessXmlQuery(in, out);
    EXPECT_EQ(out.str(), Fault({"Error: document type declarations are not accepted on line 1 col 20"}));
}

TEST_F(XmlRequestTest, AliasesAndMembersMustBeXmlNames) {
    // The parser turns a&lt;b into a<b, which no class has as a member. The message quotes that
    // name, so the response has to escape it again. All three errors are reported together, as
    // processing goes on after each.
    const std::string response =
        Request("<Query><Selection><ocl>MWSTTyp</ocl></Selection><Resultdef><member>a&lt;b</member>"
                "<expression><ocl>code</ocl><alias>a b</alias></expression>"
                "<expression><ocl>code</ocl><alias>x&amp;y</alias></expression></Resultdef></Query>");
    EXPECT_NE(response.find("<detailitem>Error: no member named a&lt;b in class MWSTTyp on line"), std::string::npos)
        << response;
    EXPECT_NE(response.find("<detailitem>Error: illegal alias a b on line"), std::string::npos) << response;
    EXPECT_NE(response.find("<detailitem>Error: illegal alias x&amp;y on line"), std::string::npos) << response;
}


TEST_F(XmlRequestTest, MisplacedOrIncompleteQueryElementsAreRefusedWithTheirMessage) {
    struct Case {
        std::string body;
        std::string message;
    };
    // Each body breaks one rule: an element in the wrong parent, an expression with an alias but
    // no ocl, an unknown member, or a condition on the number 1, which is neither a class nor a
    // list that could be searched.
    const std::vector<Case> cases = {
        {"<Query><Resultdef><Selection/></Resultdef></Query>", "Selection element only allowed inside Query element"},
        {"<Query><Selection><Resultdef/></Selection></Query>", "Resultdef element only allowed inside Query element"},
        {"<Query><Selection/><Resultdef><member>x</member><expression><alias>a</alias></expression></Resultdef></Query>",
         "expression Element without ocl"},
        {"<Query><Selection/><expression/></Query>", "expression element only allowed inside Resultdef element"},
        {"<Query><Selection><ocl>MWSTTyp</ocl></Selection><Resultdef><member>gibtsnicht</member></Resultdef></Query>",
         "no member named gibtsnicht in class MWSTTyp"},
        {"<Query><Selection><ocl>1</ocl><sqlwhere>code = 'a'</sqlwhere></Selection><Resultdef/></Query>",
         "sqlwhere element must be based on classtype or multilink"},
    };
    for (const Case& c : cases) {
        const std::string response = Request(c.body);
        // The column stays open because it moves with the length of the login name, for example
        // from anna9 to anna10.
        EXPECT_NE(response.find("<detailitem>Error: " + c.message + " on line 1 col "), std::string::npos)
            << c.body << "\n" << response;
    }
}

TEST_F(XmlRequestTest, ASelectionByIdsWritesTheFoundObjectsInTheirOrderAndSkipsTheOthers) {
    TMWSTTyp* a = Vat("I1", "eins");
    TMWSTTyp* b = Vat("I2", "zwei");
    GetSyncManager().UpdateDatabase();
    // The second object is asked for first and must stay first. An id without an object and x1,
    // which is no number, are passed over without a Fault. The empty Resultdef leaves just the id
    // of each object.
    const std::string response = Request("<Query><Selection><objref>" + Id(b) + "</objref><objref>999999999</objref>"
                                         "<objref>x1</objref><objref>" + Id(a) + "</objref></Selection><Resultdef/></Query>");
    EXPECT_EQ(response, "<Envelope>\r\n  <Body>\r\n    <QueryResponse>\r\n"
                        "      <MWSTTyp>\r\n        <objid>" + Id(b) + "</objid>\r\n      </MWSTTyp>\r\n"
                        "      <MWSTTyp>\r\n        <objid>" + Id(a) + "</objid>\r\n      </MWSTTyp>\r\n"
                        "    </QueryResponse>\r\n  </Body>\r\n</Envelope>\r\n");
}

TEST_F(XmlRequestTest, AnUpdateIgnoresMembersBeforeItsObjrefAndSetsEmptyElementsEmpty) {
    TMWSTTyp* vat = Vat("E1", "voll");
    GetSyncManager().UpdateDatabase();
    // When code arrives no objref has chosen an object yet, so the value is dropped and CODE
    // remains E1. The empty Bezeichnung element is a value all the same and clears the member.
    const std::string response = Request("<Update><MWSTTyp><code>vorher</code><objref>" + Id(vat) +
                                         "</objref><Bezeichnung/></MWSTTyp></Update>");
    EXPECT_NE(response.find("<text>Updated 1 Objects</text>"), std::string::npos) << response;
    // Accepts the empty text and NULL alike, so the test does not depend on which of them is
    // stored.
    EXPECT_EQ(StoredCount("CODE = 'E1' AND (BEZEICHNUNG = '' OR BEZEICHNUNG IS NULL)"), 1);
}

}  // namespace
}  // namespace kalmor::test

namespace kalmor::test {
namespace {

// Even a super user (the switch /SUPER and every right) reads the accounting
// password of a project type as it is stored, sealed, never in clear.
TEST_F(XmlRequestTest, ASuperUserReadsTheAccountingPasswordOnlyInItsStoredForm) {
    // Declared first, so it covers the whole test, from setting the password to reading it through
    // the request.
    const ScopedSecretKey key;
    // Grants every kind of right on everything, so whatever stays hidden below is not hidden by a
    // missing right.
    SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) { return true; });
    glbProjekt::SetCommandLine({"/SUPER"});
    auto* type = space_->New<TProjektTyp>("ProjektTyp");
    type->BezeichnungMember()->SetAsString("Extern");
    type->xPasswordFibuMember()->SetAsString("geheim-123");
    GetSyncManager().UpdateDatabase();
    // Asks for the password in three ways: by the member that was set, by the member PasswordFibu,
    // and by an OCL expression, which takes a different path from the member elements.
    const std::string response =
        Request("<Query><Selection><OBJREF>" + Id(type) +
                "</OBJREF></Selection><Resultdef><member>xPasswordFibu</member><member>PasswordFibu</member>"
                "<expression><ocl>xPasswordFibu</ocl><alias>ausdruck</alias></expression></Resultdef></Query>");
    // The value begins with the same word as the login's password, so this also shows that the
    // response does not repeat the header.
    EXPECT_EQ(response.find("geheim"), std::string::npos) << response;
    // Each of the three must be present and start with the {S1} mark; a missing or empty element
    // would not do.
    for (const char* element : {"<xPasswordFibu>{S1}", "<PasswordFibu>{S1}", "<ausdruck>{S1}"})
        EXPECT_NE(response.find(element), std::string::npos) << element << "\n" << response;
}

}  // namespace
}  // namespace kalmor::test
