#include "business/common/BusinessCommands.h"

#include "business/BusinessClasses.h"
#include "business/common/DocStore.h"
#include "business/common/ExtensionManager.h"
#include "foundation/TranslationManager.h"
#include "foundation/xonErrors.h"

namespace kalmor {

namespace {

// Runs an operation on every selected object of class T.
template <class T>
class TCmdOnEach : public TCmd {
public:
    void Execute(const std::vector<TKernObject*>& selection) override {
        for (TKernObject* object : selection)
            if (auto* t = dynamic_cast<T*>(object)) Run(t);
    }

protected:
    virtual void Run(T* object) = 0;
};

// "CMDKREDIBUCHEN", "CMDKREDISTORNIEREN": TKreditor.Buchen, .Stornieren.
class TCmdKrediBuchen : public TCmdOnEach<TKreditor> {
    void Run(TKreditor* invoice) override;
};
class TCmdKrediStornieren : public TCmdOnEach<TKreditor> {
    void Run(TKreditor* invoice) override;
};
// "CMDANSATZNEUBERECHNEN": re-rates each service (UpdateSatz).
class TCmdAnsatzNeuBerechnen : public TCmdOnEach<TLeistung> {
    void Run(TLeistung* service) override;
};
// The invoice commands: "CMDRECHVERRECHNEN" (MakeVerrechnet),
// "CMDRECHVERRECHNENRUECK" (MakeOffen), "CMDRECHBUCHEN" (Buchen),
// "CMDRECHSTORNIEREN" (Stornieren), "CMDRECHZAHLUNGSIMPORT"
// (ImportZahlungen), "CMDRECHORIGINALZUSTAND" (ManipulateToOriginalState),
// "CMDRECHEXPORT" (the order interface exports the invoice).
class TCmdRechnung : public TCmdOnEach<TRechnung> {
public:
    enum class TAction { Verrechnen, VerrechnenRueck, Buchen, Stornieren, ZahlungsImport, OriginalZustand, Export };
    explicit TCmdRechnung(TAction action) : action_(action) {}

private:
    void Run(TRechnung* invoice) override;
    TAction action_;
};
// "CMDCREATEDEBITOR", "CMDUPDATEDEBITOR": the debtor extension creates or
// updates the debtor of each selected address (of a project: its customer).
class TCmdUpdateDebitor : public TCmd {
public:
    void Execute(const std::vector<TKernObject*>& selection) override;
};
// "CMDOPENDOKPFAD": opens the document folder of each selected entry.
class TCmdOpenDokPfad : public TCmdOnEach<TUserEintrag> {
    void Run(TUserEintrag* entry) override;
};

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

void TCmdUpdateDebitor::Execute(const std::vector<TKernObject*>& selection) {
    IDebiExtension* extension = TExtensionManager::DebiExtension();
    if (!extension)
        throw ExonBusinessRuleError(nullptr, "UpdateDebitor", nullptr, Translate("Keine Debitoren-Schnittstelle installiert."));
    for (TKernObject* object : selection) {
        auto* address = dynamic_cast<TAdresseintrag*>(object);
        if (auto* projekt = dynamic_cast<TProjekt*>(object)) address = dynamic_cast<TAdresseintrag*>(projekt->KundeObject());
        if (address) extension->UpdateDebitor(address);
    }
}

void TCmdOpenDokPfad::Run(TUserEintrag* entry) { DocStore::OpenFile(entry->DokPfadMember()->GetAsString(), false); }

std::vector<std::pair<std::string, TCmdMaker>> BusinessCommands() {
    using A = TCmdRechnung::TAction;
    auto invoice = [](A action) { return [action] { return std::make_unique<TCmdRechnung>(action); }; };
    std::vector<std::pair<std::string, TCmdMaker>> commands;
    commands.emplace_back("CMDKREDIBUCHEN", [] { return std::make_unique<TCmdKrediBuchen>(); });
    commands.emplace_back("CMDKREDISTORNIEREN", [] { return std::make_unique<TCmdKrediStornieren>(); });
    commands.emplace_back("CMDANSATZNEUBERECHNEN", [] { return std::make_unique<TCmdAnsatzNeuBerechnen>(); });
    commands.emplace_back("CMDRECHVERRECHNEN", invoice(A::Verrechnen));
    commands.emplace_back("CMDRECHVERRECHNENRUECK", invoice(A::VerrechnenRueck));
    commands.emplace_back("CMDRECHBUCHEN", invoice(A::Buchen));
    commands.emplace_back("CMDRECHSTORNIEREN", invoice(A::Stornieren));
    commands.emplace_back("CMDRECHZAHLUNGSIMPORT", invoice(A::ZahlungsImport));
    commands.emplace_back("CMDRECHORIGINALZUSTAND", invoice(A::OriginalZustand));
    commands.emplace_back("CMDRECHEXPORT", invoice(A::Export));
    commands.emplace_back("CMDCREATEDEBITOR", [] { return std::make_unique<TCmdUpdateDebitor>(); });
    commands.emplace_back("CMDUPDATEDEBITOR", [] { return std::make_unique<TCmdUpdateDebitor>(); });
    commands.emplace_back("CMDOPENDOKPFAD", [] { return std::make_unique<TCmdOpenDokPfad>(); });
    return commands;
}

}  // namespace kalmor
