/*
 * Drives business objects through their automation adapters by member name and checks values,
 * variant kinds, error texts and rights. A test creates objects in the fixture's space, takes an
 * adapter with AdapterOf and calls it through Get or Call, which hand back a CallResult with Hr,
 * Value and Message. Rights are switched in the middle of a test by DenyRead or SetAnsweredRights,
 * so the order of the calls around such a line matters. Error texts are compared literally, so
 * rewording a message in the adapters breaks these tests.
 */
#include <gtest/gtest.h>

#include "ComTestSpace.h"
#include "automation/rpc/XonObjectListAdapter.h"
#include "business/common/glbProjekt.h"
#include "testing/base/Messages.h"
#include "testing/foundation/ScopedSecretKey.h"

using namespace kalmor;
using namespace kalmor::test;

namespace {

class XonObjectAdapter : public ComTestSpace {
protected:
    // A note with an id text, on an entry (another note) that lists it.
    TNotiz* NoteOnEntry() {
        // The entry is created first because the note is attached to it; it is itself a note,
        // which lets the tests use it as a link partner and as a list owner.
        entry_ = NewNotiz("Eintrag");
        TNotiz* notiz = NewNotiz("Notiz");
        // This text is what the index test expects to read back from the member at index 2.
        notiz->EintragIDMember()->SetAsString("N-1");
        notiz->SetEintragObject(entry_);
        return notiz;
    }
    // Null until NoteOnEntry runs, so a test that uses entry_ has to call that first.
    TNotiz* entry_ = nullptr;
};

// Adds no behaviour to its base. It exists as a class of its own so that a dynamic_cast can tell
// which registration produced an adapter.
class TEntryTestAdapter : public TXonObjectAdapter {
    KERN_CLASS(TEntryTestAdapter, TXonObjectAdapter)
public:
    using TXonObjectAdapter::TXonObjectAdapter;
};

// Folds success and failure into one string so that a table of cases can hold either an expected
// value or an expected error. It suits calls that answer text; a number or an object has to be
// read from Value directly.
std::string Text(const CallResult& r) { return r.Hr == S_OK ? r.Value.Text : r.Message; }

}  // namespace

// The order of steps carries the test: notiz gets its adapter before any registration is added,
// and at the end it must still have that one, although a new note made after the registration gets
// the other class.
TEST_F(XonObjectAdapter, AnObjectHasOneAdapterAndItsMostSpecificRegisteredClassDecidesWhich) {
    TNotiz* notiz = NewNotiz("a");
    InterfacePtr<IInterface> first = notiz->GetAdapterInterface();
    InterfacePtr<IInterface> second = notiz->GetAdapterInterface();
    EXPECT_EQ(first.get(), second.get());
    EXPECT_NE(dynamic_cast<TXonObjectAdapter*>(first.get()), nullptr);
    // TNotiz resolves to the general adapter here, which is the state that the registrations below
    // are measured against.
    EXPECT_EQ(KernComAdapterFactory().AdapterClassFor(TNotiz::StaticClass()), TXonObjectAdapter::StaticClass());

    auto create = [](TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* lib) {
        return new TEntryTestAdapter(adaptee, iid, lib);
    };
    // A second entry for a registered class is never found; a subclass's own wins.
    KernComAdapterFactory().RegisterAdapterClass(TBusinessClassesRoot::StaticClass(), TEntryTestAdapter::StaticClass(),
                                                 create);
    // TAdresse is a business class outside TUserEintrag, so it shows that the repeated
    // registration for the root class changed nothing.
    EXPECT_EQ(KernComAdapterFactory().AdapterClassFor(TAdresse::StaticClass()), TXonObjectAdapter::StaticClass());
    // TUserEintrag lies between TNotiz and TBusinessClassesRoot, so for a note this registration
    // is the more specific of the two.
    KernComAdapterFactory().RegisterAdapterClass(TUserEintrag::StaticClass(), TEntryTestAdapter::StaticClass(), create);
    EXPECT_NE(dynamic_cast<TEntryTestAdapter*>(NewNotiz("b")->GetAdapterInterface().get()), nullptr);
    EXPECT_EQ(dynamic_cast<TEntryTestAdapter*>(notiz->GetAdapterInterface().get()), nullptr);  // it has its adapter

    // The factory has been in use since the lines above, so constructing a second one must throw.
    EXPECT_EQ(MessageOf([] { TKernComAdapterFactory another; }),
              "Only one instance of TKernComAdapterFactory allowed.");
}

TEST_F(XonObjectAdapter, MembersAreReachedByNameOrByA32BitIndexOnly) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    const int count = notiz->GetKernMemberCount();
    // An ASSERT, because the cases below rely on index 2 being good: the 16-bit and the double
    // index then fail for their type and not for their value.
    ASSERT_EQ(Text(Get(adapter.get(), "Member", {OleVariant::I4(2)})), "N-1");  // the third member: EintragID
    struct Case {
        const char* what;
        OleVariant index;
        std::string text;
    };
    // Indexes start at 0, so the count itself is the first one past the end. The negative index
    // gets another message than the rest: it passes the adapter's own check and is refused by the
    // member access of the object beneath.
    const Case cases[] = {
        {"by name, any case", OleVariant::BStr("eintragid"), "N-1"},
        {"16-bit index", OleVariant::I2(2), "Notiz.Get_Member: invalid member index."},
        {"index at the count", OleVariant::I4(count), "Notiz.Get_Member: invalid member index."},
        {"double index", OleVariant::R8(2), "Notiz.Get_Member: invalid member index."},
        {"negative index", OleVariant::I4(-1), "TKernObject.GetKernMembers: Index out of range (class:Notiz, idx:-1)."},
        {"unknown name", OleVariant::BStr("Nichts"), "TNotiz: No member named Nichts"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Text(Get(adapter.get(), "Member", {c.index})), c.text);
    }
    // Writing follows the same rule as reading: a 16-bit index is refused even though 2 is in
    // range, and the message names the setter.
    CallResult put = Call(adapter.get(), "Member", DISPATCH_PROPERTYPUT, {OleVariant::I2(2), OleVariant::BStr("x")});
    EXPECT_EQ(put.Message, "Notiz.Set_Member: invalid member index.");
    EXPECT_EQ(Get(adapter.get(), "MemberCount").Value.Int, count);
}

TEST_F(XonObjectAdapter, AnUnreadableMemberReadsAsHashesOrNilButEvalFails) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    // Reads the link and the text once with the rights intact, so that the changed answers further
    // down can come only from DenyRead. The link must yield the very adapter entry_ already has,
    // since an object has one.
    CallResult link = Get(adapter.get(), "Member", {OleVariant::BStr("Eintrag")});
    ASSERT_EQ(link.Hr, S_OK);
    EXPECT_EQ(link.Value.Disp.get(), AdapterOf(entry_).get());
    EXPECT_EQ(Text(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Bezeichnung")})), "Notiz");

    DenyRead("Bezeichnung");
    // Member hides the value but the call succeeds, so a client that lists members isn't stopped
    // by one it may not read. Eval of the same member fails with E_UNEXPECTED.
    EXPECT_EQ(Text(Get(adapter.get(), "Member", {OleVariant::BStr("Bezeichnung")})), "###");
    EXPECT_EQ(Text(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Bezeichnung")})),
              "Exception in XonObjectAdapter.Eval(self.Bezeichnung): Access denied.");
    EXPECT_EQ(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Bezeichnung")}).Hr, E_UNEXPECTED);
    // EvalAsString puts its own prefix before the inner message, so the method is named twice in
    // the expected text.
    EXPECT_EQ(Text(Get(adapter.get(), "EvalAsString", {OleVariant::BStr("self.Bezeichnung")})),
              "Exception in XonObjectAdapter.EvalAsString(self.Bezeichnung): "
              "TXonObjectAdapter.EvalAsString: Access denied.");

    DenyRead("Eintrag");
    // For a denied link there is no text to mask: the answer keeps the kind VT_DISPATCH and
    // carries a nil object.
    link = Get(adapter.get(), "Member", {OleVariant::BStr("Eintrag")});
    EXPECT_EQ(link.Hr, S_OK);
    EXPECT_EQ(link.Value.Vt, VT_DISPATCH);
    EXPECT_FALSE(link.Value.Disp);
    EXPECT_EQ(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Eintrag")}).Hr, E_UNEXPECTED);
}

TEST_F(XonObjectAdapter, ValuesCrossAsTheirVariantKinds) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    // Null values read as empty texts through Member, booleans as their text.
    notiz->DatumMember()->SetToNull();
    CallResult datum = Get(adapter.get(), "Member", {OleVariant::BStr("Datum")});
    EXPECT_EQ(datum.Value.Vt, VT_BSTR);
    EXPECT_EQ(datum.Value.Text, "");
    CallResult valid = Get(adapter.get(), "Member", {OleVariant::BStr("IsValid")});
    EXPECT_EQ(valid.Value.Vt, VT_BSTR);
    EXPECT_EQ(valid.Value.Text, notiz->IsValidMember()->GetStringRepresentation(1));

    struct Case {
        const char* what;
        const char* member;
        OleVariant value;
        std::string error;
    };
    // The cases run in this order on the same note and their effects stay. Both wrong links come
    // before the right one, so the checks after the loop see the last accepted value of each
    // member. An empty error text stands for success.
    const Case cases[] = {
        {"date as a number", "Datum", OleVariant::R8(45000), ""},
        {"link to an object of a wrong class", "Benutzer", OleVariant::Dispatch(AdapterOf(entry_)),
         "falscher Klassentyp bei set member(benutzer): Notiz."},
        {"link from a number", "Benutzer", OleVariant::I4(1), "unpassender Variant Typ in SetMember"},
        {"link to the user", "Benutzer", OleVariant::Dispatch(AdapterOf(user_)), ""},
        {"a list member changes nothing", "Notizen", OleVariant::I4(1), ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CallResult r = Get(adapter.get(), "SetMember", {OleVariant::BStr(c.member), c.value});
        EXPECT_EQ(r.Message, c.error);
    }
    // The loop wrote the double 45000 to Datum and user_ to Benutzer; the two refused links left
    // no trace.
    EXPECT_EQ(notiz->DatumMember()->GetAsDateTime(), 45000);
    EXPECT_EQ(notiz->BenutzerObject(), user_);
    // An Empty variant is the way to clear a link, whereas a number is refused as an unfit type.
    EXPECT_EQ(Get(adapter.get(), "SetMember", {OleVariant::BStr("Benutzer"), OleVariant::Empty()}).Hr, S_OK);
    EXPECT_EQ(notiz->BenutzerObject(), nullptr);
    // Eval keeps the kind of the value, here a date, where Member gave a text for the null date
    // above. A cleared link is still VT_DISPATCH, with nil inside.
    CallResult ownDate = Get(adapter.get(), "Eval", {OleVariant::BStr("self.Datum")});
    EXPECT_EQ(ownDate.Value.Vt, VT_DATE);
    EXPECT_EQ(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Benutzer")}).Value.Vt, VT_DISPATCH);
    EXPECT_FALSE(Get(adapter.get(), "Eval", {OleVariant::BStr("self.Benutzer")}).Value.Disp);

    CallResult member = Get(adapter.get(), "SetMember", {OleVariant::BStr("DerivedStringRep"), OleVariant::BStr("x")});
    EXPECT_EQ(member.Message, "write access denied on derived attribute Notiz.derivedStringRep");
}

TEST_F(XonObjectAdapter, EvalGivesMemberListsUnownedAndComputedListsOwned) {
    NoteOnEntry();
    InterfacePtr<IInterface> entry = AdapterOf(entry_);
    CallResult members = Get(entry.get(), "Eval", {OleVariant::BStr("self.Notizen")});
    ASSERT_EQ(members.Hr, S_OK) << members.Message;
    auto* memberAdapter = dynamic_cast<TxonObjectListAdapter*>(members.Value.Disp.get());
    ASSERT_NE(memberAdapter, nullptr);
    // The member list belongs to the entry, so its adapter must not free it. The list computed by
    // select below has no other holder, so there the adapter has to own it.
    EXPECT_FALSE(memberAdapter->OwnsAdaptee());
    EXPECT_EQ(Get(members.Value.Disp.get(), "Count").Value.Int, 1);

    // The filter lets the one note through, as its text is Notiz and not zzz. The list therefore
    // starts with one element and has two after the Add below.
    CallResult computed = Get(entry.get(), "Eval", {OleVariant::BStr("self.Notizen->select(bezeichnung <> 'zzz')")});
    ASSERT_EQ(computed.Hr, S_OK) << computed.Message;
    auto* computedAdapter = dynamic_cast<TxonObjectListAdapter*>(computed.Value.Disp.get());
    ASSERT_NE(computedAdapter, nullptr);
    EXPECT_TRUE(computedAdapter->OwnsAdaptee());
    // A list handed to the client needs no right to change; a member list does.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind != 2;
    });
    EXPECT_EQ(Get(computed.Value.Disp.get(), "Add", {OleVariant::Dispatch(entry)}).Hr, S_OK);
    EXPECT_EQ(Get(computed.Value.Disp.get(), "Count").Value.Int, 2);
    EXPECT_EQ(Get(members.Value.Disp.get(), "Add", {OleVariant::Dispatch(entry)}).Message,
              "write access denied on Notiz.notizen");
    // The refused Add must not have changed the list either, so the entry isn't found in it.
    EXPECT_EQ(Get(members.Value.Disp.get(), "IndexOf", {OleVariant::Dispatch(entry)}).Value.Int, -1);
}

TEST_F(XonObjectAdapter, LinkToNeedsAPartnerAndARole) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    // A nil partner is reported before the role is looked at, and the message names the method
    // that was called, LinkTo or Unlink.
    CallResult nil = Get(adapter.get(), "LinkTo", {OleVariant::Dispatch({}), OleVariant::BStr("Rolle")});
    EXPECT_EQ(nil.Hr, E_UNEXPECTED);
    EXPECT_EQ(nil.Message, "Kalmor_TLB.IXonObject.LinkTo: kein Linkpartner angegeben.");
    EXPECT_EQ(Get(adapter.get(), "Unlink", {OleVariant::Dispatch({}), OleVariant::BStr("Rolle")}).Message,
              "Kalmor_TLB.IXonObject.Unlink: kein Linkpartner angegeben.");
    auto* adresse = space_->New<TAdresse>("Adresse");
    EXPECT_EQ(Get(AdapterOf(adresse).get(), "LinkTo", {OleVariant::Dispatch(AdapterOf(entry_)), OleVariant::BStr("R")})
                  .Message,
              "Kalmor_TLB.IXonObject.LinkTo: Objekt unterstützt keine Links (ist kein UserEintrag).");
    EXPECT_EQ(Get(adapter.get(), "LinkTo", {OleVariant::Dispatch(AdapterOf(adresse)), OleVariant::BStr("R")}).Message,
              "Kalmor_TLB.IXonObject.LinkTo: Linkpartner unterstützt keine Links (ist kein UserEintrag).");
    // Both ends are entries here, so the call gets as far as looking up the role and fails on its
    // name.
    EXPECT_EQ(Get(adapter.get(), "LinkTo", {OleVariant::Dispatch(AdapterOf(entry_)), OleVariant::BStr("Keine")})
                  .Message,
              "Kalmor_TLB.IXonObject.LinkTo: LinkRolle Keine nicht gefunden.");
}

TEST_F(XonObjectAdapter, DeleteNeedsTheDeleteRightWhateverTheObjectsOwnRulesSay) {
    // An address is no entry: its own delete asks no right at all.
    auto* adresse = space_->New<TAdresse>("Adresse");
    InterfacePtr<IInterface> adapter = AdapterOf(adresse);
    // With an empty name and false the delete right is refused; the same call with true further
    // down grants it.
    DenyRead("", false);
    CallResult refused = Get(adapter.get(), "Delete");
    EXPECT_EQ(refused.Hr, E_UNEXPECTED);
    EXPECT_EQ(refused.Message, "COM Object delete access denied for Adresse.");
    // Checks the state as well as the error, since a refusal that came after the deletion would
    // give the same message.
    EXPECT_NE(adresse->GetPersistenceState(), bpsDeletedNew);

    DenyRead("", true);
    // Goes through the same adapter as the refused call, so the right has to be asked anew each
    // time and not remembered from the first answer.
    EXPECT_EQ(Get(adapter.get(), "Delete").Hr, S_OK);
    EXPECT_EQ(adresse->GetPersistenceState(), bpsDeletedNew);
}

TEST_F(XonObjectAdapter, AnObjectThatWasNeverSavedIsNotUnloaded) {
    TNotiz* notiz = NewNotiz("neu");
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    CallResult r = Get(adapter.get(), "UnloadObject");
    EXPECT_EQ(r.Hr, E_UNEXPECTED);
    EXPECT_EQ(r.Message, "UnloadObject: Notiz is not saved.");
    // After the refusal the note and its adapter must still work and hold the unsaved text.
    EXPECT_EQ(Text(Get(adapter.get(), "Member", {OleVariant::BStr("Bezeichnung")})), "neu");
}

TEST_F(XonObjectAdapter, TypesMembersAndExpressionsAreTold) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    struct Case {
        const char* member;
        const char* argument;
        bool answer;
    };
    // Class names match in any case and base classes count, as usereintrag shows for a note. An
    // unknown class answers false, whereas an unknown member is an error, checked after the loop.
    const Case cases[] = {
        {"IsOfType", "Notiz", true},          {"IsOfType", "usereintrag", true},
        {"IsOfType", "Projekt", false},       {"IsOfType", "KeineKlasse", false},
        {"IsObjectMember", "Eintrag", true},  {"IsObjectMember", "Notizen", true},
        {"IsObjectMember", "Datum", false},   {"IsObjectExpression", "self.Eintrag", true},
        {"IsObjectExpression", "self.Bezeichnung", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.member) + " " + c.argument);
        CallResult r = Get(adapter.get(), c.member, {OleVariant::BStr(c.argument)});
        ASSERT_EQ(r.Hr, S_OK) << r.Message;
        // Compared with zero, so that any nonzero form of true passes.
        EXPECT_EQ(r.Value.Int != 0, c.answer);
    }
    EXPECT_EQ(Text(Get(adapter.get(), "className")), "Notiz");
    EXPECT_EQ(Get(adapter.get(), "IsObjectMember", {OleVariant::BStr("Nichts")}).Hr, E_UNEXPECTED);
}

TEST_F(XonObjectAdapter, MemberWithSqlTakesAMultiLinkAndOneStatement) {
    TNotiz* notiz = NoteOnEntry();
    InterfacePtr<IInterface> adapter = AdapterOf(notiz);
    // The expression is valid but leads to a single link, so it is refused for its kind before the
    // SQL matters.
    EXPECT_EQ(Get(adapter.get(), "MemberWithSQL",
                  {OleVariant::BStr("self.Eintrag"), OleVariant::BStr("1=1"), OleVariant::BStr("")})
                  .Message,
              "TXonObjectAdapter.MemberWithSQL: Member self.Eintrag is no Multilink.");
    // A comment left open could hide what follows it from the reader.
    EXPECT_EQ(Get(AdapterOf(entry_).get(), "MemberWithSQL",
                  {OleVariant::BStr("self.Notizen"), OleVariant::BStr("1=1 /* "), OleVariant::BStr("")})
                  .Message,
              "Error on regex matching SQL 1=1 /* ");
}

// Even a super user (the switch /SUPER and every right) reads the accounting
// password of a project type as it is stored, sealed, never in clear.
TEST_F(XonObjectAdapter, ASuperUserReadsTheAccountingPasswordOnlyInItsStoredForm) {
    // Declared first so that the key is in place before the password is set and lasts until the
    // final read.
    const ScopedSecretKey key;
    DenyRead("");  // every right
    glbProjekt::SetCommandLine({"/SUPER"});
    // Without this the test could pass in ordinary mode and prove nothing about a super user.
    ASSERT_TRUE(glbProjekt::IsSuperUserMode());
    auto* type = space_->New<TProjektTyp>("ProjektTyp");
    type->xPasswordFibuMember()->SetAsString("geheim-123");
    InterfacePtr<IInterface> adapter = AdapterOf(type);
    // Reads the password under both of its member names and through three different calls, since
    // each call has its own path to the value.
    const struct {
        const char* member;
        const char* argument;
    } reads[] = {{"Member", "xPasswordFibu"},     {"Member", "PasswordFibu"},          {"Eval", "self.xPasswordFibu"},
                 {"EvalAsString", "self.xPasswordFibu"}, {"EvalAsString", "self.passwordFibu"}};
    for (const auto& read : reads) {
        const std::string value = Text(Get(adapter.get(), read.member, {OleVariant::BStr(read.argument)}));
        // Searching backwards from position 0 makes rfind a test for the prefix. The second check
        // catches a value that has the prefix but still contains the clear text.
        EXPECT_EQ(value.rfind("{S1}", 0), 0u) << read.member << " " << read.argument << ": " << value;
        EXPECT_EQ(value.find("geheim"), std::string::npos) << read.member << " " << read.argument;
    }
}
