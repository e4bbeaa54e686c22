/*
 * Drives the automation server over its socket as an outside client would and checks what the
 * typed interfaces read, store and refuse. A test makes objects directly in the object space, gets
 * the client's handle with HandleOf, then uses Read, Write or Call and compares the JSON answer
 * with the object's own members. Rights come from a function set by Grant or DenyRead, which stays
 * in force until the next one replaces it. HandleOf finds the first instance of a class, so the
 * object wanted has to be the first of its class. The table test alone needs no server and checks
 * the member tables against the model classes.
 */
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include <algorithm>
#include <vector>

#include "ComTestSpace.h"
#include "RpcTestClient.h"
#include "automation/rpc/KalmorApp.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/rpc/QorTypedInterfaces.h"
#include "business/common/glbProjekt.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/SystemSpace.h"
#include "business/users/RightKinds.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernValueSet.h"
#include "testing/foundation/ScopedEnv.h"
#include "testing/foundation/TestDir.h"

using namespace kalmor;
using namespace kalmor::test;
using json = nlohmann::json;

namespace {

using B = RpcTestClient;

// These helpers build values as they cross the wire, with the type tag vt beside the value. A
// currency amount travels as text, so 0.0001 arrives exactly and is not rounded as a binary
// number.
json Cy(const std::string& v) { return {{"vt", "cy"}, {"value", v}}; }
json I4(int v) { return B::I4(v); }
json Bool(bool v) { return {{"vt", "bool"}, {"value", v}}; }
json Text(const std::string& v) { return B::BStr(v); }

// The desktop program's automation server with its typed adapters on a
// business space of an embedded database, a logged-in user whose rights the
// test names, a client on the socket and one App object of that client.
class TypedInterfaces : public ::testing::Test {
protected:
    // The order matters: the user must exist before the login, the runtime folder must point to
    // the test's own folder before the server starts, and the client needs the running server for
    // its socket path. The handle of the App object is kept because HandleOf starts from it.
    void SetUp() override {
        TKernOcl::RegisterAsSystemEvaluator();
        space_ = std::make_unique<SystemSpace>(AnsweredUserInstaller());
        user_ = space_->New<TProjektbearbeiter>("Projektbearbeiter");
        user_->AktivMember()->SetAsBoolean(true);
        space_->Session()->SetLoginObject(user_);
        Grant({});
        StartComAdapters();
        runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir_.Path());
        glbProjekt::SetCommandLine({});
        ASSERT_TRUE(StartComServer(true, "/opt/kalmor"));
        ASSERT_NE(ComServerListener(), nullptr);
        client_ = std::make_unique<RpcTestClient>(Server().SocketPath());
        const json answer = client_->Request(Server(), "create", {{"progid", "Kalmor.App"}});
        ASSERT_TRUE(answer.contains("result")) << answer.dump();
        app_ = answer["result"]["handle"].get<int64_t>();
    }
    // Takes things down in the reverse order of SetUp. The space goes last, since the server hands
    // out objects that live in it.
    void TearDown() override {
        client_.reset();
        StopComServer();
        runtime_.reset();
        space_.reset();
    }

    // The user holds these named right kinds and, unless told otherwise, may
    // read and write everything.
    void Grant(std::vector<int> kinds, bool mayWrite = true) {
        // The list is captured by value because the function is still called after Grant has
        // returned.
        SetAnsweredRights([kinds, mayWrite](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&,
                                            bool) {
            // Kinds up to 5 are the basic rights, with 1 for reading and 2 for writing; the higher
            // ones are the named kinds. Grant({}, false) thus answers true for 1, false for 2 to
            // 5, and false for a kind such as kRightAdmin.
            if (kind <= 5) return kind == 1 || mayWrite;
            return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
        });
    }
    // Every right except the read right on the named member.
    void DenyRead(const std::string& member) {
        // The member is matched by name without regard to case and on whatever class it belongs
        // to. Other questions get a yes, the named right kinds included.
        SetAnsweredRights([member](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& name, bool) {
            return !(kind == 1 && text::SameText(name, member));
        });
    }

    // Usable only between the start and the stop of the server, since there is no listener to
    // refer to outside that time.
    TComRpcServer& Server() { return *ComServerListener(); }

    // The client's handle of an object: the first instance of its class,
    // reached by an expression of the session.
    int64_t HandleOf(TKernObject* object) {
        const std::string cls = object->GetKernClassRTInfo()->GetExpressionName();
        // The object itself is not sent. The server evaluates the expression and answers with a
        // handle, so a second object of the same class would not be found this way.
        const json value = client_->Invoke(Server(), app_, "Eval", json::array({Text(cls + ".allInstances->first")}));
        // An answer that is no object records a failure and gives handle 0, so the test goes on
        // and its later calls fail visibly.
        if (value["value"]["vt"] != "dispatch" || !value["value"]["value"].is_number_integer()) {
            ADD_FAILURE() << cls << ": " << value.dump();
            return 0;
        }
        return value["value"]["value"].get<int64_t>();
    }
    // An empty kind is a method call, "get" and "put" are property access. The whole answer comes
    // back, error included.
    json Call(int64_t handle, const std::string& member, json args = json::array(), const std::string& kind = "") {
        return client_->Invoke(Server(), handle, member, std::move(args), kind);
    }
    // Gives just the value and drops an error, so tests that expect a refused read use Call with
    // "get" instead.
    json Read(int64_t handle, const std::string& member) { return Call(handle, member, json::array(), "get")["value"]; }
    json Write(int64_t handle, const std::string& member, const json& value) {
        return Call(handle, member, json::array({value}), "put");
    }
    // Empty when the answer holds no error, so comparing with an empty text means that the call
    // succeeded.
    static std::string Message(const json& answer) {
        return answer.contains("error") ? answer["error"]["message"].get<std::string>() : std::string();
    }

    template <class T>
    T* Make(const std::string& cls) {
        return space_->New<T>(cls);
    }
    static void SetText(TKernObject* o, const std::string& member, const std::string& value) {
        // Works on the object in this process and not through the server, so tests can prepare and
        // inspect values independently of the interface they check.
        o->MemberByName(member)->SetStringRepresentation(1, value);
    }
    static std::string TextOf(TKernObject* o, const std::string& member) {
        return o->MemberByName(member)->GetStringRepresentation(1);
    }
    static void Link(TKernObject* o, const std::string& member, TKernObject* target) {
        // The named member has to be an object reference; the result of the cast is used directly.
        dynamic_cast<TKernObjectReference*>(o->MemberByName(member))->SetKernObject(target);
    }

    std::unique_ptr<SystemSpace> space_;
    // Lives in space_ and is the logged-in user whose rights are asked. It must not be used once
    // TearDown has dropped the space.
    TProjektbearbeiter* user_ = nullptr;
    TestDir dir_;
    std::unique_ptr<ScopedEnv> runtime_;
    std::unique_ptr<RpcTestClient> client_;
    int64_t app_ = 0;
};

}  // namespace

TEST(TypedInterfaceTables, EveryPlainMemberNamesAMemberOfItsClass) {
    struct Case {
        const char* iface;
        const char* cls;
    };
    // One interface can serve several classes: the address entry is listed with Firma and Kontakt,
    // so its plain members have to exist in both.
    const Case cases[] = {
        {"IQorRechnung", "Rechnung"}, {"IQorBeleg", "Beleg"},          {"IQorBuchung", "Buchung"},
        {"IQorWaehrung", "Waehrung"}, {"IQorAuslage", "OffeneAuslage"}, {"IAktivitaet", "Aktivitaet"},
        {"IQorProjekt", "Projekt"},   {"IQorBearbeiter", "Projektbearbeiter"}, {"IQorLeistung", "OffeneLeistung"},
        {"IQorSpesen", "OffeneSpesen"}, {"IQorAdressEintrag", "Firma"}, {"IQorAdressEintrag", "Kontakt"},
    };
    TKernOcl::RegisterAsSystemEvaluator();
    BusinessSpace space;
    for (const Case& c : cases) {
        const TTypedInterface* table = TypedInterface(c.iface);
        ASSERT_NE(table, nullptr) << c.iface;
        TKernObject* object = space.New(c.cls);
        for (const TTypedMember& m : table->Members) {
            // A member with its own Get function needs no model member behind it, so just the
            // plain ones are looked up. The same holds for Put below, and the read and write names
            // are checked apart because they can differ.
            if ((m.Access & kTypedGet) && !m.Get) {
                EXPECT_NE(object->FindMemberByName(m.Read), nullptr) << c.cls << "." << m.Read << " (" << m.Name << ")";
            }
            if ((m.Access & kTypedPut) && !m.Put) {
                EXPECT_NE(object->FindMemberByName(m.Write), nullptr) << c.cls << "." << m.Write << " (" << m.Name << ")";
            }
        }
    }
    // The library's declared counts hold for the filled tables.
    EXPECT_NO_THROW(CheckTypeLibrary(KalmorTypeLibrary()));
    // Adding or dropping a member of IQorProjekt shows up here as a changed count.
    EXPECT_EQ(KalmorTypeLibrary().FindByName("IQorProjekt")->Members.size(), 60u);
}

TEST_F(TypedInterfaces, EachInterfaceReadsAndWritesItsMembersAndRefusesWritesWithoutTheRight) {
    // Scaled counts ten-thousandths: 125000 stands for 12.5000, a written 3.25 is stored as 32500
    // and 0.0001 as 1.
    auto amount = [](TKernObject* o, const std::string& m) {
        return dynamic_cast<TBACurrency*>(o->MemberByName(m))->GetAsCurrency().Scaled;
    };
    auto* beleg = Make<TBeleg>("Beleg");
    SetText(beleg, "BelegNR", "B-1");
    auto* buchung = Make<TBuchung>("Buchung");
    dynamic_cast<TBACurrency*>(buchung->MemberByName("Betrag"))->SetAsCurrency(Currency::FromScaled(125000));
    auto* waehrung = Make<TWaehrung>("Waehrung");
    SetText(waehrung, "Zeichen", "CHF");
    auto* projekt = Make<TProjekt>("Projekt");
    SetText(projekt, "Betreffend", "Umbau");
    auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
    dynamic_cast<TBAInteger*>(leistung->MemberByName("MinutenInt"))->SetAsInteger(90);
    auto* spesen = Make<TOffeneSpesen>("OffeneSpesen");
    dynamic_cast<TBACurrency*>(spesen->MemberByName("Anzahl"))->SetAsCurrency(Currency::FromScaled(20000));
    auto* firma = Make<TFirma>("Firma");
    SetText(firma, "Alias", "MU");
    SetText(user_, "Name", "Meier");

    struct Case {
        TKernObject* object;
        const char* iface;
        const char* member;
        const char* modelMember;  // the expression name of the member whose write right is refused
        json before;              // what the client reads first
        json written;
        std::function<bool()> stored;  // the object space holds the written value
    };
    // Each row uses a class of its own, so HandleOf finds the right object. The stored functions
    // look at the object in the space and not at what the client reads back.
    const Case cases[] = {
        {beleg, "IQorBeleg", "BelegNR", "belegNR", Text("B-1"), Text("B-2"), [&] { return TextOf(beleg, "BelegNR") == "B-2"; }},
        {buchung, "IQorBuchung", "Betrag", "betrag", Cy("12.5000"), Cy("3.25"),
         [&] { return amount(buchung, "Betrag") == 32500; }},
        {waehrung, "IQorWaehrung", "Zeichen", "zeichen", Text("CHF"), Text("EUR"),
         [&] { return TextOf(waehrung, "Zeichen") == "EUR"; }},
        {projekt, "IQorProjekt", "Betreffend", "betreffend", Text("Umbau"), Text("Neubau"),
         [&] { return TextOf(projekt, "Betreffend") == "Neubau"; }},
        {user_, "IQorBearbeiter", "Name", "name", Text("Meier"), Text("Muster"),
         [&] { return TextOf(user_, "Name") == "Muster"; }},
        {leistung, "IQorLeistung", "MinutenInt", "minutenInt", I4(90), I4(45),
         [&] { return dynamic_cast<TBAInteger*>(leistung->MemberByName("MinutenInt"))->GetAsInteger() == 45; }},
        {spesen, "IQorSpesen", "Anzahl", "anzahl", Cy("2.0000"), Cy("0.0001"),
         [&] { return amount(spesen, "Anzahl") == 1; }},
        {firma, "IQorAdressEintrag", "Alias", "alias", Text("MU"), Text("MX"), [&] { return TextOf(firma, "Alias") == "MX"; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member);
        // The round before ended with writing refused, so the rights have to be given again before
        // this object is read and written.
        Grant({});
        const int64_t handle = HandleOf(c.object);
        // The object comes as its typed interface.
        const json typed = client_->Request(Server(), "queryInterface", {{"handle", handle}, {"interface", c.iface}});
        EXPECT_EQ(typed["result"]["interface"], c.iface) << typed.dump();
        EXPECT_EQ(Read(handle, c.member), c.before);
        ASSERT_EQ(Message(Write(handle, c.member, c.written)), "");
        EXPECT_TRUE(c.stored());
        Grant({}, false);
        const std::string cls = c.object->GetKernClassRTInfo()->GetExpressionName();
        // The refused write sends the old value and not the new one. Had it gone through, stored
        // would now be false, so the check after it proves that nothing was changed.
        EXPECT_EQ(Message(Write(handle, c.member, c.before)),
                  "COM Object write access denied for " + cls + "." + c.modelMember + ".");
        EXPECT_TRUE(c.stored());
    }

    // The interfaces of methods only refuse theirs as well.
    Grant({}, false);
    // MakeVerrechnet is a method, yet the refusal names the member it would set, verrechnet, in
    // the same words as a refused property.
    auto* rechnung = Make<TRechnung>("Rechnung");
    EXPECT_EQ(Message(Call(HandleOf(rechnung), "MakeVerrechnet")),
              "COM Object write access denied for Rechnung.verrechnet.");
    auto* aktivitaet = Make<TAktivitaet>("Aktivitaet");
    EXPECT_EQ(Message(Call(HandleOf(aktivitaet), "SetPfad", json::array({Text("/tmp/x")}))),
              "COM Object write access denied for Aktivitaet.pfad.");
    // The open expense asks for the admin right, which an empty grant does not hold, so the
    // message names that right and no member.
    auto* auslage = Make<TOffeneAuslage>("OffeneAuslage");
    EXPECT_EQ(Message(Call(HandleOf(auslage), "MakeVerrechnet")),
              "COM Access check error: MakeVerrechnet needs admin rights.");
}

TEST_F(TypedInterfaces, InvoiceCreateBelegDoesNothingAndBuchenDefaultsToRaisingErrors) {
    auto* rechnung = Make<TRechnung>("Rechnung");
    const int64_t handle = HandleOf(rechnung);
    Grant({});
    // An empty grant allows reading and writing but holds no bookkeeping right, and Buchen asks
    // for that one.
    EXPECT_EQ(Message(Call(handle, "Buchen")), "COM Access check error, Buchen needs bookkeeping rights");
    // Succeeds under the same rights that have just stopped Buchen.
    EXPECT_EQ(Message(Call(handle, "CreateBeleg")), "");

    Grant({kRightBook});
    // The invoice is not billed: posting refuses, and says so unless told not to.
    EXPECT_NE(Message(Call(handle, "Buchen")).find("nicht verrechnet"), std::string::npos);
    // With false the failed posting is not reported: the answer carries no error. Leaving the
    // argument out, as above, acts like true.
    EXPECT_EQ(Message(Call(handle, "Buchen", json::array({Bool(false)}))), "");
    EXPECT_NE(Message(Call(handle, "Buchen", json::array({Bool(true)}))).find("nicht verrechnet"), std::string::npos);
    // The bookkeeping right does not stand in for the project leader's, so this call is still
    // refused.
    EXPECT_EQ(Message(Call(handle, "ManipulateToOriginalState")),
              "COM Access check error, ManipulateToOriginalState needs project-leader rights");
}

TEST_F(TypedInterfaces, AnEntryOnAnInvoiceKeepsItsBillingStateEvenForAnAdministrator) {
    // With the admin right granted, the refusal below can come only from the invoice link and not
    // from a missing right.
    Grant({kRightAdmin});
    auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
    const int64_t handle = HandleOf(leistung);
    // Already open: the same service comes back.
    const json same = Call(handle, "MakeOffen");
    ASSERT_EQ(Message(same), "");
    // The same object gets the same handle again, so comparing handles is enough to show that no
    // new service was made.
    EXPECT_EQ(same["value"]["value"], handle);

    auto* rechnung = Make<TRechnung>("Rechnung");
    Link(leistung, "Rechnung", rechnung);
    EXPECT_EQ(Message(Call(handle, "MakeVerrechnet")),
              "OffeneLeistung ist auf Rechnung, Verrechnungsstatus kann nicht geändert werden.");
    // Nothing changed: the service is still the open one on its invoice.
    EXPECT_EQ(Read(handle, "Verrechnet"), Bool(false));
    // The link is checked in the space, as a change of state could also have detached the service
    // from its invoice.
    EXPECT_EQ(dynamic_cast<TKernObjectReference*>(leistung->MemberByName("Rechnung"))->GetKernObject(), rechnung);
}

TEST_F(TypedInterfaces, ProjektTypReadsOneOnlyForANonProductiveType) {
    auto* projekt = Make<TProjekt>("Projekt");
    const int64_t handle = HandleOf(projekt);
    auto* typ = Make<TBusinessClassesRoot>("ProjektTyp");
    auto produktiv = [&](bool value) { dynamic_cast<TBABoolean*>(typ->MemberByName("Produktiv"))->SetAsBoolean(value); };
    // Without a linked type the answer is 0. A productive type gives 0 as well, and just a linked
    // type with Produktiv set to false gives 1.
    EXPECT_EQ(Read(handle, "ProjektTyp"), I4(0));
    Link(projekt, "typ", typ);
    produktiv(true);
    EXPECT_EQ(Read(handle, "ProjektTyp"), I4(0));
    produktiv(false);
    EXPECT_EQ(Read(handle, "ProjektTyp"), I4(1));
    // Writing is refused with a fixed message, even though 0 is a value that reading can return.
    EXPECT_EQ(Message(Write(handle, "ProjektTyp", I4(0))),
              "Setzen von Projekt.Projekttyp wird nicht mehr unterstützt. Verwenden Sie die direkte Projekttyp "
              "Zuordnung auf dem Projekt");
    // Constant members answer without a member behind them.
    EXPECT_EQ(Read(handle, "UseDebitoren"), Bool(true));
    // The write is accepted without an error but has no effect: the property reads false
    // afterwards.
    ASSERT_EQ(Message(Write(handle, "AutoRechnungBuchen", Bool(true))), "");
    EXPECT_EQ(Read(handle, "AutoRechnungBuchen"), Bool(false));
    // This one answers nil, so a client gets no object from it and no error either.
    EXPECT_EQ(Read(handle, "Ertraege"), B::Nil());
}

TEST_F(TypedInterfaces, StartTimesOfServicesCrossNullAsMinusOne) {
    auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
    // Points at the model member itself, so the test can tell null from a number, which the
    // interface shows as -1.
    auto* von = dynamic_cast<TBAInteger*>(leistung->MemberByName("MinutenIntVon"));
    const int64_t handle = HandleOf(leistung);
    ASSERT_TRUE(von->IsNull());
    EXPECT_EQ(Read(handle, "MinutenIntVon"), I4(-1));
    ASSERT_EQ(Message(Write(handle, "MinutenIntVon", I4(480))), "");
    EXPECT_EQ(von->GetAsInteger(), 480);
    // -1 goes both ways: reading null gives it, and writing it clears the member, which held 480
    // until now.
    ASSERT_EQ(Message(Write(handle, "MinutenIntVon", I4(-1))), "");
    EXPECT_TRUE(von->IsNull());
    // 0 is a value of its own: it is stored, the member is not null, and it reads back as 0 and
    // not as -1.
    ASSERT_EQ(Message(Write(handle, "MinutenIntVon", I4(0))), "");
    EXPECT_FALSE(von->IsNull());
    EXPECT_EQ(Read(handle, "MinutenIntVon"), I4(0));
}

TEST_F(TypedInterfaces, NamesFollowTheClassOfTheAddressEntry) {
    auto* firma = Make<TFirma>("Firma");
    SetText(firma, "Name", "Muster AG");
    const int64_t f = HandleOf(firma);
    EXPECT_EQ(Read(f, "AdressEintragTyp"), Text("TFirma"));
    // For a company this is the text the object gives for itself, not the bare Name member.
    EXPECT_EQ(Read(f, "FirmaName"), Text(firma->GetStringRepresentation(1)));
    EXPECT_EQ(Read(f, "PersonName"), Text(""));
    EXPECT_EQ(Read(f, "Name"), Text(""));  // only a person's name reads here
    // Writing, in contrast, goes straight to the Name member.
    ASSERT_EQ(Message(Write(f, "FirmaName", Text("Beispiel GmbH"))), "");
    EXPECT_EQ(TextOf(firma, "Name"), "Beispiel GmbH");
    // No default telephone: nothing to write through to.
    EXPECT_NE(Message(Write(f, "StandardTelefon", Text("044 000 00 00"))), "");

    auto* adresse = Make<TEinfacheAdresse>("EinfacheAdresse");
    SetText(adresse, "Name", "Huber");
    // ZuHanden decides what Name means. While it is filled, Huber counts as the company and
    // PersonName is empty; once it is cleared, Huber reads as the person and FirmaName is empty.
    SetText(adresse, "ZuHanden", "Frau Huber");
    const int64_t a = HandleOf(adresse);
    EXPECT_EQ(Read(a, "FirmaName"), Text("Huber"));
    EXPECT_EQ(Read(a, "PersonName"), Text(""));
    SetText(adresse, "ZuHanden", "");
    EXPECT_EQ(Read(a, "FirmaName"), Text(""));
    EXPECT_EQ(Read(a, "PersonName"), Text("Huber"));

    auto* kontakt = Make<TKontakt>("Kontakt");
    // With nothing but Zusatz set, PersonName both reads and writes that member. First name and
    // company name have no source then and read as empty texts, not as errors.
    SetText(kontakt, "Zusatz", "Empfang");
    const int64_t k = HandleOf(kontakt);
    EXPECT_EQ(Read(k, "AdressEintragTyp"), Text("TKontakt"));
    EXPECT_EQ(Read(k, "PersonName"), Text("Empfang"));
    ASSERT_EQ(Message(Write(k, "PersonName", Text("Zentrale"))), "");
    EXPECT_EQ(TextOf(kontakt, "Zusatz"), "Zentrale");
    EXPECT_EQ(Read(k, "PersonVorname"), Text(""));
    EXPECT_EQ(Read(k, "FirmaName"), Text(""));
}

TEST_F(TypedInterfaces, ACompanyNameIsReadWithTheMemberCheck) {
    auto* firma = Make<TFirma>("Firma");
    SetText(firma, "Name", "Muster AG");
    const int64_t f = HandleOf(firma);
    // Name is matched without regard to case, so this also covers the question asked under the
    // expression name, name.
    DenyRead("Name");
    // Uses Call because Read would drop the error that is to be checked.
    const json answer = Call(f, "FirmaName", json::array(), "get");
    EXPECT_EQ(Message(answer), "COM Object read access denied for Firma.name.");
    // The answer must not carry a result beside the error, or the refused name could still reach
    // the client.
    EXPECT_FALSE(answer.contains("result"));
}

TEST_F(TypedInterfaces, LinksComeAsTheirTypedInterfacesAndTakeOnlyObjects) {
    auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
    const int64_t l = HandleOf(leistung);
    // A link that is not set reads as nil and not as an error.
    EXPECT_EQ(Read(l, "Taetigkeit"), B::Nil());
    auto* taetigkeit = Make<TTaetigkeit>("Taetigkeit");
    const int64_t t = HandleOf(taetigkeit);
    ASSERT_EQ(Message(Write(l, "Taetigkeit", B::Dispatch(t))), "");
    // The interface calls this link Taetigkeit, while the model member behind it is typ.
    EXPECT_EQ(dynamic_cast<TKernObjectReference*>(leistung->MemberByName("typ"))->GetKernObject(), taetigkeit);
    const json back = Read(l, "Taetigkeit");
    // Reading the link gives the handle the client already has for this object and not a second
    // one.
    EXPECT_EQ(back["value"], t);
    // Nil is refused and the link stays.
    EXPECT_NE(Message(Write(l, "Taetigkeit", B::Nil())), "");
    EXPECT_EQ(dynamic_cast<TKernObjectReference*>(leistung->MemberByName("typ"))->GetKernObject(), taetigkeit);

    auto* chf = Make<TWaehrung>("Waehrung");
    const int64_t w = HandleOf(chf);
    // Without a lead-currency link of its own: nil, whatever the system's lead currency.
    chf->LeitwaehrungMember()->SetKernObject(nullptr);
    EXPECT_EQ(Read(w, "Leitwaehrung"), B::Nil());
    // A nil target currency ends in an error and not in some default rate.
    EXPECT_NE(Message(Call(w, "GetKursTo", json::array({B::Nil(), json{{"vt", "date"}, {"value", 46000.0}}}))), "");
}

TEST_F(TypedInterfaces, OperationsAskTheirOwnRights) {
    Grant({});
    auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
    const int64_t l = HandleOf(leistung);
    // Neither administrator nor manager of a project (there is none).
    EXPECT_EQ(Message(Call(l, "UpdateSatz")), "COM Access check error, UpdateSatz need project-leader rights");
    EXPECT_EQ(Message(Call(l, "MakeVerrechnet")), "COM Access check error: MakeVerrechnet needs admin rights.");

    // The timer takes only an open service of the user.
    auto* other = Make<TProjektbearbeiter>("Projektbearbeiter");
    // The service is open but belongs to someone else, which is what makes StartTimer refuse it.
    Link(leistung, "Bearbeiter", other);
    // A second Projektbearbeiter exists by now, but user_ was made first in SetUp and is still the
    // one found.
    const int64_t me = HandleOf(user_);
    EXPECT_EQ(Message(Call(me, "StartTimer", json::array({B::Dispatch(l)}))),
              "BearbeiterAdapter: Ungültige Leistung in StartTimer Aufruf");
    // Nothing is running, since StartTimer was refused; stopping is no error even so.
    EXPECT_EQ(Message(Call(me, "StopTimer")), "");

    auto* spesen = Make<TOffeneSpesen>("OffeneSpesen");
    const int64_t s = HandleOf(spesen);
    EXPECT_EQ(Read(s, "ExtChanged"), Bool(false));
    // Accepted without an error and ignored: the flag still reads false.
    ASSERT_EQ(Message(Write(s, "ExtChanged", Bool(true))), "");
    EXPECT_EQ(Read(s, "ExtChanged"), Bool(false));
}

TEST_F(TypedInterfaces, StandardValuesWriteThroughToTheDefaultObjects) {
    auto* firma = Make<TFirma>("Firma");
    auto* telefon = Make<TKommMittel>("KommMittel");
    // The company holds the telephone directly as its default, but the address lies one step
    // further, behind the layout. StandardOrt therefore has to follow two links to reach Ort.
    firma->DefaultTelefonMember()->SetKernObject(telefon);
    auto* layout = Make<TAdressLayout>("AdressLayout");
    auto* adresse = Make<TBusinessClassesRoot>("Adresse");
    Link(layout, "Adresse", adresse);
    firma->DefaultAdresseMember()->SetKernObject(layout);
    const int64_t f = HandleOf(firma);

    ASSERT_EQ(Message(Write(f, "StandardTelefon", Text("044 111 22 33"))), "");
    EXPECT_EQ(TextOf(telefon, "Zieladresse"), "044 111 22 33");
    ASSERT_EQ(Message(Write(f, "StandardOrt", Text("Bern"))), "");
    EXPECT_EQ(TextOf(adresse, "Ort"), "Bern");
    // No default fax: refused, nothing made.
    EXPECT_NE(Message(Write(f, "StandardFax", Text("044 111 22 34"))), "");
    // Reads the link in the space: a refused write must not leave a new, empty fax entry behind.
    EXPECT_EQ(firma->DefaultFaxMember()->GetKernObject(), nullptr);
    // The write right of the object written is asked as well.
    SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string& name, bool) {
        // Refuses kind 2, writing, on Zieladresse alone. The company itself may still be written,
        // so the refusal has to come from the telephone object, and the message names KommMittel
        // and not Firma.
        return !(kind == 2 && text::SameText(name, "Zieladresse"));
    });
    EXPECT_EQ(Message(Write(f, "StandardTelefon", Text("0"))), "COM Object write access denied for KommMittel.zieladresse.");
    // The number written earlier is still there.
    EXPECT_EQ(TextOf(telefon, "Zieladresse"), "044 111 22 33");
}

TEST_F(TypedInterfaces, TheDateIntervalFetchIsInclusiveAtBothEnds) {
    const double day = 46000;
    // Makes one service on the day before, one on the day and one on the day after, linked to the
    // logged-in user whose open services are fetched below.
    for (double d : {day - 1, day, day + 1}) {
        auto* leistung = Make<TOffeneLeistung>("OffeneLeistung");
        dynamic_cast<TBADateTime*>(leistung->MemberByName("Datum"))->SetAsDateTime(d);
        Link(leistung, "Bearbeiter", user_);
    }
    // Puts the three services into the database before the interval is asked for.
    space_->Save();
    const int64_t me = HandleOf(user_);
    // The interval is a property with two arguments, so it is called as "get". It answers with a
    // list object whose Count is read in a second call. An answer without a value gives -1, which
    // cannot be mistaken for an empty list.
    auto count = [&](double from, double to) {
        const json list = Call(me, "OffeneLeistungenDatumIntervall",
                               json::array({json{{"vt", "date"}, {"value", from}}, json{{"vt", "date"}, {"value", to}}}),
                               "get");
        if (!list.contains("value")) return -1;
        return Read(list["value"]["value"].get<int64_t>(), "Count")["value"].get<int>();
    };
    // From and to are the same day, so the one hit is the service on exactly that day; leaving out
    // either end would give 0. The wider interval finds its two outer services in the same way.
    EXPECT_EQ(count(day, day), 1);
    EXPECT_EQ(count(day - 1, day + 1), 3);
    // Bounds in the wrong order give an empty list; they are neither swapped nor refused.
    EXPECT_EQ(count(day + 1, day), 0);
}

TEST_F(TypedInterfaces, PropertiesOverDerivedValuesWriteTheEntrysOwnValue) {
    auto* projekt = Make<TProjekt>("Projekt");
    auto* spesen = Make<TOffeneSpesen>("OffeneSpesen");
    struct Case {
        TKernObject* object;
        const char* member;
        const char* own;
    };
    // Each property is paired with the member that holds the entry's own value. A write has to
    // land in that x member, and the test looks there directly, because reading the property could
    // also give a derived value.
    const Case cases[] = {
        {projekt, "KostenstelleSpesen", "xKostenstelleSpesen"},
        {projekt, "Personenkonto", "xPersonenkonto"},
        {spesen, "Ertragskonto", "xErtragskonto"},
        {spesen, "Kostenstelle", "xKostenstelle"},
    };
    for (const Case& c : cases) {
        const int64_t handle = HandleOf(c.object);
        ASSERT_EQ(Message(Write(handle, c.member, Text("4711"))), "") << c.member;
        EXPECT_EQ(TextOf(c.object, c.own), "4711") << c.member;
    }
    // The project's currency comes as the generic object interface.
    auto* chf = Make<TWaehrung>("Waehrung");
    // The link is set in the space, and the client then reads className from the object it gets,
    // which shows that the returned handle can be used.
    Link(projekt, "Waehrung", chf);
    const json w = Read(HandleOf(projekt), "Waehrung");
    ASSERT_EQ(w["vt"], "dispatch");
    EXPECT_EQ(Read(w["value"].get<int64_t>(), "className"), Text("Waehrung"));
}
