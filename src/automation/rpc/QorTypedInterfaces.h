#pragma once
// The typed business interfaces of the desktop program (IQorRechnung,
// IQorBeleg, IQorBuchung, IQorWaehrung, IQorAuslage, IAktivitaet,
// IQorProjekt, IQorBearbeiter, IQorLeistung, IQorSpesen, IQorAdressEintrag,
// IQorTaetigkeit, IQorSpesenTyp).
//
// Each interface is one table of members (name, dispatch id, kind, the model
// member read and the one written, or a body of its own); the same table
// gives the interface's members in the type library and drives the one
// typed adapter class, so a member is described once. A typed adapter is an
// object adapter (it answers IXonObject as every business object does) that
// also answers its typed interface, which it gives as its default interface.
//
// The member rule: a getter checks the read right on the member it reads, a
// setter the write right on the member it writes ("COM Object read access
// denied for %s.%s." / "COM Object write access denied for %s.%s."), then the
// value converts: texts as their text, amounts as the currency kind (a null
// amount reads 0; never a double), dates as dates (null reads 0), booleans
// and integers as themselves (null fails with the object space's null-value
// error), value sets as their code, links as the linked object's adapter
// queried for the interface the member names (nil when empty), lists as the
// member's list. A link setter takes only an object of this program; nil
// fails and leaves the link unchanged.
//
// The typed adapters are registered by StartTypedComAdapters (the desktop
// program's automation server); without it every business object is served
// by the generic object adapter.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "automation/rpc/KalmorTLB.h"
#include "automation/rpc/XonObjectAdapter.h"

namespace kalmor {

class TProjekt;

// The access checks of the typed members' operations (the member's name in
// the message): bookkeeping passes for rights kind 19 or 6, project leader
// for kind 6 or the manager access to the project (none: fails).
void CheckBookkeepingRight(const std::string& name);
void CheckProjectLeaderRight(TProjekt* projekt, const std::string& message);

// What a member converts.
enum class TTypedKind : uint8_t { Text, Amount, Date, Flag, Integer, Code, Link, List, Method };

inline constexpr uint8_t kTypedGet = 1;
inline constexpr uint8_t kTypedPut = 2;

// A body of a member of its own: the adapter's object and the converted
// arguments (a setter's value last).
using TTypedBody = std::function<OleVariant(TBusinessClassesRoot* object, std::vector<OleVariant>& args)>;

struct TTypedMember {
    std::string Name;
    int32_t DispId = 0;
    TTypedKind Kind = TTypedKind::Text;
    uint8_t Access = 0;          // kTypedGet | kTypedPut; 0 for a method
    std::string Read;            // the model member read
    std::string Write;           // the model member written
    std::string Iface;           // a link's interface; a method's result interface
    std::vector<TTypeParam> Params;  // a getter's or a method's parameters
    TParamType Result = TParamType::Void;  // a method's result
    TTypedBody Get;              // replaces the plain read
    TTypedBody Put;              // replaces the plain write
};

struct TTypedInterface {
    std::string Name;
    std::vector<TTypedMember> Members;  // vtable order
};

// The table of a typed interface; nullptr for another name.
const TTypedInterface* TypedInterface(const std::string& name);
// Fills the member lists of the typed interfaces in the library.
void AddTypedInterfaceMembers(TTypeLib& library);
// Registers the typed adapters with the adapter factory (after the generic
// ones), once per process state.
void StartTypedComAdapters();

// The typed adapter: IXonObject and the interface of its table.
class TQorTypedAdapter : public TXonObjectAdapter {
    KERN_CLASS(TQorTypedAdapter, TXonObjectAdapter)
public:
    TQorTypedAdapter(TKernAdaptableObject* adaptee, const TTypedInterface& table);

    InterfacePtr<IInterface> GetDefaultInterface() override;
    const TTypedInterface& Table() const { return *table_; }

protected:
    bool ImplementsInterface(const InterfaceId& iid) const override;
    bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                    OleVariant& result) override;

private:
    const TTypedInterface* table_;
    InterfaceId iid_;
};

// The common base of the service, expense and outlay adapters.
class TQorProjektEintragAdapter : public TQorTypedAdapter {
    KERN_CLASS(TQorProjektEintragAdapter, TQorTypedAdapter)
public:
    using TQorTypedAdapter::TQorTypedAdapter;
};

#define KALMOR_TYPED_ADAPTER(Class, Base, Interface)                                          \
    class Class : public Base {                                                               \
        KERN_CLASS(Class, Base)                                                               \
    public:                                                                                   \
        explicit Class(TKernAdaptableObject* adaptee) : Base(adaptee, *TypedInterface(Interface)) {} \
    };

KALMOR_TYPED_ADAPTER(TQorBelegAdapter, TQorTypedAdapter, "IQorBeleg")
KALMOR_TYPED_ADAPTER(TQorBuchungAdapter, TQorTypedAdapter, "IQorBuchung")
KALMOR_TYPED_ADAPTER(TQorLeistungAdapter, TQorProjektEintragAdapter, "IQorLeistung")
KALMOR_TYPED_ADAPTER(TQorBearbeiterAdapter, TQorTypedAdapter, "IQorBearbeiter")
KALMOR_TYPED_ADAPTER(TQorSpesenAdapter, TQorProjektEintragAdapter, "IQorSpesen")
KALMOR_TYPED_ADAPTER(TQorAuslageAdapter, TQorProjektEintragAdapter, "IQorAuslage")
KALMOR_TYPED_ADAPTER(TQorWaehrungAdapter, TQorTypedAdapter, "IQorWaehrung")
KALMOR_TYPED_ADAPTER(TQorAdressEintragAdapter, TQorTypedAdapter, "IQorAdressEintrag")
KALMOR_TYPED_ADAPTER(TQorProjektAdapter, TQorTypedAdapter, "IQorProjekt")
KALMOR_TYPED_ADAPTER(TQorRechnungAdapter, TQorTypedAdapter, "IQorRechnung")
KALMOR_TYPED_ADAPTER(TAktivitaetAdapter, TQorTypedAdapter, "IAktivitaet")
KALMOR_TYPED_ADAPTER(TQorTaetigkeitAdapter, TQorTypedAdapter, "IQorTaetigkeit")
KALMOR_TYPED_ADAPTER(TQorSpesenTypAdapter, TQorTypedAdapter, "IQorSpesenTyp")

#undef KALMOR_TYPED_ADAPTER

}  // namespace kalmor
