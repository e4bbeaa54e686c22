#include "business/common/BusinessCommands.h"

#include "business/BusinessClasses.h"
#include "business/common/ExtensionManager.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

// Runs an operation on its element when that is of class T.
template <class T>
class TCmdOnElement : public TQorCommand {
public:
    TKernObject* DoIt() override {
        if (auto* t = dynamic_cast<T*>(GetElement())) Run(t);
        return nullptr;
    }

protected:
    virtual void Run(T* object) = 0;
};

// "CMDKREDIBUCHEN", "CMDKREDISTORNIEREN": TKreditor.Buchen, .Stornieren.
class TCmdKrediBuchen : public TCmdOnElement<TKreditor> {
    KERN_COMMAND(TCmdKrediBuchen, TQorCommand)
    void Run(TKreditor* invoice) override;
};
class TCmdKrediStornieren : public TCmdOnElement<TKreditor> {
    KERN_COMMAND(TCmdKrediStornieren, TQorCommand)
    void Run(TKreditor* invoice) override;
};
// "CMDANSATZNEUBERECHNEN": re-rates the service (UpdateSatz).
class TCmdAnsatzNeuBerechnen : public TCmdOnElement<TLeistung> {
    KERN_COMMAND(TCmdAnsatzNeuBerechnen, TQorCommand)
    void Run(TLeistung* service) override;
};
// The invoice commands: "CMDRECHVERRECHNEN" (MakeVerrechnet),
// "CMDRECHVERRECHNENRUECK" (MakeOffen), "CMDRECHBUCHEN" (Buchen),
// "CMDRECHSTORNIEREN" (Stornieren), "CMDRECHZAHLUNGSIMPORT"
// (ImportZahlungen), "CMDRECHORIGINALZUSTAND" (ManipulateToOriginalState),
// "CMDRECHEXPORT" (the order interface exports the invoice).
class TCmdRechnung : public TCmdOnElement<TRechnung> {
    KERN_COMMAND(TCmdRechnung, TQorCommand)
public:
    enum class TAction { Verrechnen, VerrechnenRueck, Buchen, Stornieren, ZahlungsImport, OriginalZustand, Export };
    explicit TCmdRechnung(TAction action) : action_(action) {}

private:
    void Run(TRechnung* invoice) override;
    TAction action_;
};
// "CMDCREATEDEBITOR", "CMDUPDATEDEBITOR": the debtor extension creates or
// updates the debtor of the address (of a project: its customer).
class TCmdUpdateDebitor : public TQorCommand {
    KERN_COMMAND(TCmdUpdateDebitor, TQorCommand)
    TKernObject* DoIt() override;
};

template <class T>
TCmdMaker Maker() {
    return [] { return std::make_unique<T>(); };
}

}  // namespace
void TCmdKrediBuchen::Run(TKreditor* invoice) { invoice->Buchen(); }
void TCmdKrediStornieren::Run(TKreditor* invoice) { invoice->Stornieren(); }
void TCmdAnsatzNeuBerechnen::Run(TLeistung* service) { service->UpdateSatz(); }

void TCmdRechnung::Run(TRechnung* invoice) {
    switch (action_) {
    case TAction::Verrechnen: invoice->MakeVerrechnet(); break;
    case TAction::VerrechnenRueck: invoice->MakeOffen(); break;
    case TAction::Buchen: invoice->Buchen(true); break;
    case TAction::Stornieren: invoice->Stornieren(true); break;
    case TAction::ZahlungsImport: invoice->ImportZahlungen(); break;
    case TAction::OriginalZustand: invoice->ManipulateToOriginalState(); break;
    case TAction::Export: {
        IAuftragExtension* extension = TExtensionManager::AuftragExtension();
        if (!extension)
            throw ExonBusinessRuleError(invoice, "Export", nullptr,
                                        Translate("Keine Auftrags-Schnittstelle installiert."));
        extension->ExportRechnung(invoice);
        break;
    }
    }
}

TKernObject* TCmdUpdateDebitor::DoIt() {
    auto* address = dynamic_cast<TAdresseintrag*>(GetElement());
    if (auto* projekt = dynamic_cast<TProjekt*>(GetElement())) address = dynamic_cast<TAdresseintrag*>(projekt->KundeObject());
    if (!address) return nullptr;
    IDebiExtension* extension = TExtensionManager::DebiExtension();
    if (!extension)
        throw ExonBusinessRuleError(nullptr, "UpdateDebitor", nullptr, Translate("Keine Debitoren-Schnittstelle installiert."));
    extension->UpdateDebitor(address);
    return nullptr;
}

std::vector<TCmdRegistration> BusinessCommands() {
    using A = TCmdRechnung::TAction;
    auto invoice = [](A action) -> TCmdMaker { return [action] { return std::make_unique<TCmdRechnung>(action); }; };
    const TClass rechnung = TCmdRechnung::StaticClass();
    const TClass debitor = TCmdUpdateDebitor::StaticClass();
    return {
        {"CMDKREDIBUCHEN", "&Buchen", false, TCmdKrediBuchen::StaticClass(), Maker<TCmdKrediBuchen>()},
        {"CMDKREDISTORNIEREN", "&Stornieren", false, TCmdKrediStornieren::StaticClass(),
         Maker<TCmdKrediStornieren>()},
        {"CMDANSATZNEUBERECHNEN", "Stundenansatz neu berechnen", false, TCmdAnsatzNeuBerechnen::StaticClass(),
         Maker<TCmdAnsatzNeuBerechnen>()},
        {"CMDRECHVERRECHNEN", "Rechnung &verrechnen", false, rechnung, invoice(A::Verrechnen)},
        {"CMDRECHVERRECHNENRUECK", "Rechnung verrechnen &rückgängig", false, rechnung, invoice(A::VerrechnenRueck)},
        {"CMDRECHBUCHEN", "&Buchen", false, rechnung, invoice(A::Buchen)},
        {"CMDRECHSTORNIEREN", "&Stornieren", false, rechnung, invoice(A::Stornieren)},
        {"CMDRECHZAHLUNGSIMPORT", "Zahlungsabgleich", true, rechnung, invoice(A::ZahlungsImport)},
        {"CMDRECHORIGINALZUSTAND", "&Originalzustand (Manipulationen) herstellen", false, rechnung,
         invoice(A::OriginalZustand)},
        {"CMDRECHEXPORT", "in Auftrag &Exportieren", false, rechnung, invoice(A::Export)},
        {"CMDCREATEDEBITOR", "Neue Adresse in Debitorbuchhaltung erstellen", false, debitor,
         Maker<TCmdUpdateDebitor>()},
        {"CMDUPDATEDEBITOR", "Adressdaten in Debitorbuchhaltung aktualisieren", false, debitor,
         Maker<TCmdUpdateDebitor>()},
    };
}

}  // namespace kalmor
