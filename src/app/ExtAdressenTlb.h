#pragma once
// The early-bound interfaces of an outside address book: an extension whose
// automation object offers IAdressListe is driven record by record
// (app/AdressenImportExport.h). The methods stand in the address book's slot
// order; the slots the program never calls are placeholders (Slot<n>) that
// keep the others in place. A failing call raises. Texts are UTF-8.
#include <cstdint>
#include <string>

#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor::ExtAdressen {

inline const InterfaceId IID_IAdressListe = "{D9A4433E-6471-4715-B3BA-99671E1D1D3E}";
inline const InterfaceId IID_IAdressExport = "{80AD9E92-DFC6-4396-8DC4-2F4598A661ED}";
inline const InterfaceId IID_IAdressListeExport = "{58BC2232-31C6-4FFF-A3B1-C975ED7E327F}";

// A postal address of a record.
class IAdressPost : public virtual IInterface {
public:
    virtual std::string Bezeichnung() = 0;  // 1
    virtual void Slot2() {}
    virtual std::string Strasse() = 0;  // 3
    virtual void Slot4() {}
    virtual std::string Ort() = 0;  // 5
    virtual void Slot6() {}
    virtual std::string Kanton() = 0;  // 7
    virtual void Slot8() {}
    virtual std::string Land() = 0;  // 9
    virtual void Slot10() {}
    virtual std::string Plz() = 0;  // 11
    virtual void Slot12() {}
    virtual bool IsDefault() = 0;  // 13
};

// A communication entry of a record: kind 0 telephone, 1 fax, 2 e-mail,
// 3 homepage.
class IAdressKomm : public virtual IInterface {
public:
    virtual int32_t Art() = 0;  // 1
    virtual void Slot2() {}
    virtual std::string Bezeichnung() = 0;  // 3
    virtual void Slot4() {}
    virtual std::string Zieladresse() = 0;  // 5
};

// One address record.
class IAdressDatensatz : public virtual IInterface {
public:
    virtual InterfacePtr<IAdressPost> Post(int32_t index) = 0;  // 1
    virtual void Slot2() {}
    virtual void Slot3() {}
    virtual InterfacePtr<IAdressKomm> Komm(int32_t index) = 0;  // 4
    virtual void Slot5() {}
    virtual void Slot6() {}
    virtual void Store() = 0;  // 7
    virtual void Slot8() {}
    virtual void Slot9() {}
    virtual int32_t PostCount() = 0;  // 10
    virtual int32_t KommCount() = 0;  // 11
    virtual std::string Referenz() = 0;  // 12
    virtual void Slot13() {}
    virtual std::string Name() = 0;  // 14
    virtual void Slot15() {}
    virtual std::string Anrede() = 0;  // 16
    virtual void Slot17() {}
    virtual std::string Titel() = 0;  // 18
    virtual void Slot19() {}
    virtual std::string Stellung() = 0;  // 20
    virtual void Slot21() {}
    virtual std::string Zusatz() = 0;  // 22
    virtual void Slot23() {}
    virtual TDateTime Geburtsdatum() = 0;  // 24
    virtual void Slot25() {}
    virtual std::string Briefanrede() = 0;  // 26
    virtual void Slot27() {}
    virtual std::string Vorname() = 0;  // 28
    virtual void Slot29() {}
    virtual std::string ZuHanden() = 0;  // 30
    virtual void Slot31() {}
    virtual std::string Grussformel() = 0;  // 32
};

// The address book.
class IAdressListe : public virtual IInterface {
public:
    // An empty value finds every record; the field is always "Referenz".
    virtual void Search(const std::string& value, const std::string& field) = 0;  // 1
    virtual int32_t Count() = 0;                                                  // 2
    virtual InterfacePtr<IAdressDatensatz> Record(int32_t index) = 0;            // 3 (0-based)
    virtual InterfacePtr<IAdressDatensatz> NewRecord() = 0;                      // 4
    virtual InterfacePtr<IAdressDatensatz> Choose(int32_t flags) = 0;            // 5 (the user picks)
    virtual void ResetSearch() = 0;                                               // 6
};

// Asked from a record: fills it from an object's automation interface.
class IAdressExport : public virtual IInterface {
public:
    virtual void Fill(const Variant& object) = 0;  // 1
};

// Takes the entries to export, to remove the records no longer among them.
class IAdressListeExport : public virtual IInterface {
public:
    virtual void SetExportList(const Variant& entries) = 0;  // 1
};

}  // namespace kalmor::ExtAdressen
