#pragma once
// The commands of an invoice's menus and their three dialogs.
//
// Registered by RegisterRechnungCommands, in this order (none does anything
// when its element is not a TRechnung; only the payment matching is a list
// command): "CMDRECHVERRECHNEN" (MakeVerrechnet), "CMDRECHVERRECHNENRUECK"
// (MakeOffen), "CMDRECHPHASENAUSWAEHLEN" (SelectPhasen),
// "CMDRECHMANIPULIEREN" (ShowManipulationen), "CMDRECHORIGINALZUSTAND"
// (ManipulateToOriginalState), "CMDRECHBUCHEN" (Buchen of a billed invoice
// that is not yet posted), "CMDRECHSTORNIEREN" (Stornieren of a posted one),
// "CMDRECHEXPORTIEREN" (ExportInvoiceToOrder), "CMDRECHZAHLUNGSIMPORT" (the
// payments of the invoice, Debitoren.SynchronizePayments of app/Debitoren.h);
// then "CMDRECHEXPORT", the id under which the
// invoice offers its export in its own command list, for the same export.
//
// The dialogs are data: the command fills a dialog object, hands it to the
// GUI helper (ShowRegisteredDialog with the dialog's name and the object as
// the one argument) and reads it back; the helper answers the modal result
// (1 OK). The desktop shows the object as a window, a test answers it.
#include <string>
#include <vector>

#include "base/Interface.h"
#include "business/common/CmdFactory.h"
#include "base/Variant.h"
#include "kerncore/KernInterfaced.h"

namespace kalmor {

class TProjektPhase;
class TRechnung;

void RegisterRechnungCommands();

// A command that runs on its element when that is of class T and does
// nothing on any other.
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

// The modal results the dialogs answer.
inline constexpr int kModalOk = 1;
inline constexpr int kModalCancel = 2;

// The modal result of a dialog object shown through the GUI helper.
int ShowDialogData(const std::string& dialogName, TKernInterfacedObject* data);

// --- Phase selection ("frmPopupSelectPhasen") ------------------------------
enum class TCheckState { Unchecked, Checked, Grayed };

class TPhasenAuswahl : public TKernRefCountedObject {
    KERN_CLASS(TPhasenAuswahl, TKernRefCountedObject)
public:
    struct TItem {
        TProjektPhase* Phase = nullptr;
        std::string Text;
        bool Flat = false;
        TCheckState State = TCheckState::Unchecked;
    };
    // The phases of the invoice's project that it may bill, with their
    // initial states.
    explicit TPhasenAuswahl(TRechnung* invoice);

    static constexpr const char* kCaption = "Projektphasen auswählen";
    static constexpr const char* kLabel = "Wählen Sie die Projektphasen aus, die Sie verrechnen möchten";
    static constexpr const char* kAllCaption = "Alle auswählen";

    const std::vector<TItem>& Items() const { return items_; }
    // "Alle auswählen": grayed when a phase is grayed or checked and
    // unchecked phases are mixed, checked when some are checked.
    TCheckState AllState() const;
    // A click on "Alle auswählen" that makes it checked (or unchecked).
    void SetAll(bool checked);
    void SetState(int index, TCheckState state);
    // OK: the invoice takes the entries and flat phases of the checked
    // phases and gives up those of the others; grayed phases stay as they
    // are.
    void Apply();

private:
    TRechnung* invoice_;
    std::vector<TItem> items_;
};

// Shows the phase selection for the invoice and applies it on OK; answers the
// modal result (0 when the invoice has no project).
int SelectPhasen(TRechnung* invoice);

// --- Manipulations ("frmManipulationenRechnung") ---------------------------
class TManipulationen : public TKernRefCountedObject {
    KERN_CLASS(TManipulationen, TKernRefCountedObject)
public:
    enum class TMode { Honorar, Aufwand, Total };
    enum class TKind { Verdeckt, OffenRabatt, OffenPauschal };

    // The defaults; the setting "RechDefaultManipulationenVerdeckt", when it
    // exists, chooses "verdeckt" or "offen (über Rabatt)".
    TManipulationen();

    // Only the inputs of the chosen mode are enabled.
    bool Enabled(TMode mode) const { return Mode == mode; }

    TMode Mode = TMode::Total;
    std::string HonorarSign = "-";
    std::string HonorarBetrag = "0";
    std::string AufwandSign = "-";
    std::string Aufwand = "0";
    std::string TotalBetrag = "0";
    bool Alle = false;     // "Honorar, Spesen, Auslagen" (else "Nur Honorar")
    bool MitMWST = false;  // "mit MWST" (else "ohne MWST")
    TKind Kind = TKind::OffenRabatt;
};

// Shows the manipulation dialog; true when it ended with OK (the
// manipulation is then applied).
bool ShowManipulationen(TRechnung* invoice);
// Applies the chosen mode to the invoice. An input that cannot be read shows
// "Die von Ihnen eingegebenen Zahlen können nicht verarbeitet werden.
// Überprüfen Sie Ihre Eingaben." and changes nothing; a flat invoice refuses
// every manipulation but the open ones. A manipulation that fails on the way
// leaves the invoice and its services as they were (the effort mode then
// shows the same message, the others pass the error on).
void DoManipulationen(TRechnung* invoice, const TManipulationen& input);

// --- Export to the order system ("frmExportRechnung") ----------------------
inline const InterfaceId IID_IAuftrag = "{E5005752-BB3E-48B8-B0D9-DCF3CB5E736C}";
inline const InterfaceId IID_IAuftragBeleg = "{0F7C2D11-5A43-4E9B-8C61-3B2A9D7E4F20}";
inline const InterfaceId IID_IAuftragPosition = "{0F7C2D12-5A43-4E9B-8C61-3B2A9D7E4F20}";

// A position of an order document. Amounts, discounts and rates are exact
// amounts (four decimals) up to the order system.
class IAuftragPosition : public virtual IInterface {
public:
    virtual void Store() = 0;
    virtual void SetArtikelNr(const std::string& value) = 0;
    virtual void SetBetrag(Currency value) = 0;
    virtual void SetRabatt(Currency value) = 0;
    virtual void SetMWSTCode(const std::string& value) = 0;
    virtual void SetMWSTSatz(Currency value) = 0;
    virtual void SetText(const std::string& value) = 0;
};

class IAuftragBeleg : public virtual IInterface {
public:
    virtual std::string BelegNr() = 0;
    virtual InterfacePtr<IAuftragPosition> NewPosition() = 0;
    virtual void SetDatum(const std::string& value) = 0;
    virtual void SetAdressReferenz(const std::string& value) = 0;
    virtual void SetWaehrung(const std::string& value) = 0;
};

class IAuftrag : public virtual IInterface {
public:
    virtual InterfacePtr<IAuftragBeleg> NewBeleg() = 0;
    // The existing document of the address; none when there is none.
    virtual InterfacePtr<IAuftragBeleg> BelegOfAdresse(const std::string& adressReferenz) = 0;
};

class TExportRechnungWahl : public TKernRefCountedObject {
    KERN_CLASS(TExportRechnungWahl, TKernRefCountedObject)
public:
    static constexpr const char* kCaption = "Rechnung exportieren";
    static constexpr const char* kText = "Bitte wählen Sie, auf welche Art die Rechnung exportiert werden soll:";
    static constexpr const char* kNeu = "Exportieren der Rechnung in neuen Beleg";
    static constexpr const char* kBestehend = "Exportieren der Rechnung in bestehenden Beleg";
    bool Bestehend = false;
};

// Exports the invoice through the order extension (kind AUFTRAG); answers
// the document, none when nothing was exported.
InterfacePtr<IAuftragBeleg> ExportInvoiceToOrder(TRechnung* invoice);
// The same through the given extension object.
InterfacePtr<IAuftragBeleg> ExportInvoiceToOrder(TRechnung* invoice, const Variant& extension);

}  // namespace kalmor
