/*
 * Fills one row of a planning grid from a handful of controls. The constructor works out employee,
 * project and phase once and keeps them in base_. Request() copies base_ and lays the present
 * state of the controls over it, so nothing is written while the user is still choosing. The event
 * filter keeps the radio buttons in step with the edits. btnOKClick checks the percentage, hands
 * the request to FillRow and closes the dialog if nothing was thrown.
 */
#include "gui/business/resources/dlgResourceValues.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include <exception>

#include "business/BusinessClasses.h"
#include "business/common/AmountsAndTimes.h"
#include "business/resources/ResourcePlan.h"
#include "foundation/TranslationManager.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/dialogs/MessageDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernMultiLink.h"

namespace kalmor {

namespace {

// An empty date becomes 0 without its value being read; a set one loses its time of day.
TDateTime DayOf(TBADate* date) { return date->IsNull() ? 0 : DateOf(date->GetAsDateTime()); }

}  // namespace

// The function lives in a static made at the first call and is returned by reference, so assigning
// to the result changes it for all dialogs from then on.
TdlgResourceValues::TInform& TdlgResourceValues::Inform() {
    static TInform inform = [](QWidget* owner, const std::string& text) {
        ShowMessageBox(owner, text, Translate("Fehler"), {TMsgButtons::Ok, TMsgIcon::Error, 0});
    };
    return inform;
}

// A null row is allowed: container, parent and object are then null as well, the name labels stay
// empty and the period and interval keep their initial state.
TdlgResourceValues::TdlgResourceValues(TResourceZeile* row, QWidget* owner) : TdlgBase(owner), row_(row) {
    setObjectName("dlgResourceValues");
    setWindowTitle(ToQString(Translate("Ressourcenwerte setzen")));
    TResourceContainer* container = row ? row->rescontainerObject() : nullptr;
    TKernObject* parent = container ? container->ParentEintragMember()->GetKernObject() : nullptr;
    TKernObject* object = row ? row->detailObjMember()->GetKernObject() : nullptr;
    // Either side can be the employee: a grid may belong to an employee and list projects, or
    // belong to a project and list employees. Both objects are tried for each kind, and the grid's
    // parent wins over the row's object.
    for (TKernObject* o : {parent, object}) {
        if (!base_.Bearbeiter) base_.Bearbeiter = dynamic_cast<TProjektbearbeiter*>(o);
        if (!base_.Projekt) base_.Projekt = dynamic_cast<TProjekt*>(o);
        if (!base_.Phase) base_.Phase = dynamic_cast<TProjektPhase*>(o);
    }
    // The phase decides the project, even over one found in the loop, so that the two in the
    // request belong together.
    if (base_.Phase) base_.Projekt = base_.Phase->GetProjekt();

    auto* grid = new QGridLayout(&Client());
    grid->setContentsMargins(12, 12, 12, 6);
    grid->setHorizontalSpacing(8);
    const auto caption = [this](const char* text) { return new QLabel(ToQString(Translate(text)), &Client()); };
    grid->addWidget(caption("Mitarbeiter:"), 0, 0);
    lblBearbeiter = new QLabel(base_.Bearbeiter ? ToQString(base_.Bearbeiter->GetStringRepresentation(1)) : QString(), &Client());
    grid->addWidget(lblBearbeiter, 0, 1, 1, 4);
    lblProjektCaption = caption(base_.Phase ? "Phase:" : "Projekt:");
    grid->addWidget(lblProjektCaption, 1, 0);
    TKernObject* named = base_.Phase ? static_cast<TKernObject*>(base_.Phase) : base_.Projekt;
    lblProjekt = new QLabel(named ? ToQString(named->GetStringRepresentation(1)) : QString(), &Client());
    grid->addWidget(lblProjekt, 1, 1, 1, 4);

    grid->addWidget(caption("Zeitperiode:"), 2, 0);
    dtpVon = new TXonDatePickerEdit(&Client());
    dtpVon->setObjectName("dtpVon");
    dtpVon->AllowNoDate = true;
    dtpBis = new TXonDatePickerEdit(&Client());
    dtpBis->setObjectName("dtpBis");
    dtpBis->AllowNoDate = true;
    auto* period = new QHBoxLayout;
    period->addWidget(dtpVon);
    period->addWidget(new QLabel("-", &Client()));
    period->addWidget(dtpBis);
    period->addStretch(1);
    grid->addLayout(period, 2, 1, 1, 4);

    grid->addWidget(caption("Planungsintervall:"), 3, 0);
    cmbIntervall = new QComboBox(&Client());
    cmbIntervall->setObjectName("cmbIntervall");
    // The order is the interval number itself: index 0 is the day, 1 the week, 2 the month.
    // Request() and the grid's container use the index unconverted.
    for (const char* item : {"Tag", "Woche", "Monat"}) cmbIntervall->addItem(ToQString(Translate(item)));
    grid->addWidget(cmbIntervall, 3, 1, 1, 2);

    const auto edit = [this](const char* name, const char* text) {
        auto* e = new QLineEdit(ToQString(text), &Client());
        e->setObjectName(name);
        e->setFixedWidth(70);
        e->installEventFilter(this);
        return e;
    };
    rbVerfuegbar = new QRadioButton(ToQString(Translate("Verfügbare Zeit einsetzen")), &Client());
    edtVerfuegbar = edit("edtVerfuegbar", "100");
    rbWert = new QRadioButton(ToQString(Translate("Wert einsetzen ")), &Client());
    edtWert = edit("edtWert", "");
    edtWert->setAlignment(Qt::AlignRight);
    rbSollzeit = new QRadioButton(ToQString(Translate("Anteil Std-Sollzeit einsetzen")), &Client());
    edtSollzeit = edit("edtSollzeit", "100");
    int line = 4;
    // Takes grid rows 4 to 6; the two shares get a percent sign, the typed value does not.
    for (auto [radio, value, percent] : {std::tuple{rbVerfuegbar, edtVerfuegbar, true}, std::tuple{rbWert, edtWert, false},
                                         std::tuple{rbSollzeit, edtSollzeit, true}}) {
        grid->addWidget(radio, line, 0, 1, 2);
        grid->addWidget(value, line, 2);
        if (percent) grid->addWidget(new QLabel("%", &Client()), line, 3);
        ++line;
    }
    grid->setColumnStretch(4, 1);

    // The grid's window, interval and the first column's available time.
    if (container) {
        dtpVon->SetDate(DayOf(container->startDatumMember()));
        dtpBis->SetDate(DayOf(container->endDatumMember()));
        cmbIntervall->setCurrentIndex(container->intervallTypMember()->GetAsInteger());
    }
    // A row without columns leaves the value edit blank.
    if (row && row->spaltenMember()->Count() > 0) {
        auto* first = static_cast<TResourceSpalte*>(row->spaltenMember()->GetKernObject(0));
        edtWert->setText(ToQString(FormatMinutes(1, first->rsrcMinutenMember()->GetAsInteger())));
    }
    // The three buttons have the same parent, so Qt makes them exclusive and checking one clears
    // the others.
    rbVerfuegbar->setChecked(true);
    // Cuts the connections made so far from the OK button to this dialog; one that accepted at
    // once would close it before the values were checked and written.
    disconnect(&OkButton(), nullptr, this, nullptr);
    connect(&OkButton(), &QPushButton::clicked, this, [this] { btnOKClick(); });
    adjustSize();
}

// A click into an edit that already has the focus brings no new FocusIn, so the mouse press counts
// too. The event is passed on afterwards, and the edit still handles it.
bool TdlgResourceValues::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress) {
        if (watched == edtVerfuegbar) rbVerfuegbar->setChecked(true);
        else if (watched == edtWert) rbWert->setChecked(true);
        else if (watched == edtSollzeit) rbSollzeit->setChecked(true);
    } else if (event->type() == QEvent::FocusOut && (watched == edtVerfuegbar || watched == edtSollzeit)) {
        CheckPercentEdit(static_cast<QLineEdit*>(watched));
    }
    return TdlgBase::eventFilter(watched, event);
}

// ParsePercent serves only as the test here: its result is dropped, and Request() parses the text
// again.
bool TdlgResourceValues::CheckPercentEdit(QLineEdit* edit) {
    if (edit->text().trimmed().isEmpty()) edit->setText("100");
    try {
        resourcelist::ParsePercent(edit->text().trimmed().toStdString());
        return true;
    } catch (const std::exception& e) {
        Inform()(this, e.what());
        edit->setFocus();
        return false;
    }
}

// Throws when the chosen percentage can't be parsed, so callers check it first or catch. In the
// mode for a typed value Percent keeps what base_ holds, and the value travels on as text.
resourcelist::TFillRequest TdlgResourceValues::Request() const {
    resourcelist::TFillRequest r = base_;
    r.Intervall = cmbIntervall->currentIndex();
    r.Von = dtpVon->GetDate();
    r.Bis = dtpBis->GetDate();
    QLineEdit* percent = nullptr;
    if (rbWert->isChecked()) {
        r.Mode = resourcelist::TFillMode::Wert;
        r.Value = edtWert->text().trimmed().toStdString();
    } else if (rbSollzeit->isChecked()) {
        r.Mode = resourcelist::TFillMode::Sollzeit;
        percent = edtSollzeit;
    } else {
        r.Mode = resourcelist::TFillMode::Verfuegbar;
        percent = edtVerfuegbar;
    }
    if (percent) r.Percent = resourcelist::ParsePercent(percent->text().trimmed().toStdString());
    return r;
}

void TdlgResourceValues::btnOKClick() {
    // OK can be triggered while the edit still has the focus, so the check made on leaving it is
    // repeated here. A typed value has no percentage to check.
    QLineEdit* percent = rbSollzeit->isChecked() ? edtSollzeit : rbVerfuegbar->isChecked() ? edtVerfuegbar : nullptr;
    if (percent && !CheckPercentEdit(percent)) return;
    try {
        // Request() is built inside the try as well, so its conversion errors are reported like
        // those of FillRow.
        resourcelist::FillRow(Request(), row_ ? row_->rescontainerObject() : nullptr);
    } catch (const std::exception& e) {
        Inform()(this, e.what());
        return;
    }
    accept();
}

int ShowResourceValues(TResourceZeile* row, QWidget* owner) {
    TdlgResourceValues dialog(row, owner);
    return dialog.exec();
}

}  // namespace kalmor
