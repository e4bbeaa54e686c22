/*
 * Serves the typed automation interfaces of the business objects from tables instead of one
 * hand-written class body per interface. Each table function lists rows that tie a dispatch id to
 * a model member or to a body of its own. The same rows feed two consumers:
 * AddTypedInterfaceMembers describes them in the type library, and TQorTypedAdapter::CallMember
 * runs them, falling back to ReadMember and WriteMember where a row has no body. Because those
 * bodies take arguments straight from the fields of OleVariant, the declared types and the code
 * that reads them must agree. The tables are built once and stay unchanged; StartTypedComAdapters
 * registers the adapters after the general ones.
 */
#include "automation/rpc/QorTypedInterfaces.h"

#include <memory>

#include "automation/rpc/KernComAdapterFactory.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/common/glbProjekt.h"
#include "business/users/RightKinds.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObject.h"
#include "kern/KernRTInfo.h"
#include "kern/KernValueSet.h"
#include "persistence/sql/SqlUtils.h"

namespace kalmor {

namespace {

// Turns true only after the last registration in StartTypedComAdapters, so a start that throws
// halfway is not taken for complete.
constinit ProcessValue<bool> typedAdaptersStarted{"automation.TypedAdaptersStarted"};

using P = TParamType;
using K = TTypedKind;
using Args = std::vector<OleVariant>;

// Used in error messages, but also visible to clients: AdressEintragTyp returns this name with a
// "T" in front, so another source for the name would change that property.
std::string ClassNameOf(TKernObject* object) { return object->GetKernClassRTInfo()->GetExpressionName(); }

// Null when there is no session. HoldsRight counts a null user as having no right, so the checks
// built on both refuse a call made without a session.
TProjektbearbeiter* LoggedInUser() {
    TQorSession* session = ComSession();
    return session ? session->LoginObject() : nullptr;
}

bool HoldsRight(TProjektbearbeiter* user, int kind) { return user && user->HasClassRight(kind, nullptr, "", false); }

// The result is never null: a null object fails the cast just as one of another class does, and
// both throw.
template <class T>
T* As(TBusinessClassesRoot* object) {
    auto* typed = dynamic_cast<T*>(object);
    if (!typed) throw Exception("Invalid class typecast");
    return typed;
}

// Finds the member and insists on its model class. It makes no access check, so a caller that
// hands the value to a client or changes it has to call CheckReadAccess or CheckWriteAccess
// itself.
template <class T>
T* MemberOf(TBusinessClassesRoot* object, const std::string& name) {
    auto* member = dynamic_cast<T*>(object->MemberByName(name));
    if (!member) throw Exception(Format("%s.%s: member of another kind", {ClassNameOf(object), name}));
    return member;
}

// The object's adapter queried for the interface of the library's name; nil
// for no object.
OleVariant ObjectAs(TKernObject* object, const std::string& iface) {
    if (!object) return OleVariant::Dispatch({});
    // A name that the library does not know gives a null type, and an object may have no adapter.
    // Both end in the same E_NOINTERFACE error as a refused query, so the caller gets either a
    // usable interface or an exception.
    const TTypeInfo* type = KalmorTypeLibrary().FindByName(iface);
    InterfacePtr<IInterface> adapter = object->GetAdapterInterface();
    IInterface* queried = adapter && type ? adapter->QueryInterface(type->Guid) : nullptr;
    if (!queried) throw EOleSysError(Format("%s: interface %s not supported", {ClassNameOf(object), iface}), E_NOINTERFACE);
    return OleVariant::Dispatch(InterfacePtr<IInterface>(queried));
}

// The business object of an argument that must be one of this program.
TBusinessClassesRoot* ArgumentObject(const OleVariant& value, const std::string& member) {
    // A nil interface and an object that does not lead back to a business object are treated alike
    // and throw. A link written through WriteMember can therefore not be cleared by assigning nil.
    TBusinessClassesRoot* object = value.Disp ? AdaptedBusinessObject(value.Disp.get()) : nullptr;
    if (!object) throw Exception(Format("%s: no object of this program given.", {member}));
    return object;
}

// An empty or null argument takes the value given as missing. Anything else must convert to a
// boolean: 0 is false, the text "True" is true, and a text such as "abc" throws.
bool FlagArgument(const OleVariant& value, bool missing) {
    if (value.IsEmptyOrNull()) return missing;
    OleVariant flag;
    if (!ConvertToParamType(value, P::Bool, flag)) throw Exception("unpassender Variant Typ");
    return flag.Int != 0;
}

// Expects a value already converted to VT_CY, whose Int is scaled by 10 000. A plain integer 5
// passed here would be read as 0.0005, so the parameter behind it must be declared as P::Currency.
Currency AmountOf(const OleVariant& value) { return Currency::FromScaled(value.Int); }

// ----------------------------------------------------------- plain members

OleVariant ReadMember(TBusinessClassesRoot* object, const TTypedMember& row) {
    // The access check comes before the switch, so no value is fetched for a user who may not read
    // it. The row's kind then decides which model class is expected and which variant type
    // results; that type has to match what TypeOf declares in the library.
    TKernMember* member = object->MemberByName(row.Read);
    CheckReadAccess(member);
    switch (row.Kind) {
        case K::Text: return OleVariant::BStr(member->GetStringRepresentation(1));
        // Amounts have no null on this interface: a null member is reported as 0, which a client
        // cannot tell from a stored zero. Dates do the same below with 0.0.
        case K::Amount: {
            auto* amount = MemberOf<TBACurrency>(object, row.Read);
            return OleVariant::Cy(amount->IsNull() ? Currency{} : amount->GetAsCurrency());
        }
        case K::Date: {
            auto* date = MemberOf<TBADateTime>(object, row.Read);
            return OleVariant::Date(date->IsNull() ? 0.0 : date->GetAsDateTime());
        }
        // Flags and whole numbers have no substitute for null here; EnsureNotNull is called before
        // the value is taken. MinutesOrNone is the variant for numbers whose null must reach the
        // client.
        case K::Flag: {
            auto* flag = MemberOf<TBABoolean>(object, row.Read);
            flag->EnsureNotNull();
            return OleVariant::Bool(flag->GetAsBoolean());
        }
        case K::Integer: {
            auto* number = MemberOf<TBAInteger>(object, row.Read);
            number->EnsureNotNull();
            return OleVariant::I4(number->GetAsInteger());
        }
        case K::Code: return OleVariant::I4(MemberOf<TBAValueSet>(object, row.Read)->GetValueCode());
        case K::Link: return ObjectAs(MemberOf<TKernObjectReference>(object, row.Read)->GetKernObject(), row.Iface);
        case K::List: return OleVariant::Dispatch(ListInterfaceOf(MemberOf<TKernObjectList>(object, row.Read), false));
        // Method rows keep their body in Get, so CallMember runs that and does not come here for
        // them.
        case K::Method: break;
    }
    return OleVariant::Empty();
}

// Works on row.Write, which may name another member than row.Read. The fields of the value are
// used without conversion, so it must already have the type TypeOf gives for the row: Text for
// K::Text, scaled Int for K::Amount, Real for K::Date.
void WriteMember(TBusinessClassesRoot* object, const TTypedMember& row, const OleVariant& value) {
    TKernMember* member = object->MemberByName(row.Write);
    CheckWriteAccess(member);
    switch (row.Kind) {
        case K::Text: member->SetStringRepresentation(1, value.Text); return;
        case K::Amount: MemberOf<TBACurrency>(object, row.Write)->SetAsCurrency(AmountOf(value)); return;
        case K::Date: MemberOf<TBADateTime>(object, row.Write)->SetAsDateTime(value.Real); return;
        case K::Flag: MemberOf<TBABoolean>(object, row.Write)->SetAsBoolean(value.Int != 0); return;
        case K::Integer: MemberOf<TBAInteger>(object, row.Write)->SetAsInteger(static_cast<int32_t>(value.Int)); return;
        case K::Code: MemberOf<TBAValueSet>(object, row.Write)->SetByInteger(static_cast<int32_t>(value.Int)); return;
        case K::Link: {
            auto* link = MemberOf<TKernObjectReference>(object, row.Write);
            link->SetKernObject(ArgumentObject(value, row.Name));
            return;
        }
        case K::List:
        case K::Method: break;
    }
    // Reached for lists and methods, which have no plain way of being written. The name in the
    // message is the one the client used, not the model member's.
    throw Exception(Format("%s cannot be written", {row.Name}));
}

// ------------------------------------------------------------ table rows

const uint8_t G = kTypedGet, S = kTypedPut, GS = kTypedGet | kTypedPut;

// A member read and written as the model member of its own name (or the
// one named for writing).
TTypedMember Attr(std::string name, int32_t id, K kind, uint8_t access, std::string read = {},
                  std::string write = {}) {
    // Write falls back to Read, not to the name: "Bemerkungen" with read "Bemerkung" is also
    // written to "Bemerkung". A row without put access gets an empty Write. Where both are given,
    // as for "Personenkonto" and "xPersonenkonto", reading and writing use different members.
    TTypedMember m;
    m.Name = name;
    m.DispId = id;
    m.Kind = kind;
    m.Access = access;
    m.Read = read.empty() ? name : read;
    m.Write = (access & S) ? (write.empty() ? m.Read : write) : std::string();
    return m;
}
// The interface name serves twice: ObjectAs queries the linked object's adapter for it, and the
// type library declares it as the type of the property. It must therefore exist in the library
// under the same name.
TTypedMember Link(std::string name, int32_t id, uint8_t access, std::string member, std::string iface) {
    TTypedMember m = Attr(std::move(name), id, K::Link, access, std::move(member));
    m.Iface = std::move(iface);
    return m;
}
// Lists can only be read. Iface stays empty because InterfaceOf supplies the common list interface
// for this kind.
TTypedMember List(std::string name, int32_t id, std::string member) {
    return Attr(std::move(name), id, K::List, G, std::move(member));
}
// A property with bodies of its own (a missing body: the plain access of
// read/write).
TTypedMember Own(TTypedMember m, TTypedBody get, TTypedBody put = {}) {
    // A body replaces ReadMember or WriteMember as a whole, including the access check made there.
    // A body that touches a model member therefore has to make its own check.
    m.Get = std::move(get);
    m.Put = std::move(put);
    return m;
}
// The body goes into Get because CallMember treats every call that is not a put as a read. Access
// is not set here; AddTypedInterfaceMembers recognises methods by their kind before it looks at
// the access bits.
TTypedMember Method(std::string name, int32_t id, std::vector<TTypeParam> params, TTypedBody body,
                    P result = P::Void, std::string iface = {}) {
    TTypedMember m;
    m.Name = std::move(name);
    m.DispId = id;
    m.Kind = K::Method;
    m.Params = std::move(params);
    m.Result = result;
    m.Iface = std::move(iface);
    m.Get = std::move(body);
    return m;
}
TTypeParam In(std::string name, P type, std::string iface = {}) {
    return TTypeParam{std::move(name), type, std::move(iface), pfIn, {}};
}
// Optional and having a default are separate marks. With an empty dflt the parameter may be left
// out but the library states no default, as for Kostenstelle in SetTotal; "True" for
// raisePluginExceptions sets both.
TTypeParam Opt(std::string name, P type, std::string dflt = {}) {
    return TTypeParam{std::move(name), type, {}, static_cast<uint8_t>(pfIn | pfOptional | (dflt.empty() ? 0 : pfHasDefault)),
                      std::move(dflt)};
}

OleVariant Nothing() { return OleVariant::Empty(); }
// The closure holds its own copy of the value and hands out a copy on each call. It serves
// properties whose answer is fixed and does not look at the object or at access rights.
TTypedBody Constant(OleVariant value) {
    return [value](TBusinessClassesRoot*, Args&) { return value; };
}
// As a put body it accepts the assignment and drops it, so a client that sets such a property gets
// no error and reads the fixed value afterwards.
TTypedBody Ignored() { return Constant(Nothing()); }

// -------------------------------------------------------- shared operations

TKernObject* LinkedObject(TBusinessClassesRoot* object, const std::string& link) {
    // Checks the link itself, not the object behind it. Null means an empty link, and the caller
    // has to handle that.
    auto* reference = MemberOf<TKernObjectReference>(object, link);
    CheckReadAccess(reference);
    return reference->GetKernObject();
}

// MakeVerrechnet/MakeOffen of services, expenses and outlays.
TTypedBody EntryStateChange(bool bill, std::string iface) {
    // The parameters are captured by value because the body lives on in the static tables long
    // after this function has returned.
    return [bill, iface](TBusinessClassesRoot* object, Args&) {
        CheckAdminRight(bill ? "MakeVerrechnet" : "MakeOffen");
        auto* entry = As<TProjektEintrag>(object);
        // The rule holds in both directions: an entry that an invoice refers to can be neither
        // billed nor reopened on its own. The test stands before the change, so a refused call
        // leaves the entry untouched.
        if (MemberOf<TKernObjectReference>(object, "Rechnung")->GetKernObject())
            throw Exception(Format(Translate("%s ist auf Rechnung, Verrechnungsstatus kann nicht geändert werden."),
                                   {ClassNameOf(object)}));
        TProjektEintrag* result = bill ? entry->MakeVerrechnet() : entry->MakeOffen();
        // The client receives the entry the state change hands back, which need not be the object
        // it called; only when that is null does it get the called one. Clients should go on with
        // the returned interface.
        return ObjectAs(result ? result : entry, iface);
    };
}

// Reads the link through the entry's own accessor (which may derive it).
TTypedBody EntryLink(bool projekt, std::string iface) {
    return [projekt, iface](TBusinessClassesRoot* object, Args&) {
        // The check is made on the stored member although the value comes from the accessor, so
        // access rights on Projekt and Bearbeiter hold for derived values too. The casts below
        // give both branches of the conditional one common type.
        CheckReadAccess(object->MemberByName(projekt ? "Projekt" : "Bearbeiter"));
        auto* entry = As<TProjektEintrag>(object);
        return ObjectAs(projekt ? static_cast<TKernObject*>(entry->GetProjekt())
                                : static_cast<TKernObject*>(entry->GetBearbeiter()),
                        iface);
    };
}

TTypedBody SetWertExtBody() {
    return [](TBusinessClassesRoot* object, Args& args) {
        // Shared by WertExt of services and WertExtFW of expenses; both end in xWertExt, hence the
        // check on that member. The new value is the last argument, as in every property put.
        CheckWriteAccess(object->MemberByName("xWertExt"));
        As<TProjektEintrag>(object)->SetWertExt(AmountOf(args.back()), false);
        return Nothing();
    };
}

// A whole number whose null crosses as -1.
TTypedMember MinutesOrNone(std::string name, int32_t id) {
    // Both ways need a body, since the plain read calls EnsureNotNull and the plain write would
    // store -1 as a number. Null reads as -1 and writing -1 clears the member, so the two agree; 0
    // stays a real value distinct from none.
    return Own(
        Attr(name, id, K::Integer, GS),
        [name](TBusinessClassesRoot* object, Args&) {
            auto* number = MemberOf<TBAInteger>(object, name);
            CheckReadAccess(number);
            return OleVariant::I4(number->IsNull() ? -1 : number->GetAsInteger());
        },
        [name](TBusinessClassesRoot* object, Args& args) {
            auto* number = MemberOf<TBAInteger>(object, name);
            CheckWriteAccess(number);
            const auto value = static_cast<int32_t>(args.back().Int);
            if (value == -1)
                number->SetToNull();
            else
                number->SetAsInteger(value);
            return Nothing();
        });
}

// Null when the link is empty or holds an object of another class. CheckProjectLeaderRight accepts
// a null project and then lets only administrators pass.
TProjekt* ProjektOf(TBusinessClassesRoot* object) {
    return dynamic_cast<TProjekt*>(MemberOf<TKernObjectReference>(object, "Projekt")->GetKernObject());
}

// ---------------------------------------------------------------- tables

TTypedInterface Rechnung() {
    auto invoice = [](TBusinessClassesRoot* o) { return As<TRechnung>(o); };
    // Puts the called method's name into the message. The right is judged against the invoice's
    // own project, so each call of the lambda looks that project up again.
    auto leader = [](TBusinessClassesRoot* o, const char* name) {
        CheckProjectLeaderRight(ProjektOf(o), Format("COM Access check error, %s needs project-leader rights", {name}));
    };
    return {"IQorRechnung",
            {
                Method("MakeVerrechnet", 264, {},
                       [invoice](TBusinessClassesRoot* o, Args&) {
                           // Unlike single entries, which need the administrator right, an invoice
                           // changes its state for anyone with write access to Verrechnet.
                           // MakeOffen below uses the same check.
                           CheckWriteAccess(o->MemberByName("Verrechnet"));
                           invoice(o)->MakeVerrechnet();
                           return Nothing();
                       }),
                Method("MakeOffen", 265, {},
                       [invoice](TBusinessClassesRoot* o, Args&) {
                           CheckWriteAccess(o->MemberByName("Verrechnet"));
                           invoice(o)->MakeOffen();
                           return Nothing();
                       }),
                Method("Buchen", 266, {Opt("raisePluginExceptions", P::Bool, "True")},
                       [invoice](TBusinessClassesRoot* o, Args& a) {
                           CheckBookkeepingRight("Buchen");
                           // The default appears twice and has to stay in step: as the text "True"
                           // in the library and as the value FlagArgument uses when the argument
                           // arrives empty or null.
                           invoice(o)->Buchen(FlagArgument(a[0], true));
                           return Nothing();
                       }),
                Method("Stornieren", 267, {Opt("raisePluginExceptions", P::Bool, "True")},
                       [invoice](TBusinessClassesRoot* o, Args& a) {
                           CheckBookkeepingRight("Stornieren");
                           invoice(o)->Stornieren(FlagArgument(a[0], true));
                           return Nothing();
                       }),
                Method("ManipulateToOriginalState", 268, {},
                       [invoice, leader](TBusinessClassesRoot* o, Args&) {
                           leader(o, "ManipulateToOriginalState");
                           invoice(o)->ManipulateToOriginalState();
                           return Nothing();
                       }),
                Method("ManipulateToTotalBetrag", 269,
                       {In("Value", P::Currency), In("mitSpesen", P::Bool), In("mitMWST", P::Bool)},
                       [invoice, leader](TBusinessClassesRoot* o, Args& a) {
                           leader(o, "ManipulateToTotalBetrag");
                           // The arguments are read by position and in their declared types: a[0]
                           // as scaled currency, the other two as 0 or 1. A change to the
                           // parameter list above must be repeated here.
                           invoice(o)->ManipulateToTotalBetrag(AmountOf(a[0]), a[1].Int != 0, a[2].Int != 0);
                           return Nothing();
                       }),
                Method("CreateBeleg", 270, {}, Ignored()),
                Method("SetTotal", 271,
                       {In("eintragstyp", P::BStr), In("MinutenInt", P::Long), In("MinutenExt", P::Long),
                        In("WertInt", P::Currency), In("WertExt", P::Currency), In("WertKosten", P::Currency),
                        In("mwstcode", P::BStr), In("MWSTBetrag", P::Currency), Opt("Kostenstelle", P::BStr),
                        Opt("Ertragskonto", P::BStr)},
                       [invoice](TBusinessClassesRoot* o, Args& a) {
                           CheckAdminRight("SetTotal");
                           // Ten arguments are indexed without a test, the two optional ones
                           // included, so the caller must pass one entry per declared parameter
                           // even when the client left some out. An omitted text that arrives as
                           // an empty value has an empty Text.
                           invoice(o)->SetTotal(a[0].Text, static_cast<int32_t>(a[1].Int), static_cast<int32_t>(a[2].Int),
                                                AmountOf(a[3]), AmountOf(a[4]), AmountOf(a[5]), a[6].Text, AmountOf(a[7]),
                                                a[8].Text, a[9].Text);
                           return Nothing();
                       }),
                Method("ImportZahlungen", 272, {},
                       [invoice](TBusinessClassesRoot* o, Args&) {
                           CheckBookkeepingRight("ImportZahlungen");
                           invoice(o)->ImportZahlungen();
                           return Nothing();
                       }),
            }};
}

// CallMember looks rows up by dispatch id, so their order is free, as Pendent with 265 at the end
// shows. The ids are what clients may have bound to and must stay with their members; row order
// only sets the order in the library.
TTypedInterface Beleg() {
    return {"IQorBeleg",
            {
                Attr("BelegNR", 264, K::Text, GS),
                Attr("Bilanz", 266, K::Amount, G),
                Attr("Datum", 267, K::Date, GS),
                Attr("Gebucht", 268, K::Flag, GS),
                Attr("Storniert", 269, K::Flag, GS),
                Attr("RechnungsBetrag", 270, K::Amount, G),
                List("Buchungen", 271, "Buchungen"),
                Attr("Pendent", 265, K::Flag, GS),
            }};
}

// The first name is the one clients see, an optional further one the model's: mwstcode reads and
// writes MWSTCode. BetragBrutto has no put, unlike the two amounts before it.
TTypedInterface Buchung() {
    return {"IQorBuchung",
            {
                Attr("BelegNR", 266, K::Text, GS),
                Attr("BuchungsText", 267, K::Text, GS),
                Attr("Betrag", 268, K::Amount, GS),
                Attr("BetragSteuer", 269, K::Amount, GS),
                Attr("BetragBrutto", 270, K::Amount, G),
                Attr("mwstcode", 271, K::Text, GS, "MWSTCode"),
                Attr("IstHaben", 272, K::Flag, GS),
                Attr("Konto", 273, K::Text, GS),
                Attr("OPNr", 274, K::Text, GS),
                Attr("PKNr", 275, K::Text, GS),
                Link("Beleg", 276, G, "Beleg", "IQorBeleg"),
            }};
}

TTypedInterface Waehrung() {
    return {"IQorWaehrung",
            {
                Own(Link("Leitwaehrung", 264, G, "Leitwaehrung", "IQorWaehrung"),
                    [](TBusinessClassesRoot* o, Args&) {
                        // The link only decides whether there is an answer, and LinkedObject makes
                        // the read check on it. The object returned comes from the static
                        // GetLeitwaehrung, not from the link's own target.
                        if (!LinkedObject(o, "Leitwaehrung")) return OleVariant::Dispatch({});
                        return ObjectAs(TWaehrung::GetLeitwaehrung(), "IQorWaehrung");
                    }),
                Method("GetKursTo", 265, {In("Zielwaehrung", P::Interface, "IQorWaehrung"), In("Datum", P::Date)},
                       [](TBusinessClassesRoot* o, Args& a) {
                           // Two tests with different messages: ArgumentObject throws for nil or a
                           // foreign object, the cast for a business object that is not a
                           // currency.
                           auto* target = dynamic_cast<TWaehrung*>(ArgumentObject(a[0], "GetKursTo"));
                           if (!target) throw Exception("Invalid class typecast");
                           // The rate comes back as Currency, which holds units of 1/10000, so a
                           // client sees at most four decimals of it.
                           return OleVariant::Cy(Currency::FromDouble(As<TWaehrung>(o)->GetKursTo(target, a[1].Real)));
                       },
                       P::Currency),
                Attr("Zeichen", 266, K::Text, GS),
                Attr("Bezeichnung", 267, K::Text, GS),
            }};
}

// Both methods return an interface because the state change may hand back another entry object,
// which the client needs for its next call.
TTypedInterface Auslage() {
    return {"IQorAuslage",
            {
                Method("MakeOffen", 264, {}, EntryStateChange(false, "IQorAuslage"), P::Interface, "IQorAuslage"),
                Method("MakeVerrechnet", 265, {}, EntryStateChange(true, "IQorAuslage"), P::Interface, "IQorAuslage"),
            }};
}

TTypedInterface Aktivitaet() {
    return {"IAktivitaet",
            {
                Method("SetPfad", 264, {In("pfad", P::BStr)},
                       [](TBusinessClassesRoot* o, Args& a) {
                           // The path is set through the object's method, not through the member,
                           // so the write check that WriteMember would make has to stand here.
                           CheckWriteAccess(o->MemberByName("Pfad"));
                           As<TAktivitaet>(o)->SetPfad(a[0].Text);
                           return Nothing();
                       }),
            }};
}

TTypedInterface Projekt() {
    // Several rows read one member and write its counterpart with a leading x, such as
    // KostenstelleSpesen and xKostenstelleSpesen. UseDebitoren and the AutoRechnung rows answer
    // with constants, and Ertraege gives a nil list although its row names Rechnungen, because its
    // body takes precedence over the plain read.
    const std::string b = "IQorBearbeiter";
    return {"IQorProjekt",
            {
                Attr("MWSTCodeLeistungen", 266, K::Text, G),
                Attr("MWSTSatzLeistungen", 267, K::Amount, G),
                Own(Attr("UseDebitoren", 270, K::Flag, G), Constant(OleVariant::Bool(true))),
                Attr("KostenstelleSpesen", 271, K::Text, GS, "KostenstelleSpesen", "xKostenstelleSpesen"),
                Attr("KostenstelleLeistungen", 272, K::Text, GS, "KostenstelleLeistungen", "xKostenstelleLeistungen"),
                Attr("ErtragskontoSpesen", 273, K::Text, GS, "ErtragskontoSpesen", "xErtragskontoSpesen"),
                Attr("ErtragskontoLeistungen", 274, K::Text, GS, "ErtragskontoLeistungen", "xErtragskontoLeistungen"),
                Attr("Personenkonto", 275, K::Text, GS, "Personenkonto", "xPersonenkonto"),
                Attr("MWSTSatzSpesen", 276, K::Amount, G),
                Attr("SpesenPauschale", 278, K::Amount, GS, "RechPauschalSpesenBetrag"),
                Own(Attr("AutoRechnungBuchen", 279, K::Flag, GS), Constant(OleVariant::Bool(false)), Ignored()),
                Own(Attr("AutoRechnungDrucken", 280, K::Flag, GS), Constant(OleVariant::Bool(false)), Ignored()),
                Own(Attr("AutoRechnungErstellen", 281, K::Flag, GS), Constant(OleVariant::Bool(false)), Ignored()),
                Own(
                    Attr("ProjektTyp", 282, K::Integer, GS),
                    [](TBusinessClassesRoot* o, Args&) {
                        // Only a project type whose Produktiv is explicitly false gives 1. A
                        // project without a type, a null Produktiv and a true one all give 0.
                        auto* typ = dynamic_cast<TBusinessClassesRoot*>(LinkedObject(o, "typ"));
                        auto* produktiv = typ ? MemberOf<TBABoolean>(typ, "Produktiv") : nullptr;
                        return OleVariant::I4(produktiv && !produktiv->IsNull() && !produktiv->GetAsBoolean() ? 1 : 0);
                    },
                    [](TBusinessClassesRoot*, Args&) -> OleVariant {
                        // The row keeps its put access so that the property stays writable in the
                        // library and the client gets this explanation instead of an
                        // unknown-member error.
                        throw Exception(
                            "Setzen von Projekt.Projekttyp wird nicht mehr unterstützt. Verwenden Sie die direkte "
                            "Projekttyp Zuordnung auf dem Projekt");
                    }),
                Attr("RechnungsIntervall", 283, K::Code, GS),
                Link("Kunde", 284, GS, "Kunde", "IQorAdressEintrag"),
                Attr("Bemerkungen", 285, K::Text, GS, "Bemerkung"),
                Attr("Aktiv", 286, K::Flag, GS),
                Attr("Betreffend", 289, K::Text, GS),
                Attr("Beschrieb", 290, K::Text, GS),
                Attr("MWSTCodeSpesen", 291, K::Text, G),
                Attr("code", 292, K::Text, GS, "Code"),
                Link("ProjektLeiter", 294, GS, "projektleiter", b),
                List("Bearbeiter", 295, "bearbeiter"),
                Link("HB", 298, GS, "HB", b),
                Link("HBStv", 299, GS, "HBStv", b),
                Link("Sekr", 300, GS, "Sekr", b),
                List("Rechnungen", 301, "Rechnungen"),
                Own(List("Ertraege", 302, "Rechnungen"), Constant(OleVariant::Dispatch({}))),
                Attr("Sprache", 303, K::Text, G),
                Link("Tarifstufe", 304, G, "Tarifstufe", "IXonObject"),
                List("Vorschuesse", 305, "Vorschuesse"),
                List("OffeneLeistungen", 306, "OffeneLeistungen"),
                List("VerrechneteLeistungen", 307, "VerrechneteLeistungen"),
                List("OffeneSpesen", 308, "OffeneSpesen"),
                List("VerrechneteSpesen", 309, "VerrechneteSpesen"),
                Link("Waehrung", 310, GS, "Waehrung", "IXonObject"),
                Link("Rechnungsadresse", 311, G, "Rechnungsadresse", "IQorAdressEintrag"),
            }};
}

// The entries of a multi-link whose date lies in the interval, as a list
// that the returned adapter owns.
TTypedMember DateInterval(std::string name, int32_t id, std::string link) {
    TTypedMember m = Own(List(std::move(name), id, link), [link](TBusinessClassesRoot* o, Args& a) {
        auto* multi = MemberOf<TKernMultiLink>(o, link);
        // The check is made on the link, since the query below reads its entries straight from the
        // database and bypasses ReadMember.
        CheckReadAccess(multi);
        // The list belongs to the unique_ptr until OwnedListValue takes it over, so it is freed if
        // the fetch throws. The dates are the two property parameters, passed on as their double
        // values.
        std::unique_ptr<TKernObjectList> list(
            TKernObjectList::CreateTypedList(o, TBusinessClassesRoot::StaticClass()));
        multi->FetchBySQLCondition(list.get(), SqlHelper().BetweenDates("datum", a[0].Real, a[1].Real), "");
        return OwnedListValue(std::move(list));
    });
    // Makes the property an indexed one: the library declares both dates for reading it, and the
    // body finds them as a[0] and a[1].
    m.Params = {In("DatumVon", P::Date), In("DatumBis", P::Date)};
    return m;
}

// AnteilBackOffice and Front answer with fixed values and drop what is written. The four interval
// rows filter the same links that the plain list rows of similar name return in full.
TTypedInterface Bearbeiter() {
    return {"IQorBearbeiter",
            {
                Attr("LoginName", 265, K::Text, GS, "loginName"),
                Attr("Name", 266, K::Text, GS),
                Attr("Aktiv", 267, K::Flag, GS),
                Attr("AnsatzBearbeiter", 268, K::Amount, GS),
                Attr("AnsatzExt", 269, K::Amount, GS),
                Attr("AnsatzKosten", 270, K::Amount, GS),
                Own(Attr("AnteilBackOffice", 271, K::Amount, GS), Constant(OleVariant::Cy({})), Ignored()),
                Attr("AustrittPer", 272, K::Date, GS),
                Attr("EintrittPer", 273, K::Date, GS),
                Attr("ErtragskontoSpesen", 275, K::Text, GS),
                Own(Attr("Front", 276, K::Flag, GS), Constant(OleVariant::Bool(false)), Ignored()),
                Attr("KostenstelleLeistungen", 277, K::Text, GS),
                Attr("KostenstelleSpesen", 278, K::Text, GS),
                Attr("LohnNR", 279, K::Text, GS),
                Attr("TagespauschaleExt", 280, K::Amount, GS),
                List("Projekte", 281, "bearbProjekte"),
                List("EigeneProjekte", 282, "LeiterProjekte"),  // the projects the user leads
                List("OffeneLeistungen", 283, "OffeneLeistungen"),
                List("VerrechneteLeistungen", 284, "VerrechneteLeistungen"),
                List("OffeneSpesen", 285, "OffeneSpesen"),
                List("VerrechneteSpesen", 286, "VerrechneteSpesen"),
                Attr("ErtragskontoLeistungen", 287, K::Text, GS),
                DateInterval("OffeneLeistungenDatumIntervall", 264, "OffeneLeistungen"),
                DateInterval("OffeneSpesenDatumIntervall", 274, "OffeneSpesen"),
                DateInterval("VerrechneteLeistungenDatumIntervall", 288, "VerrechneteLeistungen"),
                DateInterval("VerrechneteSpesenDatumIntervall", 289, "VerrechneteSpesen"),
                Method("StartTimer", 290, {In("leistung", P::Interface, "IQorLeistung")},
                       [](TBusinessClassesRoot* o, Args& a) {
                           auto* user = As<TProjektbearbeiter>(o);
                           user->GetTimer();
                           auto* service = dynamic_cast<TOffeneLeistung*>(
                               a[0].Disp ? AdaptedBusinessObject(a[0].Disp.get()) : nullptr);
                           // One message covers all refusals: nil, a foreign object, a service
                           // that is not an open one, and a service of another user. The owner
                           // must be tested here because SetTimerLeistung is given the service
                           // alone and not the user.
                           if (!service || service->GetBearbeiter() != user)
                               throw Exception(Translate("BearbeiterAdapter: Ungültige Leistung in StartTimer Aufruf"));
                           // Write access to MinutenInt is the condition for timing a service.
                           // StopTimer asks for the same right, on the service that is running at
                           // that moment.
                           CheckWriteAccess(service->MemberByName("MinutenInt"));
                           TLeistungTimer::SetTimerLeistung(service);
                           return Nothing();
                       }),
                Method("StopTimer", 291, {},
                       [](TBusinessClassesRoot* o, Args&) {
                           TLeistungTimer* timer = As<TProjektbearbeiter>(o)->GetTimer();
                           // With no timer or no running service there is nothing to check, and
                           // StopTimer is called all the same. If the check throws, the timer is
                           // not stopped.
                           if (TOffeneLeistung* running = timer ? timer->leistungObject() : nullptr)
                               CheckWriteAccess(running->MemberByName("MinutenInt"));
                           TLeistungTimer::StopTimer();
                           return Nothing();
                       }),
            }};
}

TTypedInterface Leistung() {
    // Projekt and Bearbeiter have a body only for reading; writing them takes the plain way
    // through WriteMember, with its write check and ArgumentObject. WertExt and WertInt are the
    // reverse: plain reading, and a body that goes through the entry's own setter.
    return {"IQorLeistung",
            {
                Attr("Datum", 264, K::Date, GS),
                Attr("Ertragskonto", 265, K::Text, GS),
                Attr("Kostenstelle", 266, K::Text, GS),
                Attr("MWSTBetrag", 267, K::Amount, GS),
                Attr("MWSTSatz", 268, K::Amount, GS),
                Attr("Verrechnet", 269, K::Flag, G),
                Attr("AnsatzBearbeiter", 270, K::Amount, GS),
                Attr("AnsatzExt", 271, K::Amount, GS),
                Attr("AnsatzInt", 272, K::Amount, GS),
                Attr("AnsatzKosten", 273, K::Amount, GS),
                Attr("ExtFixiert", 274, K::Flag, GS),
                Attr("Manipulierbar", 275, K::Flag, G),
                Attr("MinutenExt", 276, K::Integer, GS),
                Attr("MinutenInt", 277, K::Integer, GS),
                MinutesOrNone("MinutenIntBis", 278),
                MinutesOrNone("MinutenIntVon", 279),
                Attr("Pauschal", 280, K::Flag, GS),
                Attr("PrintLeistungAlways", 281, K::Flag, GS),
                Attr("text", 282, K::Text, GS, "Text"),
                Attr("TextVoll", 283, K::Text, G),
                Attr("Verdeckt", 284, K::Flag, GS),
                Link("Waehrung", 285, G, "Waehrung", "IQorWaehrung"),
                Link("Taetigkeit", 286, GS, "typ", "IQorTaetigkeit"),
                Attr("WertBearbeiter", 287, K::Amount, GS),
                Own(Attr("WertExt", 288, K::Amount, GS), {}, SetWertExtBody()),
                Own(Attr("WertInt", 289, K::Amount, GS), {},
                    [](TBusinessClassesRoot* o, Args& a) {
                        // SetWertInt is called on the object and so passes by WriteMember; this
                        // line replaces the check that would have been made there.
                        CheckWriteAccess(o->MemberByName("WertInt"));
                        As<TProjektEintrag>(o)->SetWertInt(AmountOf(a.back()));
                        return Nothing();
                    }),
                Attr("WertKosten", 290, K::Amount, GS),
                Own(Link("Projekt", 291, GS, "Projekt", "IQorProjekt"), EntryLink(true, "IQorProjekt")),
                Own(Link("Bearbeiter", 292, GS, "Bearbeiter", "IQorBearbeiter"), EntryLink(false, "IQorBearbeiter")),
                Attr("LohnArt", 293, K::Text, G),
                Method("UpdateSatz", 294, {},
                       [](TBusinessClassesRoot* o, Args&) {
                           auto* service = As<TLeistung>(o);
                           // The project comes from the service's own accessor. If that gives
                           // none, the check passes only for administrators.
                           CheckProjectLeaderRight(service->GetProjekt(),
                                                   "COM Access check error, UpdateSatz need project-leader rights");
                           service->UpdateSatz();
                           return Nothing();
                       }),
                Method("MakeVerrechnet", 295, {}, EntryStateChange(true, "IQorLeistung"), P::Interface, "IQorLeistung"),
                Method("MakeOffen", 296, {}, EntryStateChange(false, "IQorLeistung"), P::Interface, "IQorLeistung"),
            }};
}

TTypedInterface Spesen() {
    // Projekt and Bearbeiter can only be read here, unlike on services. WertExt is a plain
    // read-only amount, while WertExtFW reads xWertExt and writes it through SetWertExt; WertIntFW
    // reads one member and writes its x counterpart.
    return {"IQorSpesen",
            {
                Attr("Datum", 264, K::Date, GS),
                Attr("Ertragskonto", 265, K::Text, GS, "Ertragskonto", "xErtragskonto"),
                Attr("Kostenstelle", 266, K::Text, GS, "Kostenstelle", "xKostenstelle"),
                Attr("LohnArt", 267, K::Text, G),
                Attr("MWSTBetrag", 268, K::Amount, G),
                Attr("mwstcode", 269, K::Text, G, "MWSTCode"),
                Attr("MWSTSatz", 270, K::Amount, G),
                Attr("Verrechnet", 271, K::Flag, G),
                Own(Link("Projekt", 272, G, "Projekt", "IQorProjekt"), EntryLink(true, "IQorProjekt")),
                Own(Link("Bearbeiter", 273, G, "Bearbeiter", "IQorBearbeiter"), EntryLink(false, "IQorBearbeiter")),
                Link("Spesentyp", 274, G, "typ", "IQorSpesenTyp"),
                Attr("Anzahl", 275, K::Amount, GS),
                Own(
                    Attr("ExtChanged", 276, K::Flag, GS, "xWertExt"),
                    [](TBusinessClassesRoot* o, Args&) {
                        // The flag is not stored but derived: it is true as soon as xWertExt holds
                        // a value, even 0, and false while it is null. Writing the flag is
                        // accepted and has no effect; writing WertExtFW is what fills xWertExt.
                        TKernMember* own = o->MemberByName("xWertExt");
                        CheckReadAccess(own);
                        return OleVariant::Bool(!MemberOf<TKernAttribute>(o, "xWertExt")->IsNull());
                    },
                    Ignored()),
                Attr("Ruckerstatten", 277, K::Flag, GS),
                Attr("text", 278, K::Text, GS, "Text"),
                Link("Waehrung", 280, G, "Waehrung", "IQorWaehrung"),
                Attr("WertExt", 281, K::Amount, G),
                Own(Attr("WertExtFW", 282, K::Amount, GS, "xWertExt"), {}, SetWertExtBody()),
                Attr("WertInt", 283, K::Amount, G),
                Attr("WertIntFW", 284, K::Amount, GS, "WertIntFW", "xWertIntFW"),
                Method("MakeOffen", 285, {}, EntryStateChange(false, "IQorSpesen"), P::Interface, "IQorSpesen"),
                Method("MakeVerrechnet", 286, {}, EntryStateChange(true, "IQorSpesen"), P::Interface, "IQorSpesen"),
            }};
}

// ------------------------------------------------------ address entries

enum class TNameView { Company, Person, Contact, CompanyAddress, PersonAddress, Other };

TNameView NameViewOf(TBusinessClassesRoot* o) {
    if (dynamic_cast<TFirma*>(o)) return TNameView::Company;
    if (dynamic_cast<TPerson*>(o)) return TNameView::Person;
    if (dynamic_cast<TKontakt*>(o)) return TNameView::Contact;
    // The attention line decides how a simple address is read. With ZuHanden "Einkauf" its Name
    // counts as the company's and appears under FirmaName; once ZuHanden is empty, the same Name
    // appears under PersonName.
    if (dynamic_cast<TEinfacheAdresse*>(o))
        return o->MemberByName("ZuHanden")->GetStringRepresentation(1).empty() ? TNameView::PersonAddress
                                                                                : TNameView::CompanyAddress;
    return TNameView::Other;
}

// Checks and reads in one step on whichever object it is given. Called with a linked firm or
// person, it therefore applies the access rule of that object's member, in addition to the check
// on the link.
std::string ReadText(TBusinessClassesRoot* o, const std::string& name) {
    TKernMember* member = o->MemberByName(name);
    CheckReadAccess(member);
    return member->GetStringRepresentation(1);
}
// The counterpart for writing. The check precedes the change, so a refused write leaves the member
// as it was.
void WriteText(TBusinessClassesRoot* o, const std::string& name, const std::string& value) {
    TKernMember* member = o->MemberByName(name);
    CheckWriteAccess(member);
    member->SetStringRepresentation(1, value);
}
// The linked object of the contact (read check on the link).
TBusinessClassesRoot* ContactLink(TBusinessClassesRoot* o, const std::string& link) {
    return dynamic_cast<TBusinessClassesRoot*>(LinkedObject(o, link));
}

TTypedMember NameView(std::string name, int32_t id,
                      std::function<std::string(TBusinessClassesRoot*, TNameView)> get,
                      std::function<void(TBusinessClassesRoot*, TNameView, const std::string&)> put) {
    // The view is worked out anew at each call, because writing ZuHanden can turn a person address
    // into a company address and back. Both bodies are given, so the member "Name" set in the row
    // is not used for plain access.
    return Own(
        Attr(std::move(name), id, K::Text, GS, "Name"),
        [get](TBusinessClassesRoot* o, Args&) { return OleVariant::BStr(get(o, NameViewOf(o))); },
        [put](TBusinessClassesRoot* o, Args& a) {
            put(o, NameViewOf(o), a.back().Text);
            return Nothing();
        });
}

TTypedMember FirmaName() {
    return NameView(
        "FirmaName", 267,
        [](TBusinessClassesRoot* o, TNameView v) -> std::string {
            switch (v) {
                case TNameView::Company:
                    // The display text, read with the member check like every other name.
                    CheckReadAccess(o->MemberByName("Name"));
                    return o->GetStringRepresentation(1);
                case TNameView::Contact: {
                    // Two checks apply to a contact: read access to its Firma link and to the Name
                    // of the firm found there. A contact without a firm gives an empty text, not
                    // an error.
                    TBusinessClassesRoot* firma = ContactLink(o, "Firma");
                    return firma ? ReadText(firma, "Name") : std::string();
                }
                case TNameView::CompanyAddress: return ReadText(o, "Name");
                // Persons and person addresses have no company name and give an empty text, as do
                // entries of any other class.
                default: return {};
            }
        },
        [](TBusinessClassesRoot* o, TNameView v, const std::string& value) {
            switch (v) {
                case TNameView::Company: WriteText(o, "Name", value); return;
                case TNameView::Contact: {
                    // Writing renames the linked firm itself, so the new name shows wherever else
                    // that firm is used. Write access is needed on the link as well as on the
                    // firm's Name; a contact without a firm passes the link check and the value is
                    // dropped.
                    auto* link = MemberOf<TKernObjectReference>(o, "Firma");
                    CheckWriteAccess(link);
                    if (auto* firma = dynamic_cast<TBusinessClassesRoot*>(link->GetKernObject()))
                        WriteText(firma, "Name", value);
                    return;
                }
                case TNameView::CompanyAddress:
                case TNameView::PersonAddress:
                    // Both address views need write access to ZuHanden, but only an address with
                    // an attention line takes the name. A person address ignores the value, since
                    // its Name holds the person's name.
                    CheckWriteAccess(o->MemberByName("ZuHanden"));
                    if (v == TNameView::CompanyAddress) WriteText(o, "Name", value);
                    return;
                default: return;
            }
        });
}

// PersonVorname and PersonName: the person's member, the linked person's
// (a contact without person: its Zusatz for the name), the simple address's
// own when it has no attention line.
TTypedMember PersonPart(std::string name, int32_t id, std::string member, bool contactFallback) {
    return NameView(
        std::move(name), id,
        [member, contactFallback](TBusinessClassesRoot* o, TNameView v) -> std::string {
            switch (v) {
                case TNameView::Person:
                case TNameView::PersonAddress: return ReadText(o, member);
                case TNameView::Contact: {
                    // A linked person always wins, even if the part asked for is empty. Zusatz is
                    // looked at only for contacts without a person, and only for PersonName;
                    // PersonVorname then gives an empty text.
                    if (TBusinessClassesRoot* person = ContactLink(o, "Person")) return ReadText(person, member);
                    return contactFallback ? ReadText(o, "Zusatz") : std::string();
                }
                default: return {};
            }
        },
        [member, contactFallback](TBusinessClassesRoot* o, TNameView v, const std::string& value) {
            switch (v) {
                case TNameView::Person:
                case TNameView::PersonAddress: WriteText(o, member, value); return;
                case TNameView::Contact: {
                    // As with the firm, the write lands in the linked person's own member and not
                    // in the contact. Without a person the name goes to Zusatz, where the getter
                    // looks for it, and a first name is dropped.
                    auto* person = dynamic_cast<TBusinessClassesRoot*>(
                        MemberOf<TKernObjectReference>(o, "Person")->GetKernObject());
                    if (person)
                        WriteText(person, member, value);
                    else if (contactFallback)
                        WriteText(o, "Zusatz", value);
                    return;
                }
                default: return;
            }
        });
}

// A standard value read from the entry, written into the default address
// object or the default communication object.
TTypedMember WriteThrough(std::string name, int32_t id, std::vector<std::string> path, std::string target) {
    // Only the put has a body; reading takes the member called name from the entry itself.
    // StandardPLZ thus reads StandardPLZ but writes along DefaultAdresse and Adresse into Plz. The
    // name is copied into Attr, not moved, because the closure captures it too and the order of
    // evaluating arguments is not fixed.
    return Own(Attr(name, id, K::Text, GS), {}, [name, path, target](TBusinessClassesRoot* o, Args& a) {
        TBusinessClassesRoot* current = o;
        for (const std::string& link : path) {
            auto* reference = MemberOf<TKernObjectReference>(current, link);
            // Each link on the way needs write access, and WriteText then checks the target
            // member, so a right missing at any point stops the write before anything has changed.
            CheckWriteAccess(reference);
            current = dynamic_cast<TBusinessClassesRoot*>(reference->GetKernObject());
            // Nothing is created for an empty link; the write fails instead. The owner is asked
            // from the reference because current is already null here.
            if (!current) throw Exception(Format("%s: %s.%s is empty.", {name, ClassNameOf(reference->GetOwningObject()), link}));
        }
        WriteText(current, target, a.back().Text);
        return Nothing();
    });
}
TTypedMember AddressPart(std::string name, int32_t id, std::string target) {
    // Two links lead to the address object: the entry's DefaultAdresse and from there its Adresse.
    // All five address rows share this path and differ in the target member.
    return WriteThrough(std::move(name), id, {"DefaultAdresse", "Adresse"}, std::move(target));
}
TTypedMember Communication(std::string name, int32_t id, std::string link) {
    // One link leads to the communication object, and the value always goes into its Zieladresse.
    // Telephone, fax, e-mail, homepage and mobile differ only in the link.
    return WriteThrough(std::move(name), id, {std::move(link)}, "Zieladresse");
}

TTypedInterface AdressEintrag() {
    return {"IQorAdressEintrag",
            {
                Own(Attr("AdressEintragTyp", 265, K::Text, G),
                    [](TBusinessClassesRoot* o, Args&) { return OleVariant::BStr("T" + ClassNameOf(o)); }),
                Attr("AdressText", 266, K::Text, G, "Adresstext"),
                FirmaName(),
                PersonPart("PersonVorname", 268, "Vorname", false),
                PersonPart("PersonName", 269, "Name", true),
                NameView(
                    "ZuHanden", 270,
                    [](TBusinessClassesRoot* o, TNameView v) {
                        // Shown only for simple addresses, with or without an attention line;
                        // other entries give an empty text, and writing to them is ignored.
                        // Filling or clearing it changes the view, so FirmaName and PersonName
                        // swap their contents at the next read.
                        return v == TNameView::CompanyAddress || v == TNameView::PersonAddress ? ReadText(o, "ZuHanden")
                                                                                               : std::string();
                    },
                    [](TBusinessClassesRoot* o, TNameView v, const std::string& value) {
                        if (v == TNameView::CompanyAddress || v == TNameView::PersonAddress)
                            WriteText(o, "ZuHanden", value);
                    }),
                AddressPart("StandardAdresse", 271, "Adresse"),
                AddressPart("StandardPLZ", 272, "Plz"),
                AddressPart("StandardOrt", 273, "Ort"),
                AddressPart("StandardKanton", 274, "Kanton"),
                AddressPart("StandardLand", 275, "Land"),
                Communication("StandardTelefon", 276, "DefaultTelefon"),
                Communication("StandardFax", 277, "DefaultFax"),
                Communication("StandardEMail", 278, "DefaultEMail"),
                Communication("StandardHomepage", 279, "DefaultHomepage"),
                Attr("Alias", 280, K::Text, GS),
                Attr("Anrede", 281, K::Text, GS, "Anrede", "AnredeTemplate"),
                Attr("Briefanrede", 282, K::Text, GS, "Briefanrede", "BriefanredeTemplate"),
                Attr("Grussformel", 283, K::Text, GS),
                List("ProjekteAlsKunde", 284, "Projekte"),
                Own(Attr("Name", 285, K::Text, GS),
                    [](TBusinessClassesRoot* o, Args&) {
                        // Only a person reports its Name here. Firms, contacts and simple
                        // addresses give an empty text; their names are reached through FirmaName
                        // and PersonName.
                        return OleVariant::BStr(dynamic_cast<TPerson*>(o) ? ReadText(o, "Name") : std::string());
                    }),
                Attr("Titel", 286, K::Text, GS),
                Attr("Sprache", 287, K::Text, GS),
                Attr("Stellung", 288, K::Text, GS),
                Attr("Kundennr", 289, K::Text, GS, "KundenNR"),
                Communication("StandardMobile", 290, "DefaultMobile"),
            }};
}

struct TTables {
    std::vector<TTypedInterface> All;
    TTables() {
        // The last two interfaces have no rows of their own but must be listed, because
        // TypedInterface finds only what stands here. CallMember finds no row in them and returns
        // false for their own members.
        All = {Rechnung(), Beleg(), Buchung(), Waehrung(), Auslage(), Aktivitaet(), Projekt(),
               Bearbeiter(), Leistung(), Spesen(), AdressEintrag(), {"IQorTaetigkeit", {}}, {"IQorSpesenTyp", {}}};
    }
};

const TTables& Tables() {
    // Built on the first call and constant from then on. TypedInterface returns addresses inside
    // it and adapters keep a pointer to their table, so the vector must not be changed once it is
    // filled.
    static const TTables tables;
    return tables;
}

// The declared type of a row has to fit both directions: ReadMember must return it, and
// WriteMember reads the field that belongs to it. A code crosses as a plain Long, and a link and a
// list both as an interface.
P TypeOf(const TTypedMember& m) {
    switch (m.Kind) {
        case K::Text: return P::BStr;
        case K::Amount: return P::Currency;
        case K::Date: return P::Date;
        case K::Flag: return P::Bool;
        case K::Integer:
        case K::Code: return P::Long;
        case K::Link:
        case K::List: return P::Interface;
        case K::Method: return m.Result;
    }
    return P::Variant;
}

// List rows leave Iface empty and share one list interface; every other kind keeps the name from
// its row, empty for plain values.
std::string InterfaceOf(const TTypedMember& m) { return m.Kind == K::List ? "IXonObjectList" : m.Iface; }

// Ties a business class to the adapter class that speaks for it. The creator makes a new adapter
// for each call and ignores the requested interface and library, since the adapter finds its own
// interface from its table.
template <class Adapter>
void Register(TKernComAdapterFactory& factory, TClass business) {
    factory.RegisterAdapterClass(business, Adapter::StaticClass(),
                                 [](TKernAdaptableObject* adaptee, const InterfaceId&, const TTypeLib*) {
                                     return new Adapter(adaptee);
                                 });
}

}  // namespace

// ------------------------------------------------------------------ checks

void CheckBookkeepingRight(const std::string& name) {
    TProjektbearbeiter* user = LoggedInUser();
    // Either right is enough. Without a logged-in user both tests fail and the call is refused.
    if (!HoldsRight(user, kRightBook) && !HoldsRight(user, kRightAdmin))
        throw Exception(Format("COM Access check error, %s needs bookkeeping rights", {name}));
}

void CheckProjectLeaderRight(TProjekt* projekt, const std::string& message) {
    TProjektbearbeiter* user = LoggedInUser();
    // Administrators pass before the project is looked at, so they also pass when there is none.
    // Everyone else needs a login, a project and manager access to that very project.
    if (HoldsRight(user, kRightAdmin)) return;
    if (user && projekt && projekt->HasManagerAccess(user)) return;
    throw Exception(message);
}

// ------------------------------------------------------------- the tables

const TTypedInterface* TypedInterface(const std::string& name) {
    // Null for an unknown name. The pointer refers to the static tables and stays valid as long as
    // they do.
    for (const TTypedInterface& table : Tables().All)
        if (text::SameText(table.Name, name)) return &table;
    return nullptr;
}

void AddTypedInterfaceMembers(TTypeLib& library) {
    for (const TTypedInterface& table : Tables().All) {
        TTypeInfo* type = nullptr;
        for (TTypeInfo& t : library.Types)
            if (text::SameText(t.Name, table.Name)) type = &t;
        // A table without its type in the library is an error, not something to skip. The types
        // before it in the list have been filled by then, so the library is only partly described
        // after this exception.
        if (!type) throw Exception(Format("%s is not in the library", {table.Name}));
        // Starting from an empty list lets the function run again on the same library without
        // doubling the members.
        type->Members.clear();
        for (const TTypedMember& m : table.Members) {
            const P kind = TypeOf(m);
            if (m.Kind == K::Method) {
                type->Members.push_back(TTypeMember{m.Name, m.DispId, TInvokeKind::Method, m.Params, kind, m.Iface});
                continue;
            }
            // A property that can be read and written yields two library members with the same
            // dispatch id, told apart by their invoke kind. CallMember maps both back to the one
            // row.
            if (m.Access & kTypedGet)
                type->Members.push_back(
                    TTypeMember{m.Name, m.DispId, TInvokeKind::PropertyGet, m.Params, kind, InterfaceOf(m)});
            if (m.Access & kTypedPut) {
                std::vector<TTypeParam> params = m.Params;
                // The new value follows any index parameters as the last one and has no name. This
                // is why the put bodies and CallMember take it from args.back() and not from a
                // fixed position.
                params.push_back(TTypeParam{{}, kind, InterfaceOf(m), pfIn, {}});
                type->Members.push_back(TTypeMember{m.Name, m.DispId, TInvokeKind::PropertyPut, params, P::Void, {}});
            }
        }
    }
}

void StartTypedComAdapters() {
    // Runs on every call and before the flag is tested, so the general adapters are started before
    // the typed ones are registered. The flag guards only the registrations below.
    StartComAdapters();
    if (*typedAdaptersStarted) return;
    TKernComAdapterFactory& factory = KernComAdapterFactory();
    Register<TQorBelegAdapter>(factory, TBeleg::StaticClass());
    Register<TQorBuchungAdapter>(factory, TBuchung::StaticClass());
    Register<TQorLeistungAdapter>(factory, TLeistung::StaticClass());
    Register<TQorBearbeiterAdapter>(factory, TProjektbearbeiter::StaticClass());
    Register<TQorSpesenAdapter>(factory, TSpesen::StaticClass());
    Register<TQorAuslageAdapter>(factory, TAuslage::StaticClass());
    Register<TQorWaehrungAdapter>(factory, TWaehrung::StaticClass());
    Register<TQorAdressEintragAdapter>(factory, TAdresseintrag::StaticClass());
    Register<TQorProjektAdapter>(factory, TProjekt::StaticClass());
    Register<TQorRechnungAdapter>(factory, TRechnung::StaticClass());
    Register<TAktivitaetAdapter>(factory, TAktivitaet::StaticClass());
    Register<TQorTaetigkeitAdapter>(factory, TTaetigkeit::StaticClass());
    Register<TQorSpesenTypAdapter>(factory, TSpesentyp::StaticClass());
    *typedAdaptersStarted = true;
}

// ------------------------------------------------------------ the adapter

TQorTypedAdapter::TQorTypedAdapter(TKernAdaptableObject* adaptee, const TTypedInterface& table)
    : TXonObjectAdapter(adaptee, IID_IXonObject, &KalmorTypeLibrary()), table_(&table) {
    // The table knows its interface by name only; the identifier that queries and calls are
    // compared with comes from the library. A table missing there throws, so no adapter exists
    // without a valid iid_.
    const TTypeInfo* type = KalmorTypeLibrary().FindByName(table.Name);
    if (!type) throw Exception(Format("%s is not in the library", {table.Name}));
    iid_ = type->Guid;
}

// Makes the typed interface the one a client gets when it asks for none in particular, in place of
// the general IXonObject passed to the base class.
InterfacePtr<IInterface> TQorTypedAdapter::GetDefaultInterface() {
    return InterfacePtr<IInterface>(QueryInterface(iid_));
}

bool TQorTypedAdapter::ImplementsInterface(const InterfaceId& iid) const {
    // The base class still answers for its own interfaces, so a client can use the general members
    // on the same adapter.
    return text::SameText(iid, iid_) || TXonObjectAdapter::ImplementsInterface(iid);
}

bool TQorTypedAdapter::CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                                  OleVariant& result) {
    // Dispatch ids are unique only within one interface, so a member owned by any other interface
    // goes to the base class before the rows are searched.
    if (!text::SameText(owner.Guid, iid_)) return TXonObjectAdapter::CallMember(owner, member, args, result);
    const bool put = member.Kind == TInvokeKind::PropertyPut || member.Kind == TInvokeKind::PropertyPutRef;
    for (const TTypedMember& row : table_->Members) {
        // The id alone selects the row, and the first match ends the search. Two rows of one table
        // must therefore not share an id, while get and put of a property meet in the same row.
        if (row.DispId != member.DispId) continue;
        TBusinessClassesRoot* object = BusinessObject();
        if (put) {
            // A body in the row comes first; otherwise the plain member access is used with the
            // last argument as the value. A put leaves result as the caller passed it.
            if (row.Put)
                row.Put(object, args);
            else
                WriteMember(object, row, args.back());
        } else {
            result = row.Get ? row.Get(object, args) : ReadMember(object, row);
        }
        return true;
    }
    // False reports that the table has no such member; failures inside a member are raised as
    // exceptions instead.
    return false;
}

}  // namespace kalmor
