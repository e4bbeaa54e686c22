/*
 * Runs the modal dialogs that ask for a report's parameters and writes the answers into the
 * caller's variables. The TDialogPrompts methods pass caption and references on to a dialog
 * function, mostly with the active window as owner. For the three dialogs built here, that
 * function loads the caller's extra value into the form, calls Execute and reads the value back
 * only after true. Their classes extend the shared period dialog by placing a control in its
 * Grid() during construction, so start and end stay the base dialog's work.
 */
#include "gui/forms/ReportPrompts.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include "business/common/qorOclEvaluatorProvider.h"
#include "foundation/TranslationManager.h"
#include "gui/forms/SmallDialogs.h"
#include "gui/platform/QtText.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"
#include "platform/DateTime.h"

namespace kalmor {

namespace {

// Without an active window of this application the default handle is returned. winId() makes Qt
// create the native window if there is none yet.
WindowHandle ActiveWindow() {
    QWidget* active = QApplication::activeWindow();
    return active ? WindowHandle{static_cast<std::uintptr_t>(active->winId())} : WindowHandle();
}

// Empty when the evaluation fails or yields no direct element; dynamic_cast also turns a null held
// value into that case. The text is copied out before id, which holds the value, goes out of
// scope.
std::string ObjectIdOf(TKernObject* object) {
    TKernIndirectElement id;
    if (!TryEvaluateOcl(object, "kernId", &id)) return std::string();
    auto* direct = dynamic_cast<TKernDirectElement*>(id.GetHeldValue());
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

}  // namespace

TfrmPopUpDatumsintervallFaktVorsch::TfrmPopUpDatumsintervallFaktVorsch(QWidget* owner)
    : TfrmPopUpDatumsintervall(owner), projectType_(new QComboBox) {
    setObjectName("frmPopUpDatumsintervallFaktVorsch");
    projectType_->setObjectName("cmbProjekttyp");
    projectType_->setMinimumWidth(140);
    auto* label = new QLabel(ToQString(Translate("Projekttyp:")));
    label->setBuddy(projectType_);
    // Read once, before anything is added: the label itself enlarges the grid, so a second
    // rowCount() would put the combo one row lower.
    const int row = Grid().rowCount();
    Grid().addWidget(label, row, 0);
    Grid().addWidget(projectType_, row, 1);
}

TfrmPopUpDatumsintervallFaktVorsch::~TfrmPopUpDatumsintervallFaktVorsch() = default;

// Row 0 of the combo is "Alle" and row i + 1 belongs to typeList_[i]; ProjectType relies on this
// offset. If the evaluation fails, "Alle" is the only row.
void TfrmPopUpDatumsintervallFaktVorsch::SetProjectType(const std::string& id) {
    // The result stays in a member because typeList_ keeps plain pointers taken from the list it
    // holds.
    types_ = std::make_unique<TKernIndirectElement>();
    typeList_.clear();
    if (TryEvaluateOcl(nullptr, "ProjektTyp.allInstances->orderby(idx)", types_.get()))
        if (auto* list = dynamic_cast<TKernObjectList*>(types_->GetHeldValue()))
            for (int i = 0; i < list->Count(); ++i)
                if (TKernObject* type = list->GetKernObject(i)) typeList_.push_back(type);
    projectType_->clear();
    projectType_->addItem(ToQString(Translate("Alle")));
    projectType_->setCurrentIndex(0);
    for (size_t i = 0; i < typeList_.size(); ++i) {
        projectType_->addItem(ToQString(typeList_[i]->GetStringRepresentation(1)));
        // The test for an empty id comes first because ObjectIdOf also answers empty when it finds
        // no id; such a type would otherwise match and displace "Alle".
        if (!id.empty() && ObjectIdOf(typeList_[i]) == id) projectType_->setCurrentIndex(static_cast<int>(i) + 1);
    }
}

// Index -1 (nothing filled yet) and 0 ("Alle") both give an empty string. Row 3 reads
// typeList_[2].
std::string TfrmPopUpDatumsintervallFaktVorsch::ProjectType() const {
    const int index = projectType_->currentIndex();
    if (index < 1 || static_cast<size_t>(index) > typeList_.size()) return std::string();
    return ObjectIdOf(typeList_[static_cast<size_t>(index) - 1]);
}

TfrmPopupDatumRueck::TfrmPopupDatumRueck(QWidget* owner) : TfrmPopUpDatumsintervall(owner) {
    setObjectName("frmPopupDatumRueck");
    auto* panel = new QGroupBox;
    panel->setObjectName("pnlAusbezahlt");
    auto* column = new QVBoxLayout(panel);
    // The position in these arrays is the selection value that Execute takes and answers, so
    // names, captions and buttons_ must keep the same order.
    const char* names[] = {"rdoAlle", "rdoNichtAusbezahlt", "rdoFreigegebene"};
    const char* captions[] = {"alle ", "noch nicht ausbezahlt", "freigegeben und noch nicht ausbezahlt "};
    for (int i = 0; i < 3; ++i) {
        buttons_[i] = new QRadioButton(ToQString(Translate(captions[i])));
        buttons_[i]->setObjectName(names[i]);
        column->addWidget(buttons_[i]);
    }
    buttons_[0]->setChecked(true);
    // The panel goes above the year and month: the grid's rows move down one.
    QGridLayout& grid = Grid();
    struct Placed {
        QLayoutItem* item;
        int row, column, rows, columns;
    };
    // Row 0 is needed for the panel, so the grid is emptied completely before anything is put
    // back.
    std::vector<Placed> placed;
    while (grid.count() > 0) {
        Placed p{};
        // The position has to be read before takeAt, which removes the item from the grid. takeAt
        // doesn't delete the item; addItem below hands it back to the grid.
        grid.getItemPosition(0, &p.row, &p.column, &p.rows, &p.columns);
        p.item = grid.takeAt(0);
        placed.push_back(p);
    }
    grid.addWidget(panel, 0, 0, 1, 2);
    // An item from row 1 lands in row 2, with its column and spans unchanged.
    for (const Placed& p : placed) grid.addItem(p.item, p.row + 1, p.column, p.rows, p.columns);
}

// The selection stands between start and end here, unlike in PopUpDatumRueck.
bool TfrmPopupDatumRueck::Execute(const std::string& caption, TDateTime& start, int32_t& selection, TDateTime& end) {
    if (selection >= 0 && selection <= 2) buttons_[selection]->setChecked(true);
    else buttons_[0]->setChecked(true);
    // Returning here keeps selection untouched on cancel, since it is written only below.
    if (!TfrmPopUpDatumsintervall::Execute(caption, start, end)) return false;
    for (int i = 0; i < 3; ++i)
        if (buttons_[i]->isChecked()) selection = i;
    return true;
}

TfrmPopUpDatumsintervallVerrechnet::TfrmPopUpDatumsintervallVerrechnet(QWidget* owner)
    : TfrmPopUpDatumsintervall(owner), withOpen_(new QCheckBox(ToQString(Translate("auch offene Rechnungen")))) {
    setObjectName("frmPopUpDatumsintervallVerrechnet");
    auto* panel = new QWidget;
    panel->setObjectName("pnlOffRech");
    auto* row = new QHBoxLayout(panel);
    row->setContentsMargins(0, 0, 0, 0);
    withOpen_->setObjectName("cbAuchOffene");
    row->addWidget(withOpen_);
    // A new last row, spanning the label and field columns.
    Grid().addWidget(panel, Grid().rowCount(), 0, 1, 2);
}

bool PopUpDatumsintervallVerrechnet(const std::string& caption, TDateTime& start, TDateTime& end,
                                    WindowHandle ownerWindow, bool& withOpenInvoices) {
    // The unique_ptr owns the form, so it is freed on each return path and also when Execute
    // throws.
    std::unique_ptr<TfrmPopUpDatumsintervallVerrechnet> form(
        TfrmBase::CreateWithOwnerWindow<TfrmPopUpDatumsintervallVerrechnet>(ownerWindow));
    form->cbAuchOffene().setChecked(withOpenInvoices);
    if (!form->Execute(caption, start, end)) return false;
    withOpenInvoices = form->cbAuchOffene().isChecked();
    return true;
}

bool PopUpDatumRueck(const std::string& caption, TDateTime& start, TDateTime& end, int32_t& selection) {
    TfrmPopupDatumRueck form;
    return form.Execute(caption, start, selection, end);
}

bool PopUpDatumsintervallFaktVorsch(const std::string& caption, TDateTime& start, TDateTime& end,
                                    WindowHandle ownerWindow, std::string& projectType) {
    std::unique_ptr<TfrmPopUpDatumsintervallFaktVorsch> form(
        TfrmBase::CreateWithOwnerWindow<TfrmPopUpDatumsintervallFaktVorsch>(ownerWindow));
    form->SetProjectType(projectType);
    if (!form->Execute(caption, start, end)) return false;
    // Read while the form still exists, as the id is evaluated from the objects it lists.
    projectType = form->ProjectType();
    return true;
}

bool TDialogPrompts::AskPeriod(const std::string&, const std::string& caption, TDateTime& from, TDateTime& to) {
    return AskDateInterval(caption, from, to, ActiveWindow());
}

bool TDialogPrompts::AskPeriodFee(const std::string&, const std::string& caption, TDateTime& from, TDateTime& to,
                                  bool& showFee) {
    return AskDateIntervalWithFee(caption, from, to, showFee);
}

bool TDialogPrompts::AskPeriodCharged(const std::string&, const std::string& caption, TDateTime& from, TDateTime& to,
                                      bool& withOpenInvoices) {
    return PopUpDatumsintervallVerrechnet(caption, from, to, ActiveWindow(), withOpenInvoices);
}

// A date of zero or below counts as not set and becomes today before the dialog opens, so it stays
// today even after a cancel. A name "Stichtag" gives the label "Stichtag:".
bool TDialogPrompts::AskDate(const std::string& name, const std::string& caption, TDateTime& date) {
    if (date <= 0) date = Today();
    return DatumDialog(nullptr, date, caption, name + ":", ActiveWindow()) == mrOk;
}

bool TDialogPrompts::AskYear(const std::string&, const std::string& caption, int32_t& year) {
    int chosen = year;
    // The qualification is needed because the member AskYear hides the free function of the same
    // name. The local copy keeps year unchanged on cancel.
    if (!kalmor::AskYear(caption, chosen, ActiveWindow())) return false;
    year = chosen;
    return true;
}

// Month and year are edited as copies and written back together, so the caller never gets one
// without the other.
bool TDialogPrompts::AskMonth(const std::string&, const std::string& caption, int32_t& month, int32_t& year) {
    int m = month, y = year;
    if (!AskMonthYear(caption, m, y, ActiveWindow())) return false;
    month = m;
    year = y;
    return true;
}

bool TDialogPrompts::AskPeriodProjectType(const std::string&, const std::string& caption, TDateTime& from, TDateTime& to,
                                          std::string& projectType) {
    return PopUpDatumsintervallFaktVorsch(caption, from, to, ActiveWindow(), projectType);
}

// The answer is 0 to 2 in the order of the dialog's buttons; the caller's choices must follow that
// order for the number to mean the same.
bool TDialogPrompts::AskPeriodSelection(const std::string&, const std::string& caption, TDateTime& from, TDateTime& to,
                                        int32_t& selection, const std::vector<std::string>&) {
    return PopUpDatumRueck(caption, from, to, selection);
}

}  // namespace kalmor
