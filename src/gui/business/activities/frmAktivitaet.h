#pragma once
// TfrmAktivitaet: the detail form of an activity (TAktivitaet), on the
// entry form base (gui/business/core/frmUserEintrag.h).
// - "Standard": date, type, contact kind, title, project, phase, recorded
//   by, responsible, due date, priority, done and its date, the contact
//   (remove button), the text; the type (among the activity types), the
//   contact kind and the priority (their value sets in code order), the
//   project (among the active projects), the phase (the active phases of
//   the activity's project) and the two employees (the active ones) are
//   chosen in combos that write only where the user may; below, the document: its path (the ellipsis chooses a file:
//   inside the activity's document folder it is kept relative, outside it
//   is copied into the folder after asking to create the folder and to
//   replace a file of that name; a name that would leave the folder is
//   refused), the base folder, the file dates and "Ordner öffnen",
//   "Bearbeiten" (only with a document store) and "Öffnen", which need
//   right kind 18 on the activity and go only to the document store's
//   opener.
// - "Weitere Info": the e-mail data and the calendar slot: start, "bis"
//   (gui/business/activities/AktivitaetRules.h), duration, "ganzer Tag".
// TfrmAktivitaetsTyp: the detail form of an activity type.
// Main thread only.
#include <functional>
#include <string>

#include "binding/KernListHandles.h"
#include "binding/KernStringPack.h"
#include "binding/xonKernHandles.h"
#include "binding/xonKernCtrl.h"
#include "gui/business/core/frmUserEintrag.h"

class QCheckBox;
class QPushButton;
class QToolButton;

namespace kalmor {

class TAktivitaet;
class TKernCheckBox;
class TKernCombo;
class TKernEdit;
class TKernLabel;
class TKernLinkEdit;
class TKernMemo;
class TKernMultiLink;

class TfrmAktivitaet : public TfrmUserEintrag {
    KERN_CLASS(TfrmAktivitaet, TProvidedForm)
public:
    TfrmAktivitaet();
    ~TfrmAktivitaet() override;

    TKernEdit* edtDatum;
    TKernCombo* cbxTyp;
    TKernCombo* cbxKontaktArt;
    TKernMemo* memTitel;
    TKernLinkEdit* edtKontakt;
    QToolButton* btnKontaktEntfernen;
    TKernCombo* cbxProjekt;
    TKernCombo* cbxPhase;
    TKernCombo* cbxErfasser;
    TKernCombo* cbxZustaendig;
    TKernEdit* edtTermin;
    TKernCombo* cbxPrioritaet;
    TKernCheckBox* chkErledigt;
    TKernEdit* edtErledigtDatum;
    TKernMemo* memText;
    TKernEdit* edtPfad;
    TKernLabel* lblDokPfad;
    TKernLabel* lblDokErstellt;
    TKernLabel* lblDokGeaendert;
    QPushButton* btnOrdnerOeffnen;
    QPushButton* btnObjekteAusOrdner;
    QPushButton* btnWeitereAdressen;
    QPushButton* btnBearbeiten;
    QPushButton* btnOeffnen;
    TKernLabel* lblEmail;
    TKernEdit* edtEmailSender;
    TKernMemo* memEmailRecipients;
    TKernEdit* edtKalenderVon;
    TKernEdit* edtKalenderBis;
    TKernEdit* edtKalenderDauer;
    QCheckBox* chkGanzerTag;
    TKernAsStringRenderer rndKalenderBis;
    // The main data module's time of day, minutes and date with time.
    TKernAsStringRenderer rndKalenderVon;
    TKernAsStringRenderer rndKalenderDauer;
    TKernAsStringRenderer rndDokDatum;
    TxonKernPlaceableQueue queKalender;
    // The object space of the activity, where the type, project and
    // employee lookups run.
    TxonExpressionHandle hdlSystem;
    TKernValueSetHandle hdlValueSetKontaktart;
    TKernValueSetHandle hdlValueSetPrioritaet;

    // The document opener and the folder opener (the document store's; a
    // test may answer).
    using TOpenDocument = std::function<void(const std::string& path, bool edit)>;
    using TOpenFolder = std::function<void(const std::string& path)>;
    static TOpenDocument& OpenDocument();
    static TOpenFolder& OpenFolder();
    // The address search (caption; with a list, the chosen addresses go
    // into it) and the folder chooser (a test may answer).
    using TChooseAddress = std::function<TKernObject*(const std::string& caption, TKernMultiLink* into)>;
    using TChooseOrdner = std::function<TKernObject*(QWidget* owner)>;
    static TChooseAddress& ChooseAddress();
    static TChooseOrdner& ChooseOrdner();

    TAktivitaet* GetAktivitaet();

    void edtPfadButtonClick();
    void btnOeffnenClick();
    void btnBearbeitenClick();
    void btnOrdnerOeffnenClick();
    void btnKontaktEntfernenClick();
    void edtKontaktButtonClick();
    void btnObjekteAusOrdnerClick();
    void btnWeitereAdressenClick();
    void chkGanzerTagClick();

protected:
    void FormCreate() override;

private:
    void Open(bool edit);
    void queKalenderMakeKernCurrent(TKernSubscriber* subscriber, bool resubscribe);
    bool AskCreateFolder(const std::string& folder);
    bool updatingKalender_ = false;
};

class TfrmAktivitaetsTyp : public TfrmUserEintrag {
    KERN_CLASS(TfrmAktivitaetsTyp, TProvidedForm)
public:
    TfrmAktivitaetsTyp();
    ~TfrmAktivitaetsTyp() override;
    TKernEdit* edtBezeichnung;
    TKernMemo* memBemerkung;
};

TFormClass AktivitaetFormClass();
TFormClass AktivitaetsTypFormClass();

}  // namespace kalmor
