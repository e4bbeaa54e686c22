/*
 * Registers the two project commands by id and carries the dates of the internal billing dialog
 * into its command. ShowIntLeistVerrechnen lets the user edit a period object and copies it to the
 * command on OK; DoIt then bills or reopens the project's entries. Both share one convention: a
 * date of -1 means no limit on that side.
 */
#include "app/qorProjektCommands.h"

#include "app/qorRechnungCommands.h"
#include "business/BusinessClasses.h"
#include "platform/DateCalc.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

class TCmdAnsatzNeuBerechnen : public TCmdOnElement<TLeistung> {
    KERN_COMMAND(TCmdAnsatzNeuBerechnen, TQorCommand)
    void Run(TLeistung* service) override { service->UpdateSatz(); }
};

}  // namespace

void TCmdIntLeistVerrechnen::AssignTo(TCmdIntLeistVerrechnen& target) const {
    target.Rueckgaengig = Rueckgaengig;
    target.VonDatum = VonDatum;
    target.BisDatum = BisDatum;
}

TKernObject* TCmdIntLeistVerrechnen::DoIt() {
    auto* projekt = dynamic_cast<TProjekt*>(GetElement());
    TProjektTyp* type = projekt ? projekt->typObject() : nullptr;
    // A project without a type is left alone; a null productive flag counts as not productive.
    if (!type || (!type->ProduktivMember()->IsNull() && type->ProduktivMember()->GetAsBoolean())) return nullptr;
    // A missing date goes on as 0 with its flag false, so the flag tells that there is no limit.
    const bool von = VonDatum != -1, bis = BisDatum != -1;
    if (Rueckgaengig)
        projekt->EintraegeMakeOffen(von ? VonDatum : 0, bis ? BisDatum : 0, von, bis);
    else
        projekt->EintraegeMakeVerrechnet(von ? VonDatum : 0, bis ? BisDatum : 0, von, bis);
    return nullptr;
}

void RegisterProjektCommands() {
    if (TCmdFactory::FindCommandClass("CMDANSATZNEUBERECHNEN") == TCmdAnsatzNeuBerechnen::StaticClass()) return;
    TCmdFactory::Register<TCmdAnsatzNeuBerechnen>("CMDANSATZNEUBERECHNEN", "Stundenansatz neu berechnen", false);
    TCmdFactory::Register<TCmdIntLeistVerrechnen>("CMDINTLEISTVERRECHNEN",
                                                  "Interne Leistungen, Spesen und Auslagen verrechnen", true);
}

// --- internal billing ------------------------------------------------------------

TIntLeistVerrechnenPeriode::TIntLeistVerrechnenPeriode() {
    // Must come first, because FromMonths counts back from BisDatum.
    BisDatum = Today();
    FromMonths();
}

void TIntLeistVerrechnenPeriode::FromMonths() { VonDatum = IncMonth(BisDatum, -Monate); }

void TIntLeistVerrechnenPeriode::SetPeriode(TPeriode value) {
    Periode = value;
    if (value == TPeriode::LetzteMonate) FromMonths();
}
void TIntLeistVerrechnenPeriode::SetMonate(int value) {
    Monate = value < 0 ? 0 : value;
    FromMonths();
}
void TIntLeistVerrechnenPeriode::SetBisDatum(TDateTime value) {
    BisDatum = value;
    // Overwrites VonDatum whatever the period kind, so a start date of its own has to be set
    // afterwards.
    FromMonths();
}
void TIntLeistVerrechnenPeriode::SetRueckgaengig(bool value) {
    Rueckgaengig = value;
    SetPeriode(value ? TPeriode::NurVon : TPeriode::NurBis);
}

void TIntLeistVerrechnenPeriode::AssignTo(TCmdIntLeistVerrechnen& command) const {
    command.Rueckgaengig = Rueckgaengig;
    // With NurBis and 31 March 14:30 the command gets -1 and 31 March 0:00; LetzteMonate passes
    // both dates.
    command.VonDatum = Periode == TPeriode::NurBis ? -1 : DateOf(VonDatum);
    command.BisDatum = Periode == TPeriode::NurVon ? -1 : DateOf(BisDatum);
}

bool ShowIntLeistVerrechnen(TCmdIntLeistVerrechnen& command) {
    auto* dialog = new TIntLeistVerrechnenPeriode;
    // Keeps the dialog alive for AssignTo, after ShowDialogData has dropped its own reference.
    InterfacePtr<IInterface> held(static_cast<IInterface*>(dialog));
    if (ShowDialogData("frmIntLeistVerrechnen", dialog) != kModalOk) return false;
    dialog->AssignTo(command);
    return true;
}

}  // namespace kalmor
