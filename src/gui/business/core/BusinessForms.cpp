/*
 * Connects the business classes with the windows that show them. Two constant tables name the
 * forms and the dialogs by function pointers, and the register functions walk them: forms go to
 * the provider the caller passes, dialogs to the one shared registry. Nothing is registered by
 * loading the code; a program has to call the register and install functions itself. The
 * explorer's menu openers and the function for a further window are process-wide function slots,
 * filled at start and called later, which keeps the explorer free of a dependency on the business
 * forms.
 */
#include "gui/business/core/BusinessForms.h"

#include "base/ProcessValue.h"
#include "business/BusinessClasses.h"
#include "gui/business/activities/frmAktivitaet.h"
#include "gui/business/activities/frmAktivitaetList.h"
#include "gui/business/activities/frmAktivitaetListKalender.h"
#include "gui/business/addresses/frmAdressArten.h"
#include "gui/business/addresses/frmAdressEintragList.h"
#include "gui/business/addresses/frmAdresse.h"
#include "gui/business/addresses/frmKonflikt.h"
#include "gui/business/addresses/frmKontakt.h"
#include "gui/business/addresses/frmPaar.h"
#include "gui/business/core/frmUserEintragList.h"
#include "gui/business/documents/frmDokumente.h"
#include "gui/business/evaluations/frmAuswertMain.h"
#include "gui/business/evaluations/frmKreuztabellenContainer.h"
#include "gui/business/expenses/frmAuslageBase.h"
#include "gui/business/expenses/frmAuslageBaseTyp.h"
#include "gui/business/expenses/frmAuslagePosition.h"
#include "gui/business/expenses/frmKreditor.h"
#include "gui/business/invoicing/InvoicingLists.h"
#include "gui/business/invoicing/frmRechnung.h"
#include "gui/business/invoicing/frmVorschuss.h"
#include "gui/business/invoicing/frmWaehrung.h"
#include "gui/business/invoicing/frmZahlung.h"
#include "gui/business/office/dlgDokumentImport.h"
#include "gui/business/office/dlgPrepareEmail.h"
#include "gui/business/office/dlgSaveDocument.h"
#include "gui/business/projects/LinkForms.h"
#include "gui/business/projects/LinkLists.h"
#include "gui/business/projects/frmProjekt.h"
#include "gui/business/projects/frmProjektEintragsTyp.h"
#include "gui/business/projects/frmProjektList.h"
#include "gui/business/projects/frmProjektPhase.h"
#include "gui/business/projects/frmProjektPhaseList.h"
#include "gui/business/projects/frmProjekttyp.h"
#include "gui/business/resources/frmResourceList.h"
#include "gui/business/services/frmLeistSum.h"
#include "gui/business/services/frmLeistung.h"
#include "gui/business/services/frmLeistungList.h"
#include "gui/business/services/frmTariftabelle.h"
#include "gui/business/services/frmWochenLeistList.h"
#include "gui/business/system/frmBerichtList.h"
#include "gui/business/system/frmClassSettings.h"
#include "gui/business/system/frmConstraint.h"
#include "gui/business/system/frmContainer.h"
#include "gui/business/system/frmLinkTyp.h"
#include "gui/business/system/frmScriptEintrag.h"
#include "gui/business/system/frmSprache.h"
#include "gui/business/system/frmTextbaustein.h"
#include "gui/business/system/frmWordReport.h"
#include "gui/business/system/frmZusatzfeldKlasse.h"
#include "gui/business/users/frmBearbeiter.h"
#include "gui/business/users/frmBearbeiterLink.h"
#include "gui/business/users/frmBearbeiterList.h"
#include "gui/business/users/frmBenutzerGruppe.h"
#include "gui/business/users/frmSkillEintrag.h"
#include "gui/business/worktime/frmAbwesenheit.h"
#include "gui/business/worktime/frmAbwesenheitList.h"
#include "gui/business/worktime/frmBearbeiterVorgabe.h"
#include "gui/business/worktime/frmBearbeiterVorgabeList.h"
#include "gui/business/worktime/frmFreigabe.h"
#include "gui/business/worktime/frmPraesenzZeit.h"
#include "gui/forms/BerichtForms.h"
#include "gui/forms/ExplorerCommands.h"

namespace kalmor {

namespace {

// Holds the function behind OpenInFurtherWindow. constinit makes the compiler reject a value that
// would need code to run at program start, so the slot can be used from other static initialisers
// without depending on their order. It starts without a function in it as far as this code goes;
// the program puts one in through the reference.
constinit ProcessValue<std::function<void(TKernObject*)>> furtherWindow{"guiBusiness.OpenInFurtherWindow"};

}  // namespace

// To add a form, include its header above and put a row where its registration belongs in the
// sequence. The columns are business class, form name, container class, list flag and form class.
// A class may have several rows: TLeistung has a detail form, a general list, and a list for the
// container TLinkContainerLeistungInRechnung. The form name is no key and is not read when
// registering: "TfrmTarifstufe" stands in two rows, because TTarifstufe and TBearbeiterStufe share
// one detail form while each has its own list.
const std::vector<TBusinessFormRow>& BusinessFormRows() {
    // Built at the first call and kept until the program ends, so the reference handed out stays
    // valid and later calls cost nothing. The rows hold the addresses of the StaticClass and form
    // class functions and don't call them, so building the table creates no class information;
    // that waits until a row is registered. The four rows with a container class are all lists:
    // services in an invoice, open activities, the weekly services and the calendar. Such a row
    // with its list flag set to false would register a detail form for the container instead.
    static const std::vector<TBusinessFormRow> rows{
        {&TKontakt::StaticClass, "TfrmKontakt", nullptr, false, &KontaktFormClass},
        {&TProjektbearbeiter::StaticClass, "TfrmBearbeiter", nullptr, false, &BearbeiterFormClass},
        {&TBenutzerGruppe::StaticClass, "TfrmBenutzerGruppe", nullptr, false, &BenutzerGruppeFormClass},
        {&TBerichtIntern::StaticClass, "TfrmBerichtIntern", nullptr, false, &BerichtInternFormClass},
        {&TEinfacheAdresse::StaticClass, "TfrmEinfacheAdresse", nullptr, false, &EinfacheAdresseFormClass},
        {&TFileDok::StaticClass, "TfrmFileDok", nullptr, false, &FileDokFormClass},
        {&TFirma::StaticClass, "TfrmFirma", nullptr, false, &FirmaFormClass},
        {&TKommentarLink::StaticClass, "TfrmKommentarLink", nullptr, false, &KommentarLinkFormClass},
        {&TLeistung::StaticClass, "TfrmLeistung", nullptr, false, &LeistungFormClass},
        {&TContainer::StaticClass, "TfrmContainer", nullptr, false, &ContainerFormClass},
        {&TLinkTyp::StaticClass, "TfrmLinkTyp", nullptr, false, &LinkTypFormClass},
        {&TNotiz::StaticClass, "TfrmNotiz", nullptr, false, &NotizFormClass},
        {&TPaperDok::StaticClass, "TfrmPaperDok", nullptr, false, &PaperDokFormClass},
        {&TPendenz::StaticClass, "TfrmPendenz", nullptr, false, &PendenzFormClass},
        {&TPerson::StaticClass, "TfrmPerson", nullptr, false, &PersonFormClass},
        {&TProjekt::StaticClass, "TfrmProjekt", nullptr, false, &ProjektFormClass},
        {&TProjektPhase::StaticClass, "TfrmProjektPhase", nullptr, false, &ProjektPhaseFormClass},
        {&TLeistung::StaticClass, "TfrmLeistungInRechnungList", &TLinkContainerLeistungInRechnung::StaticClass, true, &LeistungInRechnungListFormClass},
        {&TRechnung::StaticClass, "TfrmRechnung", nullptr, false, &RechnungFormClass},
        {&TScriptEintrag::StaticClass, "TfrmScriptEintrag", nullptr, false, &ScriptEintragFormClass},
        {&TLanguage::StaticClass, "TfrmSprache", nullptr, false, &SpracheFormClass},
        {&TTaetigkeit::StaticClass, "TfrmTaetigkeit", nullptr, false, &TaetigkeitFormClass},
        {&TTariftabellenOrdner::StaticClass, "TfrmTariftabelle", nullptr, false, &TariftabelleFormClass},
        {&TVorschuss::StaticClass, "TfrmVorschuss", nullptr, false, &VorschussFormClass},
        {&TWaehrung::StaticClass, "TfrmWaehrung", nullptr, false, &WaehrungFormClass},
        {&TBerichtWord::StaticClass, "TfrmWordReport", nullptr, false, &WordReportFormClass},
        {&TZusatzKlasseBase::StaticClass, "TfrmZusatzKlasse", nullptr, false, &ZusatzKlasseFormClass},
        {&TBusinessClassesRoot::StaticClass, "TfrmUserEintragList", nullptr, true, &UserEintragListFormClass},
        {&TAdresseintrag::StaticClass, "TfrmAdressEintragList", nullptr, true, &AdressEintragListFormClass},
        {&TDokument::StaticClass, "TfrmDokumentList", nullptr, true, &DokumentListFormClass},
        {&TLeistung::StaticClass, "TfrmLeistungList", nullptr, true, &LeistungListFormClass},
        {&TNotiz::StaticClass, "TfrmNotizList", nullptr, true, &NotizListFormClass},
        {&TAbstractOrdner::StaticClass, "TfrmOrdnerList", nullptr, true, &OrdnerListFormClass},
        {&TPendenz::StaticClass, "TfrmPendenzList", nullptr, true, &PendenzListFormClass},
        {&TProjekt::StaticClass, "TfrmProjektList", nullptr, true, &ProjektListFormClass},
        {&TProjektPhase::StaticClass, "TfrmProjektPhaseList", nullptr, true, &ProjektPhaseListFormClass},
        {&TRechnung::StaticClass, "TfrmRechnungList", nullptr, true, &RechnungListFormClass},
        {&TSpesen::StaticClass, "TfrmSpesenList", nullptr, true, &SpesenListFormClass},
        {&TAuslageBaseTyp::StaticClass, "TfrmSpesenTypList", nullptr, true, &SpesenTypListFormClass},
        {&TTaetigkeit::StaticClass, "TfrmTaetigkeitList", nullptr, true, &TaetigkeitListFormClass},
        {&TVorschuss::StaticClass, "TfrmVorschussList", nullptr, true, &VorschussListFormClass},
        {&TBearbeiterPhaseLink::StaticClass, "TfrmBearbeiterPhaseLink", nullptr, false, &BearbeiterPhaseLinkFormClass},
        {&TBearbeiterPhaseLink::StaticClass, "TfrmBearbeiterPhaseLinkList", nullptr, true, &BearbeiterPhaseLinkListFormClass},
        {&TQorConstraint::StaticClass, "TfrmConstraint", nullptr, false, &ConstraintFormClass},
        {&TTaetigkeitPhaseLink::StaticClass, "TfrmTaetigkeitPhaseLinkList", nullptr, true, &TaetigkeitPhaseLinkListFormClass},
        {&TTaetigkeitPhaseLink::StaticClass, "TfrmTaetigkeitPhaseLink", nullptr, false, &TaetigkeitPhaseLinkFormClass},
        {&TSpesenTypPhaseLink::StaticClass, "TfrmSpesenTypPhaseLink", nullptr, false, &SpesenTypPhaseLinkFormClass},
        {&TBerichtRb::StaticClass, "TfrmBerichtRb", nullptr, false, &BerichtRbFormClass},
        {&TBericht::StaticClass, "TfrmBerichtList", nullptr, true, &BerichtListFormClass},
        {&TScriptEintrag::StaticClass, "TfrmScriptEintragList", nullptr, true, &ScriptEintragListFormClass},
        {&TQorConstraint::StaticClass, "TfrmConstraintList", nullptr, true, &ConstraintListFormClass},
        {&TLinkTyp::StaticClass, "TfrmLinkTypList", nullptr, true, &LinkTypListFormClass},
        {&TSpesen::StaticClass, "TfrmSpesen", nullptr, false, &SpesenFormClass},
        {&TAuslage::StaticClass, "TfrmAuslage", nullptr, false, &AuslageFormClass},
        {&TAuslage::StaticClass, "TfrmAuslageList", nullptr, true, &AuslageListFormClass},
        {&TKreditor::StaticClass, "TfrmKreditor", nullptr, false, &KreditorFormClass},
        {&TSpesentyp::StaticClass, "TfrmSpesenTyp", nullptr, false, &SpesenTypFormClass},
        {&TAuslageTyp::StaticClass, "TfrmAuslageTyp", nullptr, false, &AuslageTypFormClass},
        {&TSpesenTypPhaseLink::StaticClass, "TfrmSpesenTypPhaseLinkList", nullptr, true, &SpesenTypPhaseLinkListFormClass},
        {&TAuslageTypPhaseLink::StaticClass, "TfrmAuslageTypPhaseLinkList", nullptr, true, &AuslageTypPhaseLinkListFormClass},
        {&TAuslageTypPhaseLink::StaticClass, "TfrmAuslageTypPhaseLink", nullptr, false, &AuslageTypPhaseLinkFormClass},
        {&TKreditor::StaticClass, "TfrmKreditorList", nullptr, true, &KreditorListFormClass},
        {&TLeistSum::StaticClass, "TfrmLeistSum", nullptr, false, &LeistSumFormClass},
        {&TSkillEintrag::StaticClass, "TfrmSkillEintrag", nullptr, false, &SkillEintragFormClass},
        {&TSkillEintrag::StaticClass, "TfrmSkillEintragList", nullptr, true, &SkillEintragListFormClass},
        {&TZahlung::StaticClass, "TfrmZahlung", nullptr, false, &ZahlungFormClass},
        {&TZahlungsTyp::StaticClass, "TfrmZahlungstyp", nullptr, false, &ZahlungstypFormClass},
        {&TZahlung::StaticClass, "TfrmZahlungList", nullptr, true, &ZahlungListFormClass},
        {&TPraesenzZeit::StaticClass, "TfrmPraesenzZeit", nullptr, false, &PraesenzZeitFormClass},
        {&TZusatzfeldKlasse::StaticClass, "TfrmZusatzfeldKlasse", nullptr, false, &ZusatzfeldKlasseFormClass},
        {&TKreuztabelleninfo::StaticClass, "TfrmKreuztabellenContainer", nullptr, true, &KreuztabellenContainerFormClass},
        {&TProjektbearbeiter::StaticClass, "TfrmBearbeiterList", nullptr, true, &BearbeiterListFormClass},
        {&TZusatzfeldKlasse::StaticClass, "TfrmZusatzfeldklasseList", nullptr, true, &ZusatzfeldklasseListFormClass},
        {&TZahlungsTyp::StaticClass, "TfrmZahlungstypList", nullptr, true, &ZahlungstypListFormClass},
        {&TAktivitaet::StaticClass, "TfrmAktivitaet", nullptr, false, &AktivitaetFormClass},
        {&TAktivitaetsTyp::StaticClass, "TfrmAktivitaetsTyp", nullptr, false, &AktivitaetsTypFormClass},
        {&TAktivitaet::StaticClass, "TfrmAktivitaetList", nullptr, true, &AktivitaetListFormClass},
        {&TResourceZeile::StaticClass, "TfrmResourceList", nullptr, true, &ResourceListFormClass},
        {&TAktivitaetsTyp::StaticClass, "TfrmAktivitaetstypList", nullptr, true, &AktivitaetstypListFormClass},
        {&TAktivitaet::StaticClass, "TfrmAktivitaetListOffen", &TAktivitaetenContainerOffen::StaticClass, true, &AktivitaetListOffenFormClass},
        {&TTextbaustein::StaticClass, "TfrmTextbaustein", nullptr, false, &TextbausteinFormClass},
        {&TProjektTyp::StaticClass, "TfrmProjekttyp", nullptr, false, &ProjekttypFormClass},
        {&TProjekttypTaetigkeitLink::StaticClass, "TfrmProjekttypTaetigkeitLinkList", nullptr, true, &ProjekttypTaetigkeitLinkListFormClass},
        {&TProjekttypSpesentypLink::StaticClass, "TfrmProjekttypSpesentypLinkList", nullptr, true, &ProjekttypSpesentypLinkListFormClass},
        {&TProjekttypAuslagetypLink::StaticClass, "TfrmProjekttypAuslagetypLinkList", nullptr, true, &ProjekttypAuslagetypLinkListFormClass},
        {&TProjekttypBearbeiterLink::StaticClass, "TfrmProjekttypBearbeiterLinkList", nullptr, true, &ProjekttypBearbeiterLinkListFormClass},
        {&TAuslagePosition::StaticClass, "TfrmAuslagePosition", nullptr, false, &AuslagePositionFormClass},
        {&TAuslagePosition::StaticClass, "TfrmAuslagePositionList", nullptr, true, &AuslagePositionListFormClass},
        {&TProjektTyp::StaticClass, "TfrmProjekttypList", nullptr, true, &ProjekttypListFormClass},
        {&TTextbaustein::StaticClass, "TfrmTextbausteinList", nullptr, true, &TextbausteinListFormClass},
        {&TProjekttypBearbeiterLink::StaticClass, "TfrmProjekttypBearbeiterLink", nullptr, false, &ProjekttypBearbeiterLinkFormClass},
        {&TProjekttypTaetigkeitLink::StaticClass, "TfrmProjekttypTaetigkeitLink", nullptr, false, &ProjekttypTaetigkeitLinkFormClass},
        {&TProjekttypSpesentypLink::StaticClass, "TfrmProjekttypSpesentypLink", nullptr, false, &ProjekttypSpesentypLinkFormClass},
        {&TProjekttypAuslagetypLink::StaticClass, "TfrmProjekttypAuslagetypLink", nullptr, false, &ProjekttypAuslagetypLinkFormClass},
        {&TBearbeiterStufe::StaticClass, "TfrmBearbeiterStufeList", nullptr, true, &BearbeiterStufeListFormClass},
        {&TTarifstufe::StaticClass, "TfrmTarifstufeList", nullptr, true, &TarifstufeListFormClass},
        {&TTarifstufe::StaticClass, "TfrmTarifstufe", nullptr, false, &TarifstufeFormClass},
        {&TBearbeiterStufe::StaticClass, "TfrmTarifstufe", nullptr, false, &TarifstufeFormClass},
        {&TWochenLeistZeile::StaticClass, "TfrmWochenLeistList", &TWochenLeistContainer::StaticClass, true,
         &WochenLeistListFormClass},
        {&TPaar::StaticClass, "TfrmPaar", nullptr, false, &PaarFormClass},
        {&TFreigabe::StaticClass, "TfrmFreigabe", nullptr, false, &FreigabeFormClass},
        {&TBearbeiterVorgabe::StaticClass, "TfrmBearbeiterVorgabe", nullptr, false, &BearbeiterVorgabeFormClass},
        {&TAbwesenheitsTyp::StaticClass, "TfrmAbwesenheitsTyp", nullptr, false, &AbwesenheitsTypFormClass},
        {&TAbwesenheitsTyp::StaticClass, "TfrmAbwesenheitsTypList", nullptr, true, &AbwesenheitsTypListFormClass},
        {&TAktivitaet::StaticClass, "TfrmAktivitaetListKalender", &TCalendarContainer::StaticClass, true,
         &AktivitaetListKalenderFormClass},
        {&TAbwesenheit::StaticClass, "TfrmAbwesenheitList", nullptr, true, &AbwesenheitListFormClass},
        {&TFreigabe::StaticClass, "TfrmFreigabeList", nullptr, true, &FreigabeListFormClass},
        {&TBearbeiterLink::StaticClass, "TfrmBearbeiterLinkList", nullptr, true, &BearbeiterLinkListFormClass},
        {&TBearbeiterLink::StaticClass, "TfrmBearbeiterLink", nullptr, false, &BearbeiterLinkFormClass},
        {&TClassSettings::StaticClass, "TfrmClassSettings", nullptr, false, &ClassSettingsFormClass},
        {&TClassSettings::StaticClass, "TfrmClassSettingsList", nullptr, true, &ClassSettingsListFormClass},
        {&TBearbeiterVorgabe::StaticClass, "TfrmBearbeiterVorgabeList", nullptr, true, &BearbeiterVorgabeListFormClass},
        {&TAbwesenheit::StaticClass, "TfrmAbwesenheit", nullptr, false, &AbwesenheitFormClass},
    };
    return rows;
}

void RegisterFormRows(TFormProvider& provider, const std::vector<TBusinessFormRow>& rows,
                      const std::function<TFormClass(const TBusinessFormRow&)>& formOf) {
    // The walk must stay in table order, since the provider's answer depends on it. An empty form
    // class ends the work on a row before its business class or container class is asked for. The
    // row of TPerson leads to RegisterForm with the person's class, its form, no container and
    // false; the row of TfrmLeistungInRechnungList passes the class of TLeistung, the form, the
    // class of TLinkContainerLeistungInRechnung and true. The container function is called only if
    // the row has one, because calling a null function pointer is undefined. The form is moved, as
    // it isn't needed afterwards.
    for (const TBusinessFormRow& row : rows)
        if (TFormClass form = formOf(row))
            provider.RegisterForm(row.BusinessClass(), std::move(form), row.ContainerClass ? row.ContainerClass() : nullptr,
                                  row.IsList);
}

// Needs the default forms in the provider beforehand, as these rows are meant to come after them
// in its order. The provider is the caller's, so a test can fill one of its own without touching
// the program's.
void RegisterBusinessForms(TFormProvider& provider) {
    // Calls the row's form function only if there is one; otherwise it answers an empty
    // TFormClass, which RegisterFormRows skips. At present each row of the table has a function,
    // so the empty answer is for rows added ahead of their form.
    RegisterFormRows(provider, BusinessFormRows(),
                     [](const TBusinessFormRow& row) { return row.Form ? row.Form() : TFormClass{}; });
}

// Unlike the form rows, these are found by their name: it is the key under which callers outside
// the business forms ask for the dialog, so changing a name here means changing it at those
// callers too.
const std::vector<TBusinessDialogRow>& BusinessDialogRows() {
    // Built once like the form rows. The entries are functions that make a proxy, not proxies, so
    // that reading the table creates nothing and a proxy comes into being only when it is
    // registered.
    static const std::vector<TBusinessDialogRow> rows{
        {"WordSaveDocument", &SaveDocumentProxy},
        {"DocumentImport", &DocumentImportProxy},
        {"PrepareEmail", &PrepareEmailProxy},
    };
    return rows;
}

// Can be called again without harm: at the second call the names are found and nothing is made or
// replaced. For the same reason a dialog that a program or a test registers under one of these
// names beforehand stays in place, whereas one registered afterwards meets the name already taken.
void RegisterBusinessDialogs() {
    TRegisteredDialogs& dialogs = TRegisteredDialogs::Instance();
    // The order of the tests matters: a row without a proxy function is passed over first, then
    // the name is looked up, and only for a free name is the proxy made. The new proxy is handed
    // over as a unique_ptr, so the registry owns it from then on and this loop has nothing to
    // release.
    for (const TBusinessDialogRow& row : BusinessDialogRows())
        if (row.Proxy && !dialogs.Find(row.Name)) dialogs.RegisterDialog(row.Name, row.Proxy());
}

// Sets the two openers by plain assignment, so whatever was installed before is replaced, unlike
// the dialogs, where the first one wins. Calling it twice leaves the same result.
void InstallBusinessWindows() {
    // The owner is ignored, since the conflict search has one window for the whole program, which
    // must not belong to whichever explorer happened to open it. The lambda captures nothing, so
    // it stays valid for as long as the opener is kept.
    ExplorerOpeners().Conflicts = [](QWidget*) { ConflictSearchWindow(); };
    // Here the calling explorer's widget is passed on as the owner of the evaluation window.
    ExplorerOpeners().Evaluation = [](QWidget* owner) { ShowAuswertMain(owner); };
}

// One function serves both sides: the program assigns to the reference, the forms call through it.
// Calling an empty std::function throws std::bad_function_call, so a form has to test it first,
// for example "if (auto& open = OpenInFurtherWindow()) open(object);". An assignment takes effect
// for the next call everywhere, as nobody needs to keep a copy.
std::function<void(TKernObject*)>& OpenInFurtherWindow() { return *furtherWindow; }

}  // namespace kalmor
