/*
 * Runs a cursor over the objects an OCL expression yields and evaluates fields on the current one.
 * Open only resets the state and collects the pipelines the expression names; the list is built by
 * the next call of AtBeginning, AtEnd or First, and again when a source has another address than
 * the one last seen. Last, MoveBy, GotoBookmark and the field methods take the list as it stands,
 * so one of those three has to come first after Open. Moves end in UpdateCurrent, which publishes
 * the current object in the shared evaluator and marks the field values out of date.
 */
#include "reports/engine/KernPipeline.h"

#include "base/Text.h"
#include "kern/KernAttributes.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"
#include "kern/KernValueSet.h"
#include "ocl/KernOcl.h"
#include "persistence/db/KernDataFields.h"
#include "persistence/sql/SqlRegex.h"

namespace kalmor {

TKernPipeline::TKernPipeline(std::string name, TKernOcl* engine) : name_(std::move(name)), engine_(engine) {}

TKernPipeline::~TKernPipeline() {
    try {
        Close();
    } catch (...) {
        // The evaluator may be gone with its report.
    }
}

namespace {

// The names of the variables that an expression uses, found by their
// pattern only ("var", a capital letter, then letters, digits or "_").
std::vector<std::string> VariableNames(const std::string& expression, const TSqlRegex& pattern) {
    std::vector<std::string> names;
    TSqlRegexMatch match;
    for (size_t at = 0; at <= expression.size() && pattern.Find(expression, at, match);) {
        names.push_back(match.Group(expression, 1));
        // An empty match would leave the search at the same place for good, so it then steps on by
        // one character.
        at = match.End() > at ? match.End() : at + 1;
    }
    return names;
}

const TSqlRegex& CurrentPattern() {
    static const TSqlRegex pattern("var([A-Z][A-Za-z_0-9]*)");
    return pattern;
}

// The greedy group gives back the final "List": from varOrdersList this pattern captures Orders,
// while CurrentPattern captures OrdersList from the same text.
const TSqlRegex& ListPattern() {
    static const TSqlRegex pattern("var([A-Z][A-Za-z_0-9]*)List");
    return pattern;
}

}  // namespace

void TKernPipeline::AddField(const std::string& name, const std::string& expression) {
    fields_.emplace_back(name, expression.empty() ? name : expression);
    // The slots are derived from fields_, so dropping them lets the next field question build them
    // with the new field.
    fieldValues_.clear();
}

// Null until the first rebuild after Open, and again after Close; Count then answers 0.
TKernObjectList* TKernPipeline::List() const {
    return list_ ? dynamic_cast<TKernObjectList*>(list_->GetHeldValue()) : nullptr;
}

int TKernPipeline::Count() const {
    TKernObjectList* list = List();
    return list ? list->Count() : 0;
}

std::vector<std::string> TKernPipeline::Sources() const {
    std::vector<std::string> names;
    for (const Source& s : sources_) names.push_back(s.Name);
    return names;
}

// The case of the name does not matter and the first match wins. The search covers the pipelines
// given to Open, so it finds none after Close.
TKernPipeline* TKernPipeline::Find(const std::string& name) const {
    for (TKernPipeline* p : report_)
        if (text::SameText(p->name_, name)) return p;
    return nullptr;
}

// Opening an active pipeline changes nothing; a new expression or report takes effect only after
// Close.
void TKernPipeline::Open(const std::vector<TKernPipeline*>& report) {
    if (active_) return;
    list_.reset();
    index_ = 0;
    current_ = nullptr;
    sources_.clear();
    // Must be set before AddSources, which looks the names up in it through Find.
    report_ = report;
    // The empty name stands for the master, whose current object is the root and so a source even
    // when the expression does not name it.
    if (master_) sources_.push_back(Source{""});
    AddSources(expression_, sources_);
    atBeginning_ = true;
    atEnd_ = false;
    active_ = true;
    // Forces the first build even when no source differs, as for an expression that names no
    // pipeline.
    refreshPending_ = true;
}

void TKernPipeline::AddSources(const std::string& expression, std::vector<Source>& sources) const {
    const auto add = [&](const TSqlRegex& pattern, const std::string& suffix) {
        for (const std::string& name : VariableNames(expression, pattern)) {
            // A variable that belongs to no pipeline of the report is not watched.
            if (!Find(name)) continue;
            bool known = false;
            for (const Source& s : sources) known = known || s.Name == name + suffix;
            if (!known) sources.push_back(Source{name + suffix});
        }
    };
    add(CurrentPattern(), "");
    add(ListPattern(), "List");
}

// Name, expression, root, master and field definitions stay, so the pipeline can be opened again.
void TKernPipeline::Close() {
    if (!active_) return;
    fieldValues_.clear();
    list_.reset();
    current_ = nullptr;
    report_.clear();
    active_ = false;
}

// The address serves only to tell one state from another and is not read through.
const void* TKernPipeline::PresentValue(const Source& source) const {
    if (source.Name.empty()) return master_ ? master_->Current() : nullptr;
    const size_t n = source.Name.size();
    // "OrdersList" is first taken as the list of a pipeline Orders (10 - 4 = 6 letters); without
    // such a pipeline the whole name is looked up below.
    if (n > 4 && source.Name.compare(n - 4, 4, "List") == 0) {
        if (TKernPipeline* p = Find(source.Name.substr(0, n - 4))) return p->list_.get();
    }
    if (TKernPipeline* p = Find(source.Name)) return p->Current();
    return nullptr;
}

bool TKernPipeline::CheckSources() { return CheckSources(sources_); }

// Goes through all sources even after a difference, so that each one is recorded. A change is
// reported once: the caller must act on a true answer, since the next call compares with the new
// address.
bool TKernPipeline::CheckSources(std::vector<Source>& sources) const {
    bool changed = false;
    for (Source& s : sources) {
        const void* present = PresentValue(s);
        if (present != s.Seen) {
            s.Seen = present;
            changed = true;
        }
    }
    return changed;
}

void TKernPipeline::RefreshIfNeeded() {
    // The check stands first so that it also runs for the pending first build; otherwise the
    // sources would still count as changed on the next question and the list would be built twice.
    if (CheckSources() || refreshPending_) Rebuild();
    refreshPending_ = false;
}

void TKernPipeline::Rebuild() {
    // With a master the given root is not used: a master without a current object leads to an
    // empty list.
    TKernElement* root = master_ ? master_->Current() : root_;
    // Every rebuild makes a new list, so that the pipelines that read it see
    // the change by its identity.
    auto list = std::make_unique<TKernIndirectElement>();
    auto* objects = new TKernObjectList(nullptr);
    list->SetOwnedValue(objects);
    index_ = 0;
    if (root && !expression_.empty()) {
        // Lives only in this block, hence the objects go into the pipeline's own list. A list, a
        // reference or a single object is accepted; any other result leaves the list empty.
        TKernIndirectElement result;
        engine_->Evaluate(expression_, root, nullptr, false, &result);
        TKernElement* value = result.GetHeldValue();
        if (auto* found = dynamic_cast<TKernObjectList*>(value)) {
            // Typed like what the expression yielded, so that expressions on
            // the variable know its elements.
            if (found->GetKernType()) objects->SetKernType(found->GetKernType());
            for (int i = 0; i < found->Count(); ++i)
                if (TKernObject* o = found->GetKernObject(i)) objects->AddKernObject(o);
        } else if (auto* reference = dynamic_cast<TKernObjectReference*>(value)) {
            if (TKernObject* o = reference->GetKernObject()) objects->AddKernObject(o);
        } else if (auto* object = dynamic_cast<TKernObject*>(value)) {
            objects->AddKernObject(object);
        }
    }
    // The old list lived until here, so the new one cannot have received its address, and the
    // comparison by address sees the change.
    list_ = std::move(list);
    atBeginning_ = true;
    // An empty list is at its beginning and at its end at once.
    atEnd_ = objects->Count() == 0;
    engine_->DefineVariable("var" + name_ + "List", objects, nullptr, false);
    // Forced, because the new list may start with the same object as before, or with none, and the
    // variable and the fields must still be renewed.
    UpdateCurrent(true);
}

void TKernPipeline::UpdateCurrent(bool always) {
    if (!active_) return;
    TKernObjectList* list = List();
    // An index outside the list, such as the -1 that Last sets on an empty one, gives no current
    // object.
    TKernObject* object = list && index_ >= 0 && index_ < list->Count() ? list->GetKernObject(index_) : nullptr;
    if (object == current_ && !always) return;
    current_ = object;
    engine_->DefineVariable("var" + name_, object, nullptr, false);
    for (FieldSlot& value : fieldValues_) value.OutOfDate = true;
}

bool TKernPipeline::AtBeginning() {
    if (!active_) return true;
    RefreshIfNeeded();
    return atBeginning_;
}

// A closed pipeline answers true, so a loop that runs until the end does not start.
bool TKernPipeline::AtEnd() {
    if (!active_) return true;
    RefreshIfNeeded();
    return atEnd_;
}

void TKernPipeline::First() {
    if (!active_) return;
    RefreshIfNeeded();
    index_ = 0;
    atBeginning_ = true;
    atEnd_ = Count() == 0;
    UpdateCurrent();
}

void TKernPipeline::Last() {
    if (!active_) return;
    index_ = Count() - 1;
    // Standing on the last record is not yet the end; a MoveBy(1) from there sets it.
    if (Count() > 0) atBeginning_ = atEnd_ = false;
    UpdateCurrent();
}

int TKernPipeline::MoveBy(int n) {
    if (!active_) return 0;
    const int count = Count();
    // With 5 records and index 3, MoveBy(4) would reach 7, beyond 4: n becomes 5 - 3 - 1 = 1, the
    // cursor stops at index 4 with at-end set, and 1 is returned.
    if (index_ + n > count - 1) {
        atEnd_ = true;
        n = count - index_ - 1;
    } else if (index_ + n < 0) {
        n = -index_;
    }
    index_ += n;
    // Moving past the only record leaves the index at 0, yet this is the end and not the
    // beginning; only an empty list counts as both.
    atBeginning_ = atEnd_ ? count == 0 : index_ == 0;
    UpdateCurrent();
    return n;
}

void TKernPipeline::GotoBookmark(int bookmark) {
    // Bookmarks start at 1, so the 0 that GetBookmark gives for a closed pipeline is ignored.
    if (!active_ || bookmark <= 0 || bookmark > Count()) return;
    index_ = bookmark - 1;
    UpdateCurrent();
}

TKernElement* TKernPipeline::FieldElement(const std::string& field) {
    if (!active_) return nullptr;
    if (fieldValues_.empty()) {
        for (const auto& [name, ocl] : fields_) {
            FieldSlot value;
            value.Name = name;
            value.Expression = ocl;
            AddSources(ocl, value.Sources);
            CheckSources(value.Sources);
            fieldValues_.push_back(std::move(value));
        }
    }
    FieldSlot* value = nullptr;
    for (FieldSlot& v : fieldValues_)
        if (!value && text::SameText(v.Name, field)) value = &v;
    if (!value) return nullptr;
    // Each field watches its own sources: one that names another pipeline is evaluated again when
    // that pipeline moves, even if this cursor stands still.
    if (CheckSources(value->Sources)) value->OutOfDate = true;
    if (value->OutOfDate) {
        // The fresh holder leaves the field without an element when there is no current object. It
        // also replaces the element handed out before, so callers should read an element at once
        // and not keep it.
        value->Value = std::make_unique<TKernIndirectElement>();
        value->OutOfDate = false;
        if (current_) {
            try {
                engine_->Evaluate(value->Expression, current_, nullptr, false, value->Value.get());
            } catch (const std::exception& e) {
                // Keeps a failed field out of date, so the next question evaluates it again
                // instead of answering from the unfinished holder.
                value->OutOfDate = true;
                throw EDatabaseError("Error on calculating field '" + value->Name + "', expression '" +
                                     value->Expression + "' (" + e.what() + ")");
            }
        }
    }
    return value->Value->GetHeldValue();
}

std::string TKernPipeline::FieldAsText(const std::string& field) {
    auto* direct = dynamic_cast<TKernDirectElement*>(FieldElement(field));
    if (auto* attribute = dynamic_cast<TKernAttribute*>(direct); attribute && attribute->IsNull()) return "";
    return direct ? direct->GetStringRepresentation(1) : std::string();
}

Variant TKernPipeline::FieldValue(const std::string& field) {
    auto* attribute = dynamic_cast<TKernAttribute*>(FieldElement(field));
    if (!attribute || attribute->IsNull()) return Variant::Null();
    return attribute->GetAsVariant();
}

// An attribute decides for itself, an object is not null, and a reference is null when it leads to
// no object. Anything else, a missing element included, counts as null.
bool TKernPipeline::FieldIsNull(const std::string& field) {
    TKernElement* e = FieldElement(field);
    if (auto* attribute = dynamic_cast<TKernAttribute*>(e)) return attribute->IsNull();
    if (dynamic_cast<TKernObject*>(e)) return false;
    if (auto* reference = dynamic_cast<TKernObjectReference*>(e)) return reference->GetKernObject() == nullptr;
    return true;
}

// Null, missing and non-numeric fields all give 0; FieldIsNull tells a null from a real zero.
double TKernPipeline::FieldAsNumber(const std::string& field) {
    auto* number = dynamic_cast<TBANumeric*>(FieldElement(field));
    return number && !number->IsNull() ? number->GetAsFloat() : 0;
}

}  // namespace kalmor

namespace kalmor {

// The first cast that fits decides, so a class derived from another one in this chain has to be
// tested before it. The value itself is not looked at: a null integer attribute still gives Int32.
// The field is evaluated for this, so its error can be raised here.
VarKind TKernPipeline::FieldKind(const std::string& field) {
    TKernElement* e = FieldElement(field);
    if (dynamic_cast<TBABoolean*>(e)) return VarKind::Boolean;
    if (dynamic_cast<TBACurrency*>(e)) return VarKind::Currency;
    if (dynamic_cast<TBAInteger*>(e)) return VarKind::Int32;
    if (dynamic_cast<TBAFloat*>(e)) return VarKind::Double;
    if (dynamic_cast<TBADateTime*>(e)) return VarKind::DateTime;
    if (dynamic_cast<TBAString*>(e)) return VarKind::String;
    return VarKind::Null;
}

}  // namespace kalmor
