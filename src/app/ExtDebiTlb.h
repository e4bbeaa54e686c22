#pragma once
// The early-bound interfaces of the accounting packages: an extension whose
// automation object also offers one of these is driven method by method
// instead of by one late-bound call (app/Debitoren.h, app/Kreditoren.h).
// The methods stand in the packages' slot order; the slots the program never
// calls are placeholders (Slot<n>) that keep the others in place and do
// nothing unless an implementation gives them a meaning. A failing call
// raises. Texts are UTF-8, amounts Currency, dates TDateTime.
#include <string>

#include "base/Interface.h"
#include "base/Variant.h"

namespace kalmor::ExtDebi {

inline const InterfaceId IID_IDebiExtension = "{AFECF2E6-574B-41D2-A6CE-35D88D6E4790}";
inline const InterfaceId IID_IDebiFibuLogin = "{878650B5-3893-4F3F-9E01-7B902119631B}";
inline const InterfaceId IID_IBeleg = "{E35D4901-DE19-8307-4592-A9DFFCA331CA}";
inline const InterfaceId IID_IKrediExtension = "{1229A677-E36C-4A73-A4BD-B77392D69619}";

// One line of a posting document.
class IBelegBuchung : public virtual IInterface {
public:
    virtual void Slot1() {}
    virtual void SetMWSTCode(const std::string& code) = 0;            // 2
    virtual void Slot3() {}
    virtual void SetBetrag(Currency amount) = 0;                       // 4
    virtual void Slot5() {}
    virtual void SetKonto(const std::string& account) = 0;            // 6
    virtual void Slot7() {}
    virtual void SetBetragSteuer(Currency amount) = 0;                 // 8
    virtual void Slot9() {}
    virtual void SetIstHaben(bool credit) = 0;                         // 10
    virtual void Slot11() {}
    virtual void SetKostenstelle(const std::string& costCentre) = 0;  // 12
};

// A posting document.
class IBeleg : public virtual IInterface {
public:
    virtual void AddBuchung() = 0;  // 1
    virtual void Slot2() {}
    virtual void Slot3() {}
    virtual void SetPersonenkonto(const std::string& account) = 0;  // 4
    virtual void Slot5() {}
    virtual void SetESRReferenz(const std::string& reference) = 0;  // 6
    virtual void Slot7() {}
    virtual void SetBuchungsdatum(TDateTime date) = 0;  // 8
    virtual void Slot9() {}
    virtual void SetTotal(Currency total) = 0;  // 10
    virtual void Slot11() {}
    virtual void SetRechnungsnummer(const std::string& number) = 0;  // 12
    virtual void Slot13() {}
    virtual void SetBuchungstext(const std::string& text) = 0;  // 14
    virtual void Slot15() {}
    virtual void SetBelegnummer(const std::string& number) = 0;  // 16
    virtual void Slot17() {}
    virtual void SetVerantwortlicher(const std::string& person) = 0;  // 18
    virtual void Slot19() {}
    virtual void SetKurs(Currency rate) = 0;  // 20
    virtual void Slot21() {}
    virtual void SetWaehrung(const std::string& currency) = 0;  // 22
    virtual void Slot23() {}
    virtual void Slot24() {}
    virtual InterfacePtr<IBelegBuchung> CurrentBuchung() = 0;  // 25
    virtual std::string DefaultKonto() = 0;                    // 26
    virtual void SetSammelkonto(const std::string& account) = 0;  // 27
    virtual void Slot28() {}
    virtual void Slot29() {}
    virtual void SetValutaDatum(TDateTime date) = 0;  // 30
};

// Debtor accounting.
class IDebiExtension : public virtual IInterface {
public:
    virtual void NewBeleg() = 0;                       // 1
    virtual std::string Post() = 0;                    // 2: the posting number
    virtual void Cancel() = 0;                         // 3
    virtual void Open() = 0;                           // 4
    virtual void Close() = 0;                          // 5
    virtual void Slot6() {}
    virtual void Slot7() {}
    virtual void Slot8() {}
    virtual void Slot9() {}
    virtual void Slot10() {}
    virtual void Slot11() {}
    virtual void Slot12() {}
    virtual void Slot13() {}
    virtual void Slot14() {}
    virtual void Slot15() {}
    virtual InterfacePtr<IBeleg> CurrentBeleg() = 0;  // 16
    virtual void Slot17() {}
    // The project's automation object.
    virtual void CreateDebitor(const Variant& project) = 0;  // 18
    virtual void UpdateDebitor(const Variant& project) = 0;  // 19
};

// The accounting login of the debtor extension (asked from the same object).
class IDebiFibuLogin : public virtual IInterface {
public:
    virtual void SetDatenbank(const std::string& database) = 0;  // 21
    virtual void SetLogin(const std::string& login) = 0;         // 23
    virtual void SetPassword(const std::string& password) = 0;   // 29
};

// Creditor accounting.
class IKrediExtension : public virtual IInterface {
public:
    virtual void Slot1() {}
    virtual void Slot2() {}
    virtual void Slot3() {}
    virtual void Slot4() {}
    virtual std::string Post() = 0;  // 5: the posting number
    virtual void AddLine(const std::string& account, Currency amount, Currency vatAmount, const std::string& vatCode,
                         const std::string& description) = 0;                       // 6
    virtual void Cancel(const std::string& personalAccount, const std::string& postingNumber) = 0;  // 7
    virtual void NewPosting() = 0;                                                  // 8
    virtual void Slot9() {}
    virtual void SetDatum(TDateTime date) = 0;  // 10
    virtual void Slot11() {}
    virtual void SetPersonenkonto(const std::string& account) = 0;  // 12
    virtual void Slot13() {}
    virtual void SetText(const std::string& text) = 0;  // 14
    virtual void Slot15() {}
    virtual void SetESRCode(const std::string& code) = 0;  // 16
    virtual void Slot17() {}
    virtual void SetIntProperty(int32_t value) = 0;  // 18
    virtual void Slot19() {}
    virtual void SetWaehrung(const std::string& currency) = 0;  // 20
    virtual void Slot21() {}
    virtual void SetBrutto(Currency amount) = 0;  // 22
    virtual void Slot23() {}
    virtual void Slot24() {}
    virtual void Slot25() {}
    virtual void SetNummer(const std::string& number) = 0;  // 26
};

// The object as the interface, or none (a failing question counts as none).
template <class T>
InterfacePtr<T> As(const Variant& object, const InterfaceId& iid) {
    if (object.Kind() != VarKind::Interface) return {};
    try {
        InterfacePtr<IInterface> root = object.AsInterface();
        if (!root) return {};
        return InterfacePtr<T>(dynamic_cast<T*>(root->QueryInterface(iid)));
    } catch (const std::exception&) {
        return {};
    }
}

}  // namespace kalmor::ExtDebi
