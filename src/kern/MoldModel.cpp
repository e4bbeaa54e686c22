/*
 * Keeps a meta model of classes, attributes, methods, associations and roles consistent while it
 * is edited. Elements enter their owner's list in the constructor and leave it in the destructor,
 * so a plain delete unhooks them. A change is passed upward through Changed, which first refreshes
 * the name index of the lists holding the element and finally tells the model. Links kept on two
 * sides, such as superclass and subclasses or association and link class, are updated together in
 * one setter. Names for code, expressions and storage are templates, expanded with the element's
 * name by a replaceable function.
 */
#include "kern/MoldModel.h"

#include <algorithm>

#include "base/Exception.h"
#include "base/ProcessValue.h"
#include "base/Text.h"
#include "kerncore/KernExceptions.h"

namespace kalmor {

// ---------------------------------------------------------------------------
// Name templates

namespace {

bool IsAsciiLetter(char32_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool IsAsciiDigit(char32_t c) { return c >= '0' && c <= '9'; }

// The lambda supplies the default expander. constinit rules out dynamic initialisation of the
// holder itself, so it does not depend on the order in which source files are initialised.
constinit ProcessValue<TMoldTemplateExpander> expander{
    "kern.MoldTemplateExpander", [] { return TMoldTemplateExpander(&MoldDefaultExpandTemplate); }};

TMoldTemplateExpander& Expander() { return *expander; }

// Position of "<name>" in the template, compared without regard to case.
size_t FindNamePlaceholder(const std::string& tmpl) {
    static const std::string placeholder = "<name>";
    if (tmpl.size() < placeholder.size()) return std::string::npos;
    // Adding on the left instead of subtracting on the right avoids unsigned wrap-around for short
    // templates.
    for (size_t i = 0; i + placeholder.size() <= tmpl.size(); ++i) {
        bool match = true;
        for (size_t j = 0; j < placeholder.size() && match; ++j) {
            char c = tmpl[i + j];
            // Only the template is lowered, as the placeholder is lower case already. "T<Name>"
            // therefore matches at position 1.
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
            match = c == placeholder[j];
        }
        if (match) return i;
    }
    return std::string::npos;
}

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

// Gives one output character for each code point, not for each byte, so an accented letter becomes
// a single "_". "1st Item" becomes "_st_Item"; an empty name stays empty.
std::string MoldSanitizeName(const std::string& name) {
    std::string result;
    result.reserve(name.size());
    bool first = true;
    for (char32_t c : text::Decode(name)) {
        // A digit is kept except in first place, where an identifier can't have one.
        bool keep = IsAsciiLetter(c) || c == U'_' || (!first && IsAsciiDigit(c));
        result.push_back(keep ? static_cast<char>(c) : '_');
        first = false;
    }
    return result;
}

// Replaces each placeholder by the sanitized name and ignores the kind of name asked for:
// "T<Name>" with "Order Line" gives "TOrder_Line".
std::string MoldDefaultExpandTemplate(const std::string& tmpl, const std::string& name, int) {
    std::string result = tmpl;
    const std::string replacement = MoldSanitizeName(name);
    // The replacement holds only letters, digits and "_", so it can never
    // form a new placeholder; the loop ends.
    for (size_t pos = FindNamePlaceholder(result); pos != std::string::npos;
         pos = FindNamePlaceholder(result)) {
        // 6 is the length of "<name>"; both must change together.
        result.replace(pos, 6, replacement);
    }
    return result;
}

void SetMoldTemplateExpander(TMoldTemplateExpander expander) {
    // An empty function restores the default, so Expand can call the expander without testing it.
    Expander() = expander ? std::move(expander) : TMoldTemplateExpander(&MoldDefaultExpandTemplate);
}

const TMoldTemplateExpander& GetMoldTemplateExpander() { return Expander(); }

// ---------------------------------------------------------------------------
// TMoldElement

TMoldElement::~TMoldElement() = default;

// Goes through the installed expander at each call, so a new name or another expander shows at
// once and nothing has to be recomputed.
std::string TMoldElement::Expand(const std::string& tmpl, int kind) const {
    return GetMoldTemplateExpander()(tmpl, name_, kind);
}

void TMoldElement::SetName(const std::string& value) { Assign(name_, value); }
void TMoldElement::SetCodeName(const std::string& value) { Assign(codeName_, value); }
void TMoldElement::SetExpressionName(const std::string& value) { Assign(expressionName_, value); }
void TMoldElement::SetPMapperName(const std::string& value) { Assign(pmapperName_, value); }
void TMoldElement::SetPersistent(bool value) { Assign(persistent_, value); }

// The element's own flag alone. Classes, attributes, methods and roles override this to take their
// surroundings into account.
bool TMoldElement::GetEffectivePersistent() const { return persistent_; }

std::string TMoldElement::GetExpandedExpressionName() const {
    return Expand(expressionName_, MoldNameKindExpression);
}

std::string TMoldElement::ExpandedCodeName() const { return Expand(codeName_, MoldNameKindCode); }

bool TMoldElement::HasDefaultPMapper() const { return text::SameText(pmapperName_, "<default>"); }

// ---------------------------------------------------------------------------
// TMoldElementList

namespace {

// The key is read from the element itself, so the index has to be told through NameChanged when a
// name changes; otherwise the element stays filed under its old one.
class TNameIndex : public TKernStringHashIndex {
protected:
    std::string ItemAsKeyString(TObject* item) const override {
        return static_cast<TMoldElement*>(item)->GetName();
    }
};

// Files elements by their address, which answers membership without a walk through the list.
class TObjectIndex : public TKernObjectHashIndex {
protected:
    const void* ItemAsKeyObject(TObject* item) const override { return item; }
};

}  // namespace

TMoldElementList::TMoldElementList(bool ownsElements) {
    SetOwnsEntries(ownsElements);
    // The order of these two calls is fixed: FindByName casts index 0 to the name index and
    // IncludesElement casts index 1 to the object index.
    AddIndex(std::make_unique<TNameIndex>());
    AddIndex(std::make_unique<TObjectIndex>());
}

TMoldElementList::~TMoldElementList() = default;

TMoldElement* TMoldElementList::GetElement(int index) const {
    return static_cast<TMoldElement*>(Items(index));
}

TMoldElement* TMoldElementList::FindByName(const std::string& name) const {
    return static_cast<TMoldElement*>(static_cast<TNameIndex*>(Indexes(0))->FindByString(name));
}

bool TMoldElementList::IncludesElement(const TMoldElement* element) const {
    return element && static_cast<TObjectIndex*>(Indexes(1))->FindByObject(element) != nullptr;
}

int TMoldElementList::IndexOf(const TMoldElement* element) const {
    return TKernIndexableList::IndexOf(const_cast<TMoldElement*>(element));
}

void TMoldElementList::Add(TMoldElement* element) { TKernIndexableList::Add(element); }

// Takes the element out without deleting it. Element destructors call this on themselves, so an
// owning list must give up ownership for the moment of removal, or the object would be deleted
// twice. An element that is not in the list is ignored.
void TMoldElementList::RemoveWithoutFree(TMoldElement* element) {
    int i = IndexOf(element);
    if (i < 0) return;
    bool owns = GetOwnsEntries();
    SetOwnsEntries(false);
    RemoveByIndex(i);
    SetOwnsEntries(owns);
}

void TMoldElementList::NameChanged(TMoldElement* element) {
    // An element may report a change while it is not in this list, and the index must not be asked
    // to refile an entry it doesn't have.
    if (IncludesElement(element)) Indexes(0)->ItemChanged(element);
}

// Tries prefix1, prefix2 and so on and returns the first name not taken. With Class1 and Class3
// present the result is Class2, so numbers of deleted elements come back into use.
std::string TMoldElementList::MakeUniqueName(const std::string& prefix) const {
    for (int n = 1;; ++n) {
        std::string candidate = Format("%s%d", {prefix, n});
        if (!FindByName(candidate)) return candidate;
    }
}

// The loop relies on each destructor removing its element from this list; an element type that
// failed to do so would keep the count from falling.
void TMoldElementList::FreeAll() {
    while (Count() > 0) delete GetElement(Count() - 1);
}

// ---------------------------------------------------------------------------
// TMoldModel

TMoldModel::TMoldModel() {
    name_ = "BusinessClasses";
    // The class enters itself in classes_, so the pointer here is not a second owner. The name is
    // "BusinessClassesRoot" until it is changed.
    rootClass_ = new TMoldClass(this, Format("%sRoot", {name_}));
    // The fields are written directly, without the setters and their change reports.
    rootClass_->tableName_ = "KERN_OBJECT";
    rootClass_->tableMapping_ = TMoldClass::MappingOwnTable;
    rootClass_->classId_ = 0;
    // Creating the root reported a change, so the flag is cleared last and a new model starts
    // unmodified.
    modified_ = false;
}

TMoldModel::~TMoldModel() {
    // Silences onChange_, since the destructors called below report changes and a listener would
    // see a half-destroyed model.
    destroying_ = true;
    // Associations go first: their roles leave the classes' lists and the link classes are
    // released while the classes still exist.
    associations_.FreeAll();
    classes_.FreeAll();
}

void TMoldModel::SetModified(bool value) {
    modified_ = value;
    // Listeners are told at each call with true, even if the flag was set before; clearing it is
    // silent.
    if (value && onChange_ && !destroying_) onChange_();
}

TMoldClass* TMoldModel::FindOrCreateClass(const std::string& name) {
    if (TMoldClass* found = classes_.Find(name)) return found;
    auto* created = new TMoldClass(this, name);
    // Marks a class known by name only, until its definition sets a real mapping.
    created->SetTableMapping(TMoldClass::MappingPlaceholder);
    return created;
}

TMoldClass* TMoldModel::GetClassById(int32_t classId) const {
    for (int i = 0; i < classes_.Count(); ++i)
        if (classes_.Get(i)->GetClassId() == classId) return classes_.Get(i);
    return nullptr;
}

// Returns the smallest number from 0 that no class has. Numbers below the candidate, meaning
// negatives and duplicates, are skipped, and the first gap ends the search: 0, 1, 1, 3 gives 2.
int32_t TMoldModel::FirstFreeClassId() const {
    std::vector<int32_t> used;
    used.reserve(classes_.Count());
    for (int i = 0; i < classes_.Count(); ++i) used.push_back(classes_.Get(i)->GetClassId());
    std::sort(used.begin(), used.end());
    int32_t candidate = 0;
    for (int32_t id : used) {
        if (id < candidate) continue;
        if (id > candidate) break;
        ++candidate;
    }
    return candidate;
}

// Swaps a class with its superclass whenever the superclass stands later, then starts again,
// because the swap moved both. With C below B below A, the list C, B, A goes through B, C, A and
// A, C, B to A, B, C. It ends because SetSuperClass lets no cycle arise.
void TMoldModel::SortClassesSuperclassFirst() {
    bool exchanged = true;
    while (exchanged) {
        exchanged = false;
        for (int i = 0; i < classes_.Count(); ++i) {
            TMoldClass* super = classes_.Get(i)->GetSuperClass();
            if (!super) continue;
            int j = classes_.IndexOf(super);
            if (j > i) {
                classes_.Exchange(i, j);
                exchanged = true;
                break;
            }
        }
    }
}

// ---------------------------------------------------------------------------
// TMoldClass

TMoldClass::TMoldClass(TMoldModel* model) : model_(model) {
    // The name must be set before Init, which files the class under it.
    name_ = model_->classes_.MakeUniqueName("Class");
    Init();
}

TMoldClass::TMoldClass(TMoldModel* model, const std::string& name) : model_(model) {
    name_ = name;
    Init();
}

void TMoldClass::Init() {
    codeName_ = "T<Name>";
    // The number is chosen before the class enters the list, so that its own classId_ is not
    // counted as used.
    classId_ = model_->FirstFreeClassId();
    model_->classes_.Add(this);
    model_->Changed();
}

TMoldClass::~TMoldClass() {
    // Subclasses move up to this class's superclass.
    while (subClasses_.Count() > 0) subClasses_.Get(subClasses_.Count() - 1)->SetSuperClass(superClass_);
    // Going through the association's setter clears both sides of the link.
    if (linkAssociation_) linkAssociation_->SetLinkClass(nullptr);
    if (superClass_) superClass_->subClasses_.RemoveWithoutFree(this);
    superClass_ = nullptr;
    // The members go while the class is still in the model's list, because their destructors call
    // back into it through Changed. Deleting a role also takes it out of its association, which is
    // left with one end fewer.
    attributes_.FreeAll();
    methods_.FreeAll();
    roles_.FreeAll();
    if (model_->rootClass_ == this) model_->rootClass_ = nullptr;
    // Leaving the model's list comes last, after the steps that still refer to the class.
    model_->classes_.RemoveWithoutFree(this);
    model_->Changed();
}

void TMoldClass::SetName(const std::string& value) {
    if (value == name_) return;
    // A code name that merely repeats the name follows a renaming: Order/Order becomes
    // Invoice/Invoice. A template such as "T<Name>" is left alone, as it picks up the new name
    // when expanded.
    if (codeName_ == name_) codeName_ = value;
    name_ = value;
    Changed();
}

void TMoldClass::Changed() {
    model_->classes_.NameChanged(this);
    // The superclass's list of subclasses has a name index of its own, which needs refreshing too.
    if (superClass_) superClass_->subClasses_.NameChanged(this);
    model_->Changed();
}

// A class counts as its own ancestor, and SetSuperClass depends on that to refuse a class as its
// own superclass. A null ancestor gives false.
bool TMoldClass::InheritsFrom(const TMoldClass* ancestor) const {
    for (const TMoldClass* c = this; c; c = c->superClass_)
        if (c == ancestor) return true;
    return false;
}

void TMoldClass::SetSuperClass(TMoldClass* value) {
    if (value == superClass_) return;
    // Tested before anything is changed, so a refused assignment leaves both classes as they were.
    if (value && value->InheritsFrom(this)) throw EKern("Attempt to make recursive assignment");
    if (superClass_) superClass_->subClasses_.RemoveWithoutFree(this);
    superClass_ = value;
    if (superClass_) superClass_->subClasses_.Add(this);
    Changed();
}

// A link class is persistent only together with its association. An abstract class has no objects
// of its own, so it counts as persistent only if some subclass, searched downward, does.
bool TMoldClass::GetEffectivePersistent() const {
    if (!persistent_) return false;
    if (linkAssociation_ && !linkAssociation_->GetEffectivePersistent()) return false;
    if (abstract_) {
        for (int i = 0; i < subClasses_.Count(); ++i)
            if (subClasses_.Get(i)->GetEffectivePersistent()) return true;
        return false;
    }
    return true;
}

// Class names start with an upper-case letter in expressions and member names with a lower-case
// one; the rest of the name is left as it is.
std::string TMoldClass::GetExpandedExpressionName() const {
    std::string result = TMoldElement::GetExpandedExpressionName();
    if (!result.empty()) result[0] = AsciiUpper(result[0]);
    return result;
}

std::string TMoldClass::ApplyNameHook() const { return Expand(tableName_, MoldNameKindStorage); }

std::string TMoldClass::IncludeFileName() const {
    // A file named explicitly wins over the one derived from the model's code name.
    if (!includeFile_.empty()) return includeFile_;
    return model_->ExpandedCodeName() + ".inc";
}

// Upward, it climbs from this class to the first one with its own table. Otherwise it looks
// between the asking class and this one, with the table nearest the top winning. Take C below B
// below A, with A asking, A's mapping yielding nothing and B having its own table: called on C, it
// climbs to A, gets "", and B's table is returned.
std::string TMoldClass::FindDefiningTable(const TMoldClass* asking, bool upward) const {
    if (upward) {
        switch (tableMapping_) {
            case MappingOwnTable: return ApplyNameHook();
            case MappingSuperTable: return superClass_ ? superClass_->FindDefiningTable(asking, true) : "";
            // A class without a table can't be where an upward search arrives, so this is an
            // internal error and not an empty result.
            case MappingNoTable: throw EKernInternal("TMoldClass.FindDefiningTable: Illegal Mapping");
            default: return "";
        }
    }
    // The climb has reached the asking class, whose own mapping decides; from here the search may
    // only go further up.
    if (asking == this) {
        switch (tableMapping_) {
            case MappingOwnTable: return ApplyNameHook();
            case MappingSuperTable: return superClass_ ? superClass_->FindDefiningTable(asking, true) : "";
            default: return "";
        }
    }
    std::string result = superClass_ ? superClass_->FindDefiningTable(asking, false) : "";
    // This class's table counts only when nothing above supplied one. If the asking class is not
    // an ancestor, the climb passes it by and runs to the top.
    if (result.empty() && tableMapping_ == MappingOwnTable) result = ApplyNameHook();
    return result;
}

// ---------------------------------------------------------------------------
// Members

TMoldModel* TMoldMember::GetModel() const { return ownerClass_ ? ownerClass_->GetModel() : nullptr; }

std::string TMoldMember::GetExpandedExpressionName() const {
    std::string result = TMoldElement::GetExpandedExpressionName();
    if (!result.empty()) result[0] = AsciiLower(result[0]);
    return result;
}

std::string TMoldMember::ApplyNameHook() const { return Expand(columnName_, MoldNameKindStorage); }

namespace {

// An attribute or method enters its class's list (under its unique default
// name, given before) and leaves it when destroyed.
void EnterClassList(TMoldElement* element, TMoldElementList& list, TMoldClass* owner) {
    list.Add(element);
    owner->Changed();
}

void LeaveClassList(TMoldElement* element, TMoldElementList& list, TMoldClass* owner) {
    list.RemoveWithoutFree(element);
    owner->Changed();
}

}  // namespace

TMoldAttribute::TMoldAttribute(TMoldClass* owner) {
    // Assigned in the body because the field belongs to the base class, which an initialiser list
    // can't set from here.
    ownerClass_ = owner;
    // The default name has to be unique and set before the list files the attribute under it.
    name_ = owner->GetAttributes().MakeUniqueName("Attribute");
    EnterClassList(this, owner->GetAttributes(), owner);
}

// Uses the owner, so the class must still be alive; its destructor therefore frees the members in
// its body.
TMoldAttribute::~TMoldAttribute() { LeaveClassList(this, ownerClass_->GetAttributes(), ownerClass_); }

bool TMoldAttribute::GetEffectivePersistent() const {
    return persistent_ && ownerClass_->GetEffectivePersistent();
}

// Refreshes the attribute's own index entry first, then lets the class pass the change on to the
// model.
void TMoldAttribute::Changed() {
    ownerClass_->GetAttributes().NameChanged(this);
    ownerClass_->Changed();
}

TMoldMethod::TMoldMethod(TMoldClass* owner) : ownerClass_(owner) {
    name_ = owner->GetMethods().MakeUniqueName("Method");
    EnterClassList(this, owner->GetMethods(), owner);
}

TMoldMethod::~TMoldMethod() { LeaveClassList(this, ownerClass_->GetMethods(), ownerClass_); }

TMoldModel* TMoldMethod::GetModel() const { return ownerClass_->GetModel(); }

bool TMoldMethod::GetEffectivePersistent() const {
    return persistent_ && ownerClass_->GetEffectivePersistent();
}

void TMoldMethod::Changed() {
    ownerClass_->GetMethods().NameChanged(this);
    ownerClass_->Changed();
}

// Raises on any value. The text reader accordingly reads no such name for methods, nor for
// associations, which refuse it in the same way.
void TMoldMethod::SetPMapperName(const std::string&) {
    throw EKern(Format("%s: PMapperName can not be set. Class not persistent", {ClassName()}));
}

// ---------------------------------------------------------------------------
// TMoldAssociation

TMoldAssociation::TMoldAssociation(TMoldModel* model) : model_(model) {
    name_ = model_->associations_.MakeUniqueName("Association");
    model_->associations_.Add(this);
    model_->Changed();
}

TMoldAssociation::~TMoldAssociation() {
    // The link class survives the association and merely loses its pointer back, which would
    // otherwise dangle.
    if (linkClass_) linkClass_->linkAssociation_ = nullptr;
    linkClass_ = nullptr;
    // The ends belong to the association and, on deletion, also leave the lists of their classes.
    roles_.FreeAll();
    model_->associations_.RemoveWithoutFree(this);
    model_->Changed();
}

void TMoldAssociation::Changed() {
    model_->associations_.NameChanged(this);
    model_->Changed();
}

void TMoldAssociation::SetPMapperName(const std::string&) {
    throw EKern(Format("%s: PMapperName can not be set. Class not persistent", {ClassName()}));
}

void TMoldAssociation::SetLinkClass(TMoldClass* value) {
    // The check comes before the current link class is let go, so that a
    // refused assignment leaves the association as it was.
    if (value && value->linkAssociation_ && value->linkAssociation_ != this)
        throw EKern("Class is already relation class for another association");
    if (value == linkClass_) return;
    if (linkClass_) linkClass_->linkAssociation_ = nullptr;
    linkClass_ = value;
    // linkClass_ and linkAssociation_ must point at each other; the persistence test and the
    // destructors on both sides rely on it.
    if (linkClass_) linkClass_->linkAssociation_ = this;
    Changed();
}

// ---------------------------------------------------------------------------
// TMoldRole

TMoldRole::TMoldRole(TMoldAssociation* association) {
    // Named from the association's list, as no owner class is known yet; SetOwnerClass adds the
    // role to its class's list later.
    name_ = association->GetRoles().MakeUniqueName("Role");
    association_ = association;
    association_->GetRoles().Add(this);
    association_->Changed();
}

// A role stands in two lists and has to leave both, whichever side deletes it.
TMoldRole::~TMoldRole() {
    if (ownerClass_) {
        ownerClass_->GetRoles().RemoveWithoutFree(this);
        ownerClass_->Changed();
    }
    if (association_) {
        association_->GetRoles().RemoveWithoutFree(this);
        association_->Changed();
    }
}

// The association is asked first, because a role may have no owner class.
TMoldModel* TMoldRole::GetModel() const {
    if (association_) return association_->GetModel();
    return TMoldMember::GetModel();
}

void TMoldRole::SetAssociation(TMoldAssociation* value) {
    if (value == association_) return;
    if (association_) association_->GetRoles().RemoveWithoutFree(this);
    association_ = value;
    if (association_) association_->GetRoles().Add(this);
    Changed();
}

void TMoldRole::SetOwnerClass(TMoldClass* value) {
    if (value == ownerClass_) return;
    if (ownerClass_) {
        ownerClass_->GetRoles().RemoveWithoutFree(this);
        // The old class is told here, since Changed below reaches only the new one.
        ownerClass_->Changed();
    }
    ownerClass_ = value;
    if (ownerClass_) ownerClass_->GetRoles().Add(this);
    Changed();
}

// Null for a role without an association or without a partner. The first end gets the second, and
// any other end gets the first.
TMoldRole* TMoldRole::GetOtherEnd() const {
    if (!association_) return nullptr;
    const TMoldRoleList& roles = association_->GetRoles();
    if (roles.Count() == 0) return nullptr;
    if (roles.Get(0) == this) return roles.Count() > 1 ? roles.Get(1) : nullptr;
    return roles.Get(0);
}

// An end needs both classes to be persistent, its own and the one opposite, besides its own flag
// and its association's. An end with no partner, or whose partner has no class, is not persistent.
bool TMoldRole::GetEffectivePersistent() const {
    if (!persistent_) return false;
    if (!ownerClass_ || !ownerClass_->GetEffectivePersistent()) return false;
    TMoldRole* other = GetOtherEnd();
    if (!other || !other->GetOwnerClass() || !other->GetOwnerClass()->GetEffectivePersistent()) return false;
    return !association_ || association_->GetEffectivePersistent();
}

// Both lists file the role by name, so both indexes are refreshed. With an owner class and an
// association set, the model hears of one change twice.
void TMoldRole::Changed() {
    if (ownerClass_) {
        ownerClass_->GetRoles().NameChanged(this);
        ownerClass_->Changed();
    }
    if (association_) {
        association_->GetRoles().NameChanged(this);
        association_->Changed();
    }
}

}  // namespace kalmor
