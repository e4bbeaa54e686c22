/*
 * Shows a grid of project entries under a panel that narrows it to one day or a date interval, and
 * supplies the lookup controls and column texts for project, phase and activity. A root change
 * drops the old filter, resets the employee lookup and fills the panel from the new root. A click
 * on a box or a new date travels the other way, into the filter on the list handle and into a root
 * that holds dates itself. The ownFilter_ pointer records which filter must go back to the filter
 * manager, and settingPanel_ silences the handlers while the panel is being filled.
 */
#include "gui/business/services/frmProjektEintragList.h"

#include <QVBoxLayout>

#include <cstdint>

#include "base/Text.h"
#include "binding/QorKernFilters.h"
#include "binding/xonKernCombo.h"
#include "business/BusinessClasses.h"
#include "business/common/qorOclEvaluatorProvider.h"
#include "business/core/BUserEintrag.h"
#include "foundation/TranslationManager.h"
#include "gui/business/services/ProjektEintragListRules.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/controls/xonKernDatePicker.h"
#include "gui/dialogs/SqlOrdnerDlg.h"
#include "gui/platform/Guarded.h"
#include "kern/KernAttributes.h"
#include "kern/KernMember.h"
#include "kern/KernSubscription.h"
#include "platform/DateTime.h"
#include "platform/LocaleText.h"

namespace kalmor {

namespace {

// The root's address serves as the key, so the same object finds its filter again when it is shown
// again. The key means something only while that object lives.
std::intptr_t FilterKey(TKernObject* root) { return reinterpret_cast<std::intptr_t>(root); }

// A read-only text: the column's expression followed by the member.
void ReadOnlyText(TKernAsStringRenderer& renderer, const std::string& member) {
    // Appends the member to the column's own expression: a column on "projekt" with member
    // "beschrieb" evaluates "projekt.beschrieb". A null element, a failed evaluation or a missing
    // value gives an empty text.
    renderer.OnGetAsString = [member](TKernDirectElement* element, int32_t representation, const std::string& expression) {
        TKernIndirectElement result;
        if (!element || !TryEvaluateOcl(element, expression + "." + member, &result)) return std::string();
        auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue());
        return value ? value->GetStringRepresentation(representation) : std::string();
    };
    // Evaluating with the subscriber watches the path to the value. The extra subscription covers
    // the text of the value itself, so both another project and a renamed one refresh the cell.
    renderer.OnSubscribe = [member](TKernElement* element, int32_t representation, const std::string& expression,
                                    TKernSubscriber* subscriber) {
        TKernIndirectElement result;
        if (!element || !TryEvaluateOcl(element, expression + "." + member, &result, true, subscriber)) return;
        if (auto* value = dynamic_cast<TKernDirectElement*>(result.GetValue()))
            value->SubscribeToStringRepresentation(representation, subscriber, RequestReevaluate);
    };
    renderer.OnMayModify = [](TKernElement*, int32_t, const std::string&, TKernSubscriber*) { return false; };
    // The empty setter swallows a write that arrives despite OnMayModify, so the text of the
    // related object stays untouched.
    renderer.OnSetAsString = [](TKernDirectElement*, const std::string&, int32_t, const std::string&) {};
}

// A phase shown by its text and set from a typed code.
void PhaseLookup(TKernAsStringRenderer& renderer, bool mainPhase) {
    // Only writing is replaced here. The typed code is trimmed first, so " 12 " looks up "12", and
    // mainPhase selects which kind of phase SetPhaseByCode works on.
    renderer.OnSetAsString = [mainPhase](TKernDirectElement* element, const std::string& value, int32_t,
                                         const std::string& expression) {
        SetPhaseByCode(dynamic_cast<TKernObject*>(element), expression, text::Trim(value), mainPhase);
    };
}

}  // namespace

// Builds the panel first, then the handles, then the combos and edits that read from those
// handles, and last the renderers and the grid's default values.
TfrmProjektEintragList::TfrmProjektEintragList(QWidget* owner) : TfrmQorKernGridList(owner) {
    setObjectName("frmProjektEintragList");
    pnlDateFilter = new QWidget(this);
    pnlDateFilter->setObjectName("pnlDateFilter");
    pnlDateFilter->setFixedHeight(DateFilterPanelHeight(false));
    // Index 0 puts the panel above everything the base form has laid out. The static_cast relies
    // on the base having installed a QVBoxLayout.
    static_cast<QVBoxLayout*>(layout())->insertWidget(0, pnlDateFilter);
    auto named = [](auto* widget, const char* name) {
        widget->setObjectName(name);
        return widget;
    };
    chkEinzelnerTag = named(new QCheckBox(QString::fromStdString(Translate("Einzelner Tag")), pnlDateFilter), "chkEinzelnerTag");
    chkDatumsintervall =
        named(new QCheckBox(QString::fromStdString(Translate("Datumsintervall")), pnlDateFilter), "chkDatumsintervall");
    chkEinzelnerTag->setGeometry(8, 5, 110, 20);
    chkDatumsintervall->setGeometry(122, 5, 120, 20);
    // Builds one date row and hands the widgets back through the reference parameters, which are
    // the form's fields. Both rows share their x positions and differ only in top, 4 and 29.
    auto row = [&](int top, const char* caption, const char* label, const char* picker, const char* back,
                   const char* forward, QLabel*& l, TXonDatePickerEdit*& p, QToolButton*& b, QToolButton*& f) {
        l = named(new QLabel(QString::fromStdString(Translate(caption)), pnlDateFilter), label);
        l->setGeometry(252, top + 2, 30, 18);
        b = named(new QToolButton(pnlDateFilter), back);
        b->setArrowType(Qt::LeftArrow);
        b->setGeometry(284, top, 22, 22);
        b->setToolTip(QString::fromStdString(Translate("Vorheriger Tag")));
        p = new TXonDatePickerEdit(pnlDateFilter, picker);
        p->setObjectName(picker);
        p->setGeometry(308, top, 120, 22);
        f = named(new QToolButton(pnlDateFilter), forward);
        f->setArrowType(Qt::RightArrow);
        f->setGeometry(430, top, 22, 22);
        f->setToolTip(QString::fromStdString(Translate("Nächster Tag")));
    };
    row(4, "von:", "lblVon", "dtpVon", "btnVonZurueck", "btnVonVor", lblVon, dtpVon, btnVonZurueck, btnVonVor);
    row(29, "bis:", "lblBis", "dtpBis", "btnBisZurueck", "btnBisVor", lblBis, dtpBis, btnBisZurueck, btnBisVor);
    // Both rows start hidden and the panel low, until a root or a ticked box asks for dates.
    ShowRows(false, false);
    // The clicked signal comes from the user only; setChecked does not raise it. Code that ticks a
    // box must therefore call the click handler itself, as SetFilterPanelFromRoot does.
    connect(chkEinzelnerTag, &QCheckBox::clicked, this, [this] { Guarded([this] { chkEinzelnerTagClick(); }); });
    connect(chkDatumsintervall, &QCheckBox::clicked, this, [this] { Guarded([this] { chkDatumsintervallClick(); }); });
    dtpVon->OnDateChange = [this] { Guarded([this] { dtpVonChange(); }); };
    dtpBis->OnDateChange = [this] { Guarded([this] { dtpBisChange(); }); };
    connect(btnVonZurueck, &QToolButton::clicked, this, [this] { Guarded([this] { MoveDay(dtpVon, -1); }); });
    connect(btnVonVor, &QToolButton::clicked, this, [this] { Guarded([this] { MoveDay(dtpVon, 1); }); });
    connect(btnBisZurueck, &QToolButton::clicked, this, [this] { Guarded([this] { MoveDay(dtpBis, -1); }); });
    connect(btnBisVor, &QToolButton::clicked, this, [this] { Guarded([this] { MoveDay(dtpBis, 1); }); });

    hdlCurrentProjekt.SetName("hdlCurrentProjekt");
    hdlCurrentProjekt.SetKernHandle(&KernListHandle);
    hdlCurrentProjekt.SetExpression("projekt");
    hdlCurrentEintrag.SetName("hdlCurrentEintrag");
    // With "self" this handle yields the current row's entry, which is the starting point for the
    // phase and activity lookups.
    hdlCurrentEintrag.SetKernHandle(&KernListHandle);
    hdlCurrentEintrag.SetExpression("self");
    hdlLookupBearbeiter.SetName("hdlLookupBearbeiter");
    hdlLookupBearbeiter.SetKernHandle(&KernListHandle);
    // The employee is computed by a handler instead of an expression, because it depends on both
    // the current row and the container around the list.
    hdlLookupBearbeiter.SetOnMakeKernCurrent([this](TKernElement* root, TKernIndirectElement* result, const std::string&,
                                                    TKernSubscriber* subscriber, bool resubscribe) {
        hdlLookupBearbeiterMakeKernCurrent(root, result, subscriber, resubscribe);
    });

    QWidget* view = &theGrid->View();
    // Project choices start from the looked-up employee, while phase choices start from the
    // current entry. The first column differs per combo so that it matches the grid column the
    // combo serves.
    cmbProjekt = NewColumnCombo(view, "cmbProjekt", &hdlLookupBearbeiter, "erfProjekte",
                             {{"code", 120}, {"beschrieb", 190}, {"betreffend", 186}});
    cmbProjektbeschrieb = NewColumnCombo(view, "cmbProjektbeschrieb", &hdlLookupBearbeiter, "erfprojekte",
                                      {{"beschrieb", 190}, {"betreffend", 186}});
    cmbProjektBetreffend = NewColumnCombo(view, "cmbProjektBetreffend", &hdlLookupBearbeiter, "erfprojekte",
                                       {{"betreffend", 186}, {"code", 120}, {"beschrieb", 190}});
    cmbPhase = NewColumnCombo(view, "cmbPhase", &hdlCurrentEintrag, "phasenlookup", {{"code", 150}, {"beschreibung", 300}});
    cmbPhaseRestricted = NewColumnCombo(view, "cmbPhaseRestricted", &hdlCurrentEintrag, "phasenlookupRestricted",
                                     {{"code", 150}, {"beschreibung", 300}});
    cmbPhaseBeschreibung = NewColumnCombo(view, "cmbPhaseBeschreibung", &hdlCurrentEintrag, "phasenlookup",
                                       {{"beschreibung", 300}, {"code", 150}});
    edtProjekt = new TKernLinkEdit(view, "edtProjekt");
    edtPhase = new TKernLinkEdit(view, "edtPhase");
    for (TKernLinkEdit* edit : {edtProjekt, edtPhase}) {
        // Without the remove button the link edit offers no way to clear the project or phase.
        edit->SetShowRemoveButton(false);
        edit->hide();
    }
    edtProjekt->setObjectName("edtProjekt");
    edtPhase->setObjectName("edtPhase");
    // The object changes only when the dialog returns a choice; a null result leaves the present
    // one in place. Without an employee the dialog is opened with null.
    edtProjekt->Rules().OnSelectObject = [this](TKernObject*& object) {
        TKernElement* employee = hdlLookupBearbeiter.GetValue();
        if (TKernObject* chosen = SelectProjektDialog(
                dynamic_cast<TProjektbearbeiter*>(employee ? employee->GetValue() : nullptr), this))
            object = chosen;
    };
    edtPhase->Rules().OnSelectObject = [this](TKernObject*& object) {
        TKernElement* employee = hdlLookupBearbeiter.GetValue();
        if (TKernObject* chosen = SelectProjektphaseDialog(
                dynamic_cast<TProjektbearbeiter*>(employee ? employee->GetValue() : nullptr), this))
            object = chosen;
    };
    PhaseLookup(rndMainPhaseLookup, true);
    PhaseLookup(rndSubPhaseLookup, false);
    ReadOnlyText(rndProjektbeschrieb, "beschrieb");
    ReadOnlyText(rndProjektBetreffend, "betreffend");
    ReadOnlyText(rndPhaseBeschreibung, "beschreibung");

    TxonKernGridEditor& editor = theGridEditing->Editor();
    // The previous handler is captured by value and runs first, so the base defaults stay in force
    // and DefaultDatum adds the date afterwards.
    editor.OnGetDefaultValues = [this, inherited = editor.OnGetDefaultValues](
                                    TxonKernCustomGrid* grid, const std::string& expression, TKernElement* ghost,
                                    TKernSubscriber* subscriber, bool resubscribe) {
        if (inherited) inherited(grid, expression, ghost, subscriber, resubscribe);
        DefaultDatum(expression, ghost, subscriber);
    };
}

// The handlers capture this form, so they are taken off before its members go. The filter is
// handed back while the list handle still exists to be detached from it.
TfrmProjektEintragList::~TfrmProjektEintragList() {
    theGridEditing->Editor().OnGetDefaultValues = nullptr;
    hdlLookupBearbeiter.SetOnMakeKernCurrent(nullptr);
    ReleaseListFilter(nullptr);
}

void TfrmProjektEintragList::FormCreate() {
    TfrmQorKernGridList::FormCreate();
    TxonKernGrid& grid = theGrid->Grid();
    // The first column after the fixed ones gets no sort order. The count check covers a grid with
    // fixed columns only: with one fixed column and a count of 1, index 1 would not exist.
    if (grid.Columns().Count() > grid.GetFixedCols()) grid.Columns().GetItem(grid.GetFixedCols())->SetOrder(coNone);
}

TKernCombo* TfrmProjektEintragList::NewActivityCombo(const char* name, const char* lookup) {
    return NewColumnCombo(&theGrid->View(), name, &hdlCurrentEintrag, lookup, {{"code", 120}, {"text", 300}});
}

// The controls are removed by the old column indexes before the base rebuilds the columns, since
// those indexes may mean other columns afterwards. They are then attached again by expression.
void TfrmProjektEintragList::RestoreDesignColumns() {
    for (int column : editorColumns_) theGridEditing->ClearColumnControl(column);
    editorColumns_.clear();
    TfrmQorKernGridList::RestoreDesignColumns();
    for (const auto& [expression, control] : ColumnEditors) AttachColumnEditor(expression, control);
}

// Gives the control to each column whose expression matches, ignoring case, so two columns on the
// same expression share it. Only combos and link edits are accepted; the index is noted for
// RestoreDesignColumns to undo.
void TfrmProjektEintragList::AttachColumnEditor(const std::string& expression, QWidget* control) {
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        if (!text::SameText(columns.GetItem(i)->KernProperties().GetExpression(), expression)) continue;
        if (auto* combo = dynamic_cast<TKernCombo*>(control)) theGridEditing->SetColumnCombo(i, combo);
        else if (auto* edit = dynamic_cast<TKernLinkEdit*>(control)) theGridEditing->SetColumnEdit(i, edit);
        else continue;
        editorColumns_.push_back(i);
    }
}

// ------------------------------------------------------------ the root

void TfrmProjektEintragList::SetRootObject(TKernObject* root) {
    // Runs before the base call, while GetRootObject still returns the old root. Setting the same
    // root again keeps its filter.
    if (root != GetRootObject()) ReleaseListFilter(nullptr);
    TfrmQorKernGridList::SetRootObject(root);
    // The owner behind the new root may be another employee.
    hdlLookupBearbeiter.GetValueElement()->SetDeriverState(KernDeriverSubscriptionsOutOfDate);
    // Must follow the base call, because it reads the new root.
    SetFilterPanelFromRoot();
}


// Null when the list has no filter or one of another kind, so callers test the result before
// writing dates.
TqorKernFilter* TfrmProjektEintragList::ListFilter() { return dynamic_cast<TqorKernFilter*>(KernListHandle.GetKernFilter()); }

// Gives the form's filter back to the manager unless it is the one to keep. It is detached from
// the list handle and forgotten first, so neither still points to it once it is released.
void TfrmProjektEintragList::ReleaseListFilter(TqorKernFilter* keep) {
    TqorKernFilter* previous = ownFilter_;
    if (!previous || previous == keep) return;
    if (KernListHandle.GetKernFilter() == previous) KernListHandle.SetKernFilter(nullptr);
    ownFilter_ = nullptr;
    FilterManager().ReleaseFilter(previous);
}

// Brings back the filter state of the current root. A root that carries its own filter needs none
// from the manager; for others the filter is looked up by the root's key.
void TfrmProjektEintragList::SetFilterPanelFromRoot() {
    TKernObject* root = GetRootObject();
    TqorKernFilter* filter = nullptr;
    if (root && !RootCarriesFilter(root)) {
        filter = FilterManager().GetFilter(FilterKey(root));
        // A null SingleDay means that neither a day nor an interval is set. Such a filter goes
        // straight back, unless it is the one the form already holds.
        if (filter->SingleDay()->IsNull()) {
            if (filter != ownFilter_) FilterManager().ReleaseFilter(filter);
            filter = nullptr;
        } else {
            ReleaseListFilter(filter);
            ownFilter_ = filter;
            KernListHandle.SetKernFilter(filter);
        }
    }
    const TDateFilterView view = DateFilterViewOf(root, filter, Now());
    // Raised so that date changes made here do not write back into the filter or the root.
    settingPanel_ = true;
    dtpVon->SetDate(view.Von);
    dtpBis->SetDate(view.Bis);
    chkEinzelnerTag->setChecked(false);
    chkDatumsintervall->setChecked(false);
    ShowRows(view.ShowVon, view.ShowBis);
    // Lowered before the click handlers below, which would otherwise return at once and leave the
    // filter unset.
    settingPanel_ = false;
    if (view.Einzeln) {
        chkEinzelnerTag->setChecked(true);
        chkEinzelnerTagClick();
    } else if (view.Intervall) {
        chkDatumsintervall->setChecked(true);
        chkDatumsintervallClick();
    }
}

// The second row never stands alone: asking for bis shows the von row too. The panel's height
// depends on bis only.
void TfrmProjektEintragList::ShowRows(bool von, bool bis) {
    for (QWidget* w : std::initializer_list<QWidget*>{lblVon, dtpVon, btnVonZurueck, btnVonVor}) w->setVisible(von || bis);
    for (QWidget* w : std::initializer_list<QWidget*>{lblBis, dtpBis, btnBisZurueck, btnBisVor}) w->setVisible(bis);
    pnlDateFilter->setFixedHeight(DateFilterPanelHeight(bis));
}

void TfrmProjektEintragList::SetFilterActive(bool active) {
    TKernObject* root = GetRootObject();
    // This kind of root holds the filtered flag itself, so no manager filter is attached. The flag
    // is written only when it differs, which avoids a needless change of the object.
    if (auto* sql = dynamic_cast<TSqlLinkContainer*>(root)) {
        if (sql->FilteredMember()->GetAsBoolean() != active) sql->FilteredMember()->SetAsBoolean(active);
        return;
    }
    TqorKernFilter* next = active && root ? FilterManager().GetFilter(FilterKey(root)) : nullptr;
    if (next != ownFilter_) {
        // The new filter is attached before the old one is released, so the list handle never
        // refers to a released filter. ownFilter_ is assigned last because ReleaseListFilter
        // clears it.
        KernListHandle.SetKernFilter(next);
        ReleaseListFilter(next);
        ownFilter_ = next;
    } else if (KernListHandle.GetKernFilter() != next) {
        KernListHandle.SetKernFilter(next);
    }
}

// ------------------------------------------------------------ the panel

void TfrmProjektEintragList::chkEinzelnerTagClick() { DateBoxClicked(true); }
void TfrmProjektEintragList::chkDatumsintervallClick() { DateBoxClicked(false); }

// A box ticked clears the other one and shows its rows; the filter is on
// while either is ticked and takes the pickers' dates.
void TfrmProjektEintragList::DateBoxClicked(bool single) {
    if (settingPanel_) return;
    QCheckBox* box = single ? chkEinzelnerTag : chkDatumsintervall;
    QCheckBox* other = single ? chkDatumsintervall : chkEinzelnerTag;
    const bool ticked = box->isChecked();
    if (ticked) {
        other->setChecked(false);
        ShowRows(true, !single);
    } else if (!single || !other->isChecked()) {
        ShowRows(other->isChecked(), false);
    }
    // Has to come before ListFilter is asked, since this call attaches the filter that receives
    // the dates below.
    SetFilterActive(ticked || other->isChecked());
    // A single day ends where it begins, whatever the hidden bis picker holds.
    const TDateTime bis = single ? dtpVon->GetDate() : dtpBis->GetDate();
    if (TqorKernFilter* filter = ListFilter()) {
        if (ticked) {
            filter->SingleDay()->SetAsBoolean(single);
            filter->DateFrom()->SetAsDateTime(dtpVon->GetDate());
            if (!single) filter->DateTo()->SetAsDateTime(bis);
        } else if (!other->isChecked()) {
            filter->SingleDay()->SetToNull();
        }
    }
    // A root with date members gets both ends without the time of day: a single 5 March is stored
    // as 5 March to 5 March. Unticking leaves the stored dates as they are.
    if (auto* dated = dynamic_cast<TDateFilterContainer*>(GetRootObject()); dated && ticked) {
        dated->VonDatumMember()->SetAsDateTime(DateOf(dtpVon->GetDate()));
        dated->BisDatumMember()->SetAsDateTime(DateOf(bis));
    }
    DateBoxChanged();
}

void TfrmProjektEintragList::dtpVonChange() {
    if (settingPanel_) return;
    if (TqorKernFilter* filter = ListFilter()) filter->DateFrom()->SetAsDateTime(dtpVon->GetDate());
    if (auto* dated = dynamic_cast<TDateFilterContainer*>(GetRootObject())) {
        dated->VonDatumMember()->SetAsDateTime(DateOf(dtpVon->GetDate()));
        // In single-day mode the end follows the start. A hidden picker alone does not prove that
        // mode, because isVisible is also false while the form itself is not shown; hence the test
        // of the interval box.
        if (!dtpBis->isVisible() && !chkDatumsintervall->isChecked())
            dated->BisDatumMember()->SetAsDateTime(DateOf(dtpVon->GetDate()));
    }
}

void TfrmProjektEintragList::dtpBisChange() {
    if (settingPanel_) return;
    if (TqorKernFilter* filter = ListFilter()) filter->DateTo()->SetAsDateTime(DateOf(dtpBis->GetDate()));
    if (auto* dated = dynamic_cast<TDateFilterContainer*>(GetRootObject()))
        dated->BisDatumMember()->SetAsDateTime(DateOf(dtpBis->GetDate()));
}

// Dates count in days, so adding -1 gives the day before. The handler is called directly, so the
// move reaches the filter without relying on SetDate to report it.
void TfrmProjektEintragList::MoveDay(TXonDatePickerEdit* picker, int days) {
    picker->SetDate(picker->GetDate() + days);
    if (picker == dtpVon) dtpVonChange();
    else dtpBisChange();
}

// ------------------------------------------------------------ lookups

void TfrmProjektEintragList::hdlLookupBearbeiterMakeKernCurrent(TKernElement* root, TKernIndirectElement* result,
                                                               TKernSubscriber* subscriber, bool resubscribe) {
    // Without resubscribe only the value is computed and no subscription is placed.
    TKernSubscriber* watch = resubscribe ? subscriber : nullptr;
    TKernElement* current = root ? root->GetValue() : nullptr;
    if (watch) {
        // Another current row is a value change of the list handle's cursor.
        if (root) root->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        KernListHandle.GetValueElement()->AddSubscription(watch, KernEventSet({EventValueChanged}), RequestResubscribe);
        // The container counts as well as the row, since the employee may come from it. Both the
        // handle's publisher and its value element are watched.
        hdlContainer.GetPublisher()->AddEventSubscription(watch, EventValueChanged, RequestResubscribe);
        hdlContainer.GetValueElement()->AddSubscription(watch, KernEventSet({EventValueChanged}), RequestResubscribe);
    }
    result->SetReferenceValue(LookupBearbeiter(current, GetContainerOrdner(), watch));
}

// Offers the filter's start date as the date of a new row, so an entry made under a filter of 1 to
// 7 May starts with 1 May. Other columns, and roots without date members, get nothing.
void TfrmProjektEintragList::DefaultDatum(const std::string& expression, TKernElement* ghost, TKernSubscriber* subscriber) {
    if (!text::SameText(expression, "datum") || !ghost) return;
    auto* dated = dynamic_cast<TDateFilterContainer*>(GetRootObject());
    if (!dated) return;
    // Subscribes before the early return below. Otherwise a filter switched on later, or a date
    // set later, would not renew the default.
    if (subscriber) {
        dated->VonDatumMember()->DefaultSubscribe(subscriber, RequestReevaluate);
        dated->FilteredMember()->DefaultSubscribe(subscriber, RequestReevaluate);
    }
    if (!dated->FilteredMember()->GetAsBoolean() || dated->VonDatumMember()->IsNull()) return;
    const TDateTime von = dated->VonDatumMember()->GetAsDateTime();
    // The new row's placeholder of a date column may be a text.
    if (auto* date = dynamic_cast<TBADateTime*>(ghost)) date->SetAsDateTime(von);
    else if (auto* member = dynamic_cast<TKernMember*>(ghost)) AssignContextDefault(member, Variant(DateToStr(von)));
}

}  // namespace kalmor
