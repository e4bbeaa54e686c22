// The where texts of automation clients on an embedded database: the
// session's GetWithSQL and an object's MemberWithSQL, called by name as a
// client calls them, with a user whose rights the test names.
#include <gtest/gtest.h>

#include <string>

#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/tests/ComTestSpace.h"
#include "automation/tests/PyXonKernSupport.h"
#include "business/common/glbProjekt.h"

namespace kalmor::test {
namespace {

class UserSqlAutomation : public XonKernSpace {
protected:
    void SetUp() override {
        XonKernSpace::SetUp();
        StartComAdapters();
    }
    TNotiz* Note(const std::string& caption, TNotiz* entry = nullptr) {
        auto* note = space->New<TNotiz>("Notiz");
        note->BezeichnungMember()->SetAsString(caption);
        if (entry) note->SetEintragObject(entry);
        return note;
    }
    CallResult GetWithSql(const char* cls, const char* where, const char* order = "") {
        InterfacePtr<IInterface> session = space->Session()->GetAdapterInterface();
        return Get(session.get(), "GetWithSQL", {OleVariant::BStr(cls), OleVariant::BStr(where), OleVariant::BStr(order)});
    }
    static int Count(const CallResult& list) {
        EXPECT_EQ(list.Hr, S_OK) << list.Message;
        return list.Value.Disp ? static_cast<int>(Get(list.Value.Disp.get(), "Count").Value.Int) : -1;
    }
};

// A client's where text is an oracle for the values it names: it may name
// only members its user may read, and never a stored password, not even in
// the system context.
TEST_F(UserSqlAutomation, WhereTextsNameOnlyWhatTheUserMayReadAndNeverAPassword) {
    TNotiz* entry = Note("E");
    for (const char* caption : {"N1", "N2"}) Note(caption, entry);
    space->Save();
    Refuse(1, "Bemerkung");
    struct Case {
        const char *cls, *where, *order, *message;
    };
    const Case refused[] = {
        {"Projektbearbeiter", "passwd like '$%'", "", "GetWithSQL: column passwd is never accepted in a condition at position 7"},
        {"ProjektTyp", "xPasswordFibu > 'a'", "", "GetWithSQL: column xPasswordFibu is never accepted in a condition at position 1"},
        {"Notiz", "bemerkung like 'x%'", "", "GetWithSQL: no read access to column Bemerkung (Notiz.Bemerkung) at position 7"},
        {"Notiz", "1=1", "bemerkung", "GetWithSQL: no read access to column Bemerkung (Notiz.Bemerkung) at position 1"},
    };
    for (const Case& c : refused) EXPECT_EQ(GetWithSql(c.cls, c.where, c.order).Message, c.message) << c.where;

    glbProjekt::BeginSystemContext();
    EXPECT_EQ(GetWithSql("Projektbearbeiter", "passwd is not null").Message,
              "GetWithSQL: column passwd is never accepted in a condition at position 1");
    glbProjekt::EndSystemContext();

    const auto withSql = [&](const char* where) {
        return Get(DefaultInterfaceOf(entry).get(), "MemberWithSQL",
                   {OleVariant::BStr("self.Notizen"), OleVariant::BStr(where), OleVariant::BStr("")});
    };
    EXPECT_EQ(withSql("bemerkung is null").Message,
              "MemberWithSQL: no read access to column Bemerkung (Notiz.Bemerkung) at position 1");
    EXPECT_EQ(withSql("kern_id in (select kern_id from projektbearbeiter where passwd is null)").Message,
              "MemberWithSQL: column passwd is never accepted in a condition at position 57");

    // What the user may read still selects.
    EXPECT_EQ(Count(GetWithSql("Notiz", "bezeichnung like 'N%' and bezeichnung <> 'N2'", "bezeichnung")), 1);
    EXPECT_EQ(Count(withSql("bezeichnung like 'N%'")), 2);
}

}  // namespace
}  // namespace kalmor::test
