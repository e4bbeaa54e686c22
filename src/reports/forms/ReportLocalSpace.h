#pragma once
// A report's own object space (mdlLocal, sysLocal): a small model of the
// report's (the root class BusinessClassesRoot and classes below it, each
// with its attributes), a space on it that is not persistent (no database,
// no session), and the objects the report makes there for its sums and
// overviews. The space and its objects are freed with the owner; nothing
// of it reaches the session's object space or its database.
//
// The program's expression language knows only the business model, so the
// labels of the report read the members of these objects themselves: one
// member by name, or a sum or difference of members
// ("kostenOffen + kostenVerrechnet").
#include <memory>
#include <string>
#include <vector>

#include "base/Variant.h"

namespace kalmor {

class TKernIndirectElement;
class TKernModel;
class TKernObject;
class TKernSystem;
class TQRKernLabel;

// An attribute of a local class: its name and its type ("XonString",
// "Integer", "XonCurrency").
struct TLocalAttribute {
    std::string Name;
    std::string Type;
};
struct TLocalClass {
    std::string Name;
    std::vector<TLocalAttribute> Attributes;
};

class TReportLocalSpace {
public:
    // The first class is the root class "BusinessClassesRoot" (its
    // attributes may be none); the others derive from it.
    TReportLocalSpace(const std::string& modelName, const std::vector<TLocalClass>& classes);
    ~TReportLocalSpace();
    TReportLocalSpace(const TReportLocalSpace&) = delete;
    TReportLocalSpace& operator=(const TReportLocalSpace&) = delete;

    TKernModel& Model() const { return *mdlLocal_; }
    TKernSystem* System() const { return sysLocal_; }
    // A new object of the local class (by its name).
    TKernObject* New(const std::string& className);
    // Deletes every object New made, for a new run.
    void Clear();
    const std::vector<TKernObject*>& Objects() const { return objects_; }

private:
    std::unique_ptr<TKernModel> mdlLocal_;
    TKernSystem* sysLocal_ = nullptr;
    std::vector<TKernObject*> objects_;
};

// The text of the model (one line each) that SetModelAsStrings reads.
std::vector<std::string> LocalModelText(const std::string& modelName, const std::vector<TLocalClass>& classes);

// The value of a member of a local object, or of a sum or difference of
// its members: integers add up as an integer, amounts as an amount (a null
// member counts 0); a single text member gives its text; empty without
// such a member, and empty with a withheld member (WithheldValues.h), when
// withheld is set.
Variant LocalValue(TKernObject* object, const std::string& expression, bool* withheld = nullptr);
// Sets the member of the local object (an integer, amount or text).
void SetLocal(TKernObject* object, const std::string& member, const Variant& value);

// The label reads its expression on a local object: the band's current
// object, or `on` when given. A single member is handed to the engine as
// it is; a sum as a new value of its kind, a withheld value for a sum of a
// withheld member.
void ReadLocally(TQRKernLabel& label, TKernObject* on = nullptr);

}  // namespace kalmor
