#pragma once
// A data pipeline of a designable report over the object space: a cursor
// over the objects that its expression yields on its root (the current
// object of its master pipeline, or the root it was given), with fields
// that are OCL expressions on the current object.
//
// A pipeline publishes two variables in the report's evaluator, named after
// it: "var<Name>" (the current object, or nothing) and "var<Name>List" (its
// list). Its expression may use the variables of the other pipelines of the
// report; open finds them (PCRE2: "var([A-Z][A-Za-z_0-9]*)" and the same with
// "List" that name a pipeline of the report), and the list is built again
// whenever one of them changed since it was built (a new current object, a
// new list), on the next question of the cursor.
//
// Cursor: open (the list is built by the first question), first, last,
// move by N (stops at the last record and sets at-end, or at the first),
// bookmarks (index + 1), at beginning, at end. Fields: the element of the
// field's expression on the current object; its text (representation 1),
// its value (attributes that are not null), whether it is null, and its
// number. A field is evaluated lazily: on its first question for the
// current record, again only after a move or when a pipeline whose variable
// it names ("var<Name>", "var<Name>List") changed. An error of its
// evaluation raises EDatabaseError "Error on calculating field '<field>',
// expression '<expression>' (<message>)".
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernElement;
class TKernIndirectElement;
class TKernObject;
class TKernObjectList;
class TKernOcl;

class TKernPipeline {
public:
    // The evaluator is the report's: the pipelines declare their variables
    // in it, and every expression is evaluated through it.
    TKernPipeline(std::string name, TKernOcl* engine);
    ~TKernPipeline();
    TKernPipeline(const TKernPipeline&) = delete;
    TKernPipeline& operator=(const TKernPipeline&) = delete;

    const std::string& Name() const { return name_; }
    void SetExpression(std::string expression) { expression_ = std::move(expression); }
    void SetRoot(TKernElement* root) { root_ = root; }
    void SetMaster(TKernPipeline* master) { master_ = master; }
    // A field: its name and its expression (the name when empty).
    void AddField(const std::string& name, const std::string& expression);

    // The pipelines of the report, among which variables are looked up.
    void Open(const std::vector<TKernPipeline*>& report);
    void Close();
    bool IsActive() const { return active_; }

    bool AtBeginning();
    bool AtEnd();
    void First();
    void Last();
    int MoveBy(int n);
    int GetBookmark() const { return active_ ? index_ + 1 : 0; }
    void GotoBookmark(int bookmark);

    TKernObject* Current() const { return current_; }
    TKernObjectList* List() const;
    int Count() const;
    // The variable sources found by open, in their order ("" is the master).
    std::vector<std::string> Sources() const;

    std::string FieldAsText(const std::string& field);
    Variant FieldValue(const std::string& field);
    bool FieldIsNull(const std::string& field);
    double FieldAsNumber(const std::string& field);
    // The data type of the field: the kind of its attribute's values
    // (Boolean, Int32, Double, Currency, DateTime, String), Null for
    // anything else and without an element.
    VarKind FieldKind(const std::string& field);

private:
    struct Source {
        std::string Name;
        const void* Seen = nullptr;
    };
    struct FieldSlot {
        std::string Name;
        std::string Expression;
        std::vector<Source> Sources;  // the pipelines of the report it names
        std::unique_ptr<TKernIndirectElement> Value;
        bool OutOfDate = true;
    };

    void RefreshIfNeeded();
    bool CheckSources();
    bool CheckSources(std::vector<Source>& sources) const;
    void AddSources(const std::string& expression, std::vector<Source>& sources) const;
    void Rebuild();
    void UpdateCurrent(bool always = false);
    const void* PresentValue(const Source& source) const;
    TKernPipeline* Find(const std::string& name) const;
    // The field's element on the current object, derived when out of date;
    // none without a field of that name or without a current object.
    TKernElement* FieldElement(const std::string& field);

    std::string name_;
    TKernOcl* engine_;
    std::string expression_;
    TKernElement* root_ = nullptr;
    TKernPipeline* master_ = nullptr;
    std::vector<std::pair<std::string, std::string>> fields_;
    std::vector<FieldSlot> fieldValues_;  // built on the first field question

    bool active_ = false;
    bool refreshPending_ = false;
    bool atBeginning_ = true;
    bool atEnd_ = false;
    int index_ = 0;
    TKernObject* current_ = nullptr;
    std::unique_ptr<TKernIndirectElement> list_;  // owns the list of the last rebuild
    std::vector<Source> sources_;
    std::vector<TKernPipeline*> report_;
};

}  // namespace kalmor
