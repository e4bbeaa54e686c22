/*
 * Describes the grid lists of link objects and levels as tables of columns and turns each table
 * into grid columns and in-place editors. The constructor makes the editors once and files them
 * under their column's expression. DesignColumns translates the table into captions, expressions,
 * renderers and alignment, and RestoreDesignColumns attaches the editors to whichever grid
 * positions show their expressions. The positions in use are kept in editorColumns_, so that the
 * editors can be taken off again before the columns are restored or the list goes. The choice of
 * an employee level is shared with the detail forms through PickBearbeiterStufe.
 */
#include "gui/business/projects/LinkLists.h"

#include <iterator>

#include "app/dbmMultilizerU.h"
#include "app/dbmQorU.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "foundation/TranslationManager.h"
#include "gui/business/projects/frmProjektEintragsTyp.h"
#include "gui/controls/KernCombo.h"
#include "gui/controls/KernGridEditing.h"
#include "gui/controls/KernGridView.h"
#include "gui/controls/KernLinkEdit.h"
#include "gui/dialogs/ObjectPopup.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

constexpr const char* kAmount = "TwoDigitCurrencyRenderer";
// The texts with "@" are markers in a column's Editor, not lookups: the constructor must test for
// them before it takes an Editor as an expression.
constexpr const char* kAktivEmployees = "@bearbeiter";
constexpr const char* kLevelEdit = "@stufe";
// languages_ is filled and read with the same index, so the entry at 1 belongs to "FR" in both. A
// further language needs room in languages_ too.
constexpr const char* kListLanguages[] = {"DE", "FR", "IT", "EN"};

// The outlays of the link's type on its phases, of one status or all.
std::string OutlaySum(const char* status) {
    // OutlaySum("0") gives
    // "phasen.auslagen.list->oclAsType(Auslage)->select(typ=self.auslagetypen)->select(status=0).wertbudget->sum";
    // with "" the status filter is left out and outlays of every status are added up.
    std::string expression = "phasen.auslagen.list->oclAsType(Auslage)->select(typ=self.auslagetypen)";
    if (*status) expression += std::string("->select(status=") + status + ")";
    return expression + ".wertbudget->sum";
}

// A list's combo over the lookup: code and text of the offered elements,
// or their text alone.
TKernCombo* ColumnCombo(QWidget* parent, const std::string& name, TKernElementHandle* lookup,
                        const std::string& expression, bool withText) {
    return NewColumnCombo(parent, name, lookup, expression,
                          withText ? std::vector<TComboColumn>{{"code", 90}, {"text", 180}}
                                   : std::vector<TComboColumn>{{"", 180}});
}

}  // namespace

// A column's last value, where given, is its Editor: a lookup expression or one of the "@"
// markers. An empty expression is filled in by DesignColumns from the caption, so the captions of
// those outlay columns decide what they add up. The table is built once and never changed, so
// pointers into it stay valid.
const std::vector<TLinkList>& LinkLists() {
    static const std::vector<TLinkList> lists{
        {"TfrmProjekttypTaetigkeitLinkList",
         {{"Code", "taetigkeit", 100, "", false, false, "taetigkeit->select(aktiv)"},
          {"Text", "taetigkeit.text", 220, "", false, true}}},
        {"TfrmProjekttypSpesentypLinkList",
         {{"Code", "spesentyp", 100, "", false, false, "spesentyp->select(aktiv)"},
          {"Text", "spesentyp.text", 220, "", false, true}}},
        {"TfrmProjekttypAuslagetypLinkList",
         {{"Code", "auslagetyp", 100, "", false, false, "auslagetyp->select(aktiv)"},
          {"Text", "auslagetyp.text", 220, "", false, true}}},
        {"TfrmProjekttypBearbeiterLinkList",
         {{"Bearbeiter", "bearbeiter", 180, "", false, false, kAktivEmployees}, {"Admin", "isadmin", 60}}},
        {"TfrmBearbeiterPhaseLinkList",
         {{"Bearbeiter", "bearbeiter", 150, "", false, false, kAktivEmployees},
          {"Bearbeiterstufe", "bearbeiterstufe", 110, "", false, false, kLevelEdit},
          {"Bdg. Aufwand", "xplanminutenint", 85, "minutes", true},
          {"Eff. Aufwand", "sumMinutenInt", 85, "minutes", true, true},
          {"Bdg. Honorare", "xplanwertext", 95, kAmount, true},
          {"Eff. Honorare", "sumWertExt", 95, kAmount, true, true},
          {"Ansatz Ext.", "ansatzext", 80, kAmount},
          {"Ansatz Kosten", "ansatzkosten", 85, kAmount},
          {"Ansatz Bearb.", "ansatzbearbeiter", 85, kAmount},
          {"Tagespauschale", "tagespauschaleext", 95, kAmount}}},
        {"TfrmTaetigkeitPhaseLinkList",
         {{"Taetigkeit", "taetigkeiten", 110, "", false, false, "taetigkeit->select(aktiv)"},
          {"Mitarbeiter", "bearbeiter", 130, "", false, false, "projektbearbeiter->select(aktiv)"},
          {"Aktiv", "aktiv", 45},
          {"Stückwert", "stueckwert", 80, kAmount},
          {"Ansatz Extern", "ansatzext", 85, kAmount},
          {"Ansatz Bearbeiter", "ansatzbearbeiter", 105},
          {"Ansatz Kosten", "ansatzkosten", 90},
          {"Tagespauschale", "tagespauschaleext", 95, kAmount},
          {"Budget Aufwand", "planminutenint", 95, "minutes"},
          {"Budget Honorare", "planWertLeist", 100, "", true}}},
        {"TfrmSpesenTypPhaseLinkList",
         {{"Spesentyp", "spesentypen", 110, "", false, false, "spesentyp->select(aktiv)"},
          {"Mitarbeiter", "bearbeiter", 130, "", false, false, "projektbearbeiter->select(aktiv)"},
          {"Stückwert Intern", "wertproeinheitint", 100, kAmount},
          {"Stückwert Extern", "wertproeinheitext", 100, kAmount},
          {"Stückwert Kosten", "wertproeinheitkosten", 100, kAmount},
          {"Budget Spesen", "planWertSpesen", 100}}},
        {"TfrmAuslageTypPhaseLinkList",
         {{"Auslagentyp", "auslagetypen", 110, "", false, false, "auslagetyp->select(aktiv)"},
          {"Mitarbeiter", "bearbeiter", 130, "", false, false, "projektbearbeiter->select(aktiv)"},
          {"budgetiert", "planWertAuslagen", 90, "", true},
          {"geplant", "", 90, "", true, true},
          {"bestellt", "", 90, "", true, true},
          {"Rechnung eingetroffen", "", 130, "", true, true},
          {"Total", "", 90, "", true, true}}},
        {"TfrmTaetigkeitList",
         {{"Code", "code", 80},
          {"Text aktuelle Sprache", "text", 160},
          {"Deutsch", "text", 140, "lang:DE"},
          {"Français", "text", 140, "lang:FR"},
          {"Italiano", "text", 140, "lang:IT"},
          {"English", "text", 140, "lang:EN"}}},
        {"TfrmTarifstufeList",
         {{"Bezeichnung", "bezeichnung", 330, "translate"}, {"Sortierung", "idx", 70}, {"Aktiv", "aktiv", 45}}},
        {"TfrmBearbeiterStufeList",
         {{"Bezeichnung", "bezeichnung", 330, "translate"}, {"Sortierung", "idx", 70}, {"Aktiv", "aktiv", 45}}},
    };
    return lists;
}

// Exact comparison with the class name; nullptr for a name without an entry, which leaves the list
// without editors and design columns.
const TLinkList* LinkListOf(const std::string& formName) {
    for (const TLinkList& list : LinkLists())
        if (formName == list.FormName) return &list;
    return nullptr;
}

// Returned by reference so that a caller can preset the answer of PickBearbeiterStufe. The slot
// does not own the object and keeps it until it is set again, so it has to be set back to nullptr
// before that object goes.
TKernObject*& AnsweredBearbeiterStufe() {
    static TKernObject* answered = nullptr;
    return answered;
}

TKernObject* PickBearbeiterStufe() {
    // A preset answer is returned at once, without the selection list. Otherwise the active levels
    // are offered in the order of idx.
    if (TKernObject* answered = AnsweredBearbeiterStufe()) return answered;
    return SelectObjectFromList("bearbeiterstufe->select(aktiv)->orderby(idx)", nullptr, false);
}

TfrmLinkList::TfrmLinkList(const char* formName) : list_(LinkListOf(formName)) {
    setObjectName(QString(formName).mid(1));
    // Made before the test of list_, and for all languages, as DesignColumns hands out the
    // addresses of these members as column renderers.
    for (size_t i = 0; i < std::size(kListLanguages); ++i) MakeLanguageRenderer(languages_[i], kListLanguages[i], false);
    if (!list_) return;
    QWidget* view = &theGrid->View();
    TKernElementHandle* system = dbmQOR() ? &dbmQOR()->hdlQorSystem : nullptr;
    for (const TLinkListColumn& c : list_->Columns) {
        const std::string editor = c.Editor;
        // Columns without an Editor get no control from here.
        if (editor.empty()) continue;
        const std::string name = "cmb_" + std::string(c.Expression);
        if (editor == kLevelEdit) {
            auto* edit = new TKernLinkEdit(view, "edtBearbeiterstufe");
            edit->setObjectName("edtBearbeiterstufe");
            // An explicit hide keeps the edit from appearing along with the grid view, its parent,
            // when that is shown.
            edit->hide();
            // Same rule as in the detail form: null or an object of another class leaves the value
            // alone.
            edit->Rules().OnSelectObject = [](TKernObject*& object) {
                if (TKernObject* chosen = PickBearbeiterStufe(); dynamic_cast<TBearbeiterStufe*>(chosen))
                    object = chosen;
            };
            // Filed under the column's expression and not its position, which is only known once
            // the grid has its columns.
            editors_.emplace_back(c.Expression, edit);
        } else if (editor == kAktivEmployees) {
            editors_.emplace_back(c.Expression,
                                  ColumnCombo(view, name, dbmQOR() ? &dbmQOR()->hdlBearbeiterAktiv : nullptr, "", false));
        } else {
            // Decides between code with text and text alone. "spesentyp->select(aktiv)" contains
            // "typ" and "taetigkeit->select(aktiv)" begins with "taetigkeit", so both drop down
            // two columns; "projektbearbeiter->select(aktiv)" meets neither test and shows one.
            const bool types = editor.find("typ") != std::string::npos || editor.find("taetigkeit") == 0;
            editors_.emplace_back(c.Expression, ColumnCombo(view, name, system, editor, types));
        }
    }
}

TfrmLinkList::~TfrmLinkList() {
    // Runs before members and base class are destroyed, while theGridEditing can still release the
    // editors.
    for (int column : editorColumns_) theGridEditing->ClearColumnControl(column);
}

// The first editor filed under the expression, or nullptr when the column has none.
QWidget* TfrmLinkList::ColumnEditor(const std::string& expression) const {
    for (const auto& [shown, control] : editors_)
        if (text::SameText(shown, expression)) return control;
    return nullptr;
}

std::vector<TDesignColumn> TfrmLinkList::DesignColumns() {
    std::vector<TDesignColumn> columns;
    if (!list_) return columns;
    for (const TLinkListColumn& c : list_->Columns) {
        TDesignColumn d;
        d.Caption = Translate(c.Caption);
        d.Expression = *c.Expression ? c.Expression : "";
        // The status is chosen by the caption as it stands in the table, not by its translation,
        // so the interface language has no influence.
        if (d.Expression.empty()) {
            // The outlay sums by status.
            const std::string caption = c.Caption;
            // "geplant" sums status 0, "bestellt" status 1 and "Total" all of them. Any other
            // caption, here "Rechnung eingetroffen", falls through to status 2, so a new column
            // with an empty expression would show that sum as well.
            d.Expression = OutlaySum(caption == "geplant"    ? "0"
                                     : caption == "bestellt" ? "1"
                                     : caption == "Total"    ? ""
                                                             : "2");
        }
        d.Width = c.Width;
        d.Summed = c.Summed;
        d.ReadOnly = c.ReadOnly;
        const std::string renderer = c.Renderer;
        // The renderer text is a small code: "translate", "lang:" with a language, "minutes", or
        // else the name of a shared renderer. The first three set a renderer object, the last only
        // a name to be looked up.
        if (renderer == "translate") {
            d.Renderer = dbmMultilizer() ? &dbmMultilizer()->rndTranslate() : nullptr;
        } else if (renderer.rfind("lang:", 0) == 0) {
            // "lang:FR" leaves "FR" after the five characters of the prefix and so picks
            // languages_[1]. A language not in the list leaves the renderer as it was.
            for (size_t i = 0; i < std::size(kListLanguages); ++i)
                if (renderer.substr(5) == kListLanguages[i]) d.Renderer = &languages_[i];
        } else if (renderer == "minutes") {
            d.Renderer = renderers_.Find("MinuteRenderer");
            d.Alignment = TKernAlignment::Right;
        } else if (!renderer.empty()) {
            // The tables name these renderers without the module, so "TwoDigitCurrencyRenderer"
            // becomes "dbmQOR.TwoDigitCurrencyRenderer" here.
            d.RendererName = "dbmQOR." + renderer;
            d.Alignment = TKernAlignment::Right;
        }
        // Needed for summed columns without a renderer, such as "Total", which none of the
        // branches above aligns.
        if (c.Summed) d.Alignment = TKernAlignment::Right;
        columns.push_back(std::move(d));
    }
    return columns;
}

void TfrmLinkList::RestoreDesignColumns() {
    // The old editors come off first, because the recorded positions belong to the columns as they
    // were before the base class restores them.
    for (int column : editorColumns_) theGridEditing->ClearColumnControl(column);
    editorColumns_.clear();
    TfrmQorKernGridList::RestoreDesignColumns();
    xongrid::TKernGridColumns& columns = theGrid->Grid().Columns();
    for (int i = 0; i < columns.Count(); ++i) {
        // Asks each grid column for its expression, so the editors find their columns whatever
        // order the grid has them in. Columns without an editor give null, fail both casts and are
        // skipped.
        QWidget* control = ColumnEditor(columns.GetItem(i)->KernProperties().GetExpression());
        if (auto* combo = dynamic_cast<TKernCombo*>(control)) theGridEditing->SetColumnCombo(i, combo);
        else if (auto* edit = dynamic_cast<TKernLinkEdit*>(control)) theGridEditing->SetColumnEdit(i, edit);
        else continue;
        // Recorded only for columns that got an editor; the next restore and the destructor clear
        // exactly these.
        editorColumns_.push_back(i);
    }
}

// Every class named here has an entry in LinkLists() under its own name. A new list needs both, as
// the columns come from that entry.
TFormClass ProjekttypTaetigkeitLinkListFormClass() { return ProvidedFormClass<TfrmProjekttypTaetigkeitLinkList>(); }
TFormClass ProjekttypSpesentypLinkListFormClass() { return ProvidedFormClass<TfrmProjekttypSpesentypLinkList>(); }
TFormClass ProjekttypAuslagetypLinkListFormClass() { return ProvidedFormClass<TfrmProjekttypAuslagetypLinkList>(); }
TFormClass ProjekttypBearbeiterLinkListFormClass() { return ProvidedFormClass<TfrmProjekttypBearbeiterLinkList>(); }
TFormClass BearbeiterPhaseLinkListFormClass() { return ProvidedFormClass<TfrmBearbeiterPhaseLinkList>(); }
TFormClass TaetigkeitPhaseLinkListFormClass() { return ProvidedFormClass<TfrmTaetigkeitPhaseLinkList>(); }
TFormClass SpesenTypPhaseLinkListFormClass() { return ProvidedFormClass<TfrmSpesenTypPhaseLinkList>(); }
TFormClass AuslageTypPhaseLinkListFormClass() { return ProvidedFormClass<TfrmAuslageTypPhaseLinkList>(); }
TFormClass TaetigkeitListFormClass() { return ProvidedFormClass<TfrmTaetigkeitList>(); }
TFormClass TarifstufeListFormClass() { return ProvidedFormClass<TfrmTarifstufeList>(); }
TFormClass BearbeiterStufeListFormClass() { return ProvidedFormClass<TfrmBearbeiterStufeList>(); }

}  // namespace kalmor
