/*
 * Carries out commands on a single address entry: converting it to another kind, updating or
 * exporting it through AdressenImportExport, and calling its default number. Each DoIt narrows the
 * result of GetElement with dynamic_cast, so a null or unsuitable element leads to no action. The
 * four conversions share one DoIt and differ just in the class that TargetClass names.
 * RegisterAdressCommands ties the classes to the keys under which the command factory finds them.
 */
#include "app/qorAdressCommands.h"

#include "app/AdressenImportExport.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "kern/KernSystem.h"

namespace kalmor {

namespace {

constexpr const char* kExtensionCaption = "hier kommt bald was von der extension";

}  // namespace

TKernObject* TCmdChangeAdrType::DoIt() {
    auto* entry = dynamic_cast<TAdresseintrag*>(GetElement());
    if (!entry) return nullptr;
    // Fetched before the conversion, so the handler below can discard without going through an
    // entry that may be half converted.
    TKernSystem* system = entry->GetKernSystem();
    // Stands outside the try: if saving the earlier edits fails, the exception leaves without a
    // Discard, and no conversion has begun.
    GetUpdateDbTracker().UpdateDatabase();
    try {
        TAdresseintrag* made = entry->ChangeAdressType(TargetClass());
        GetUpdateDbTracker().UpdateDatabase();
        return made;
    } catch (...) {
        // Drops the conversion before the rethrow, so the caller gets the original exception with
        // the pending change already gone.
        system->Discard();
        throw;
    }
}

TClass TCmdChangeAdrToPerson::TargetClass() const { return TPerson::StaticClass(); }
TClass TCmdChangeAdrToFirma::TargetClass() const { return TFirma::StaticClass(); }
TClass TCmdChangeAdrToKontakt::TargetClass() const { return TKontakt::StaticClass(); }
TClass TCmdChangeAdrToEinfacheAdresse::TargetClass() const { return TEinfacheAdresse::StaticClass(); }

TKernObject* TCmdImportEinfacheAdresse::DoIt() {
    if (auto* entry = dynamic_cast<TEinfacheAdresse*>(GetElement())) app::AdressenImportExport::UpdateSimpleAddress(entry);
    return nullptr;
}

std::string TCmdImportEinfacheAdresse::GetCaption() { return kExtensionCaption; }

TKernObject* TCmdExportAdresse::DoIt() {
    if (auto* entry = dynamic_cast<TAdresseintrag*>(GetElement())) app::AdressenImportExport::ExportAddress(entry);
    return nullptr;
}

std::string TCmdExportAdresse::GetCaption() { return kExtensionCaption; }

// An entry without a default telephone yields nullptr and nothing is dialled.
TKernObject* TCmdDialTelefon::DoIt() {
    if (auto* entry = dynamic_cast<TAdresseintrag*>(GetElement()))
        if (TKommMittel* means = entry->DefaultTelefonObject()) means->Call();
    return nullptr;
}

TKernObject* TCmdDialMobile::DoIt() {
    if (auto* entry = dynamic_cast<TAdresseintrag*>(GetElement()))
        if (TKommMittel* means = entry->DefaultMobileObject()) means->Call();
    return nullptr;
}

void RegisterAdressCommands() {
    // The first key stands for the whole set: once it maps to this class, a repeated call
    // registers nothing twice.
    if (TCmdFactory::FindCommandClass("CMDCHANGETOPERSON") == TCmdChangeAdrToPerson::StaticClass()) return;
    TCmdFactory::Register<TCmdChangeAdrToPerson>("CMDCHANGETOPERSON", "in Person umwandeln", false);
    TCmdFactory::Register<TCmdChangeAdrToFirma>("CMDCHANGETOFIRMA", "in Firma umwandeln", false);
    TCmdFactory::Register<TCmdChangeAdrToKontakt>("CHDCHANGETOKONTAKT", "in Kontakt umwandeln", false);
    TCmdFactory::Register<TCmdChangeAdrToEinfacheAdresse>("CMDCHANGETOEINFACHEADRESSE",
                                                          "in einfache Adresse umwandeln", false);
    TCmdFactory::Register<TCmdImportEinfacheAdresse>("CMDIMPORTEINFACHEADRESSE", "einfache Adresse aktualisieren",
                                                     false);
    TCmdFactory::Register<TCmdExportAdresse>("CMDEXPORTADRESSE", "Adresse exportieren", true);
    TCmdFactory::Register<TCmdDialTelefon>("CMDDIALTELEFON", "Anrufen (Telefon)", false);
    TCmdFactory::Register<TCmdDialMobile>("CMDDIALMOBILE", "Anrufen (Mobile)", false);
}

}  // namespace kalmor
