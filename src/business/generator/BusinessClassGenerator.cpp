// Writes the generated business-class layer from the business model text:
//   kalmor_business_generator <model text> <output folder> <unit>...
// The output folder receives business/BusinessClasses.h (every class), one
// <unit>.cpp per include file of the model (accessors, derive wiring, the
// class-token dispatch, the bodies of abstract operations), one
// <unit>Defaults.cpp with the default bodies of its operations and derive
// methods, BusinessClassesInstall.cpp (factories and the installer),
// BusinessModelText.cpp (the text itself) and DefaultBodies.txt (the
// operations and derive methods whose default raises "not implemented").
// Default bodies are weak definitions: the library is linked whole, so a
// hand-written body anywhere in it wins at link time, however it is written.
// Files whose content did not change are left untouched, so that nothing is
// compiled again for nothing.
//
//   kalmor_business_generator --missing <DefaultBodies.txt> <symbol list> <output>
// writes the defaults that no hand-written body replaces: the symbol list is
// the demangled listing of the built library's defined symbols ("nm -C
// --defined-only"); a body is hand-written when its function is a strong
// text symbol there.
//
// src/business/model/BusinessClasses.bld is the business model text (VERSION 16, root
// "BusinessClassesRoot" with class id 35), data the program carries; model/README.md records the
// choices made in it where the descriptions leave details open. Class ids are stored in databases:
// never change or reuse one.
//
// kalmor_business_generator (generator/, on our own model reader and run-time model) is built
// first and writes the generated layer into the build tree at build time:
// business/BusinessClasses.h (one class T<Name> per model class with the model's inheritance), one
// unit per include file of the model, the installer and the model text itself
// (BusinessModelText(); BusinessClassNames() gives the registration order). Generated sources are
// never committed or edited. kalmor_business_generated compiles them together with the
// hand-written .cpp files of src/business; it is self-registering: at registry start level
// KernStartGeneratedCode it registers its installer under "BusinessClasses", and it registers a
// class factory for every class once.
//
// Hand-written bodies: the generator writes the default body of every operation and derive method
// as a weak definition into <unit>Defaults.cpp; the library is linked whole, so a hand-written
// definition anywhere in it wins, however it is laid out. A default raises
// EKernFeatureNotImplementedYet ("TClass.Operation: not implemented"), an override calls the
// inherited operation, and a dispatch-4 operation always raises EAbstractError (strong, in the
// unit). Every build writes MissingBodies.txt into the build folder of src/business: the
// operations and derive methods whose default no hand-written body replaces (found from the strong
// symbols of the built library). Every generated class declares its destructor first and defines
// it in its unit, so that its vtable never lands beside a default body. The generator refuses
// unknown signature types, include files that are no unit of the build (the unit list in
// src/business/CMakeLists.txt) and generated names that are also model operations.
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exception.h"
#include "kern/KernRTInfo.h"
#include "kern/KernRegistries.h"
#include "kern/MoldBLDRW.h"
#include "kern/MoldModel.h"

namespace fs = std::filesystem;
using namespace kalmor;

namespace {

[[noreturn]] void Fail(const std::string& message) { throw std::runtime_error(message); }

// Framework classes that signatures may name; they are passed as pointers.
const std::set<std::string> kFrameworkClasses = {"TObject",       "TKernElement",    "TKernObject",
                                                 "TKernMember",   "TKernSubscriber", "TKernObjectList",
                                                 "TKernSingleLink", "TKernObjectReference", "TKernMultiLink",
                                                 "TKernDerivedElementSubscriber", "TKernIndirectElement",
                                                 "TKernValueTypeInfo"};

std::string Trim(const std::string& s) {
    size_t b = 0, e = s.size();
    while (b < e && std::isspace(static_cast<unsigned char>(s[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(s[e - 1]))) --e;
    return s.substr(b, e - b);
}

std::vector<std::string> Split(const std::string& s, char sep) {
    std::vector<std::string> parts;
    std::string cur;
    for (char c : s) {
        if (c == sep) {
            parts.push_back(cur);
            cur.clear();
        } else {
            cur += c;
        }
    }
    parts.push_back(cur);
    return parts;
}

std::string Lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

struct Param {
    std::string mode;  // "", "var", "const", "out"
    std::string name;
    std::string type;
    std::string defaultValue;
};

struct Method {
    const TMoldMethod* model;
    std::string name;
    std::vector<Param> params;
    std::string returnType;  // model notation, empty for a procedure
};

struct Member {
    int index;
    std::string name;         // model name
    std::string code;         // expanded code name
    std::string memberClass;  // C++ class of the member
    bool singleEnd = false;
    bool derivedList = false;
    std::string target;       // generated class of a single end's target
};

struct Class {
    TMoldClass* model = nullptr;
    TKernClassRTInfo* info = nullptr;
    std::string code, base, unit;
    std::vector<Member> members;  // own members
    std::vector<Member> derived;  // own members derived in code, member order
    std::vector<Method> methods;
};

class Generator {
public:
    Generator(std::vector<std::string> lines, std::vector<std::string> units)
        : lines_(std::move(lines)), units_(std::move(units)) {}

    void Run(const fs::path& out);

private:
    void Collect();
    std::string CppType(const std::string& modelType, bool param, const std::string& mode) const;
    std::string Signature(const Method& m, bool withNames, bool withDefaults) const;
    std::string ReturnType(const Method& m) const { return m.returnType.empty() ? "void" : CppType(m.returnType, false, ""); }
    const Class* FindOverridden(const Class& c, const std::string& name) const;
    std::string Header() const;
    std::string Unit(const std::string& unit) const;
    std::string Defaults(const std::string& unit) const;
    std::string DefaultList() const;
    std::string Install() const;
    std::string ModelText() const;

    std::vector<std::string> lines_;
    std::vector<std::string> units_;
    std::unique_ptr<TMoldModel> model_;
    std::unique_ptr<TKernSystemRTInfo> rt_;
    std::vector<Class> classes_;
    std::map<std::string, size_t> byCode_;
};

// A class operation that subclasses may override: reached for a class token
// through the generated "<Operation>Of".
bool IsVirtualClassOperation(const Method& m) {
    return m.model->GetIsClassMethod() && (m.model->GetDispatch() == 1 || m.model->GetDispatch() == 4);
}

std::vector<Param> ParseSignature(const std::string& text, const std::string& where) {
    std::vector<Param> params;
    std::string s = Trim(text);
    if (s.empty()) return params;
    if (s.front() != '(' || s.back() != ')') Fail(where + ": signature must be enclosed in parentheses: " + text);
    s = s.substr(1, s.size() - 2);
    if (Trim(s).empty()) return params;
    for (const std::string& group : Split(s, ';')) {
        std::string g = Trim(group);
        std::string mode;
        for (const char* m : {"var ", "const ", "out "}) {
            if (Lower(g).rfind(m, 0) == 0) {
                mode = Trim(std::string(m));
                g = Trim(g.substr(std::string(m).size()));
            }
        }
        const size_t colon = g.find(':');
        if (colon == std::string::npos) Fail(where + ": parameter without type: " + group);
        std::string type = Trim(g.substr(colon + 1)), def;
        if (const size_t eq = type.find('='); eq != std::string::npos) {
            def = Trim(type.substr(eq + 1));
            type = Trim(type.substr(0, eq));
        }
        for (const std::string& n : Split(g.substr(0, colon), ',')) params.push_back({mode, Trim(n), type, def});
    }
    return params;
}

// The requested events of subscriptions by their names.
const std::map<std::string, std::string> kRequestNames = {{"8", "RequestReevaluate"}, {"10", "RequestResubscribe"}};

std::string CppDefault(const Param& p) {
    const std::string& value = p.defaultValue;
    if (Lower(p.name) == "requestedevent" && kRequestNames.count(value)) return kRequestNames.at(value);
    const std::string v = Lower(value);
    if (v == "nil") return "nullptr";
    if (v == "true") return "true";
    if (v == "false") return "false";
    if (!value.empty() && value.front() == '\'') return "\"" + value.substr(1, value.size() - 2) + "\"";
    return value;
}

void Generator::Collect() {
    model_ = TMoldBLDRW::ReadModel(lines_);
    // The member indexes do not depend on persistence; a transient run-time
    // model needs no id classes of the persistence layer.
    model_->SetPersistent(false);
    EnsureKernRegistryModulesStarted();
    rt_ = std::make_unique<TKernSystemRTInfo>(*model_);
    const std::set<std::string> units(units_.begin(), units_.end());

    const TMoldClassList& list = model_->GetClasses();
    for (int i = 0; i < list.Count(); ++i) {
        Class c;
        c.model = list.GetClass(i);
        c.info = rt_->FindClassByModelName(c.model->GetName());
        c.code = c.model->ExpandedCodeName();
        c.base = c.model->GetSuperClass() ? c.model->GetSuperClass()->ExpandedCodeName() : "TKernObject";
        std::string inc = c.model->IncludeFileName();
        if (inc.size() > 4 && inc.substr(inc.size() - 4) == ".inc") inc = inc.substr(0, inc.size() - 4);
        if (!units.count(inc)) Fail("class " + c.model->GetName() + ": include file " + inc + " is not a unit of the build");
        c.unit = inc;
        for (int m = c.info->GetFirstOwnMemberIndex(); m < c.info->GetMemberCount(); ++m) {
            TKernMemberRTInfo* mi = c.info->GetMembers().GetMember(m);
            Member mem;
            mem.index = mi->GetMemberIndex();
            mem.name = mi->GetModelName();
            mem.code = mi->GetCodeName();
            mem.memberClass = mi->GetMemberClass()->Name;
            if (mi->IsRole()) {
                auto* role = static_cast<TKernRoleRTInfo*>(mi);
                if (!role->GetIsNavigable() && !role->GetIsLinkRole()) {
                    // Never created in an object that is not stored; no code uses it.
                    continue;
                }
                if (!role->GetIsMulti()) {
                    mem.singleEnd = true;
                    TKernClassRTInfo* target = role->GetClassOfOtherEnd();
                    mem.target = target ? static_cast<TMoldClass*>(list.FindByName(target->GetModelName()))->ExpandedCodeName()
                                        : "TKernObject";
                } else {
                    mem.derivedList = mi->GetIsDerived();
                }
            }
            c.members.push_back(mem);
            if (mi->GetIsDerived()) c.derived.push_back(mem);
        }
        const TMoldMethodList& methods = c.model->GetMethods();
        for (int m = 0; m < methods.Count(); ++m) {
            const TMoldMethod* mm = methods.GetMethod(m);
            Method method{mm, mm->ExpandedCodeName(), ParseSignature(mm->GetSignature(), c.model->GetName() + "." + mm->GetName()),
                          mm->GetReturnType()};
            c.methods.push_back(method);
        }
        byCode_[c.code] = classes_.size();
        classes_.push_back(std::move(c));
    }
    // A generated name must not be the name of a model operation of the
    // class or its superclasses.
    for (const Class& c : classes_) {
        std::set<std::string> operations;
        for (const TMoldClass* s = c.model; s; s = s->GetSuperClass())
            for (const Method& m : classes_[byCode_.at(s->ExpandedCodeName())].methods) operations.insert(m.name);
        auto check = [&](const std::string& name) {
            if (operations.count(name)) Fail(c.model->GetName() + ": generated " + name + " is also a model operation");
        };
        for (const Member& m : c.members) {
            check(m.code + "Member");
            if (m.singleEnd) {
                check(m.code + "Object");
                check("Set" + m.code + "Object");
            }
        }
        for (const Member& m : c.derived) check("Derive" + m.code);
        for (const Method& m : c.methods)
            if (IsVirtualClassOperation(m)) check(m.name + "Of");
    }
    // Check every signature's types now, so that a bad model fails here and
    // not in the compiler.
    for (const Class& c : classes_)
        for (const Method& m : c.methods) {
            for (const Param& p : m.params) (void)CppType(p.type, true, p.mode);
            (void)ReturnType(m);
        }
}

std::string Generator::CppType(const std::string& t, bool param, const std::string& mode) const {
    const std::string l = Lower(t);
    const bool byRef = mode == "var" || mode == "out";
    std::string base;
    bool object = false;
    if (l == "boolean") base = "bool";
    else if (l == "integer" || l == "longint" || l == "tlinkoptype") base = "int32_t";
    else if (l == "double" || l == "float" || l == "extended") base = "double";
    else if (l == "currency") base = "Currency";
    else if (l == "tdatetime") base = "TDateTime";
    else if (l == "string") base = "std::string";
    else if (l == "variant") base = "Variant";
    else if (l == "tclass") base = "TClass";
    else if (l == "tstrings") return "std::vector<std::string>&";
    else if (kFrameworkClasses.count(t) || byCode_.count(t)) {
        base = t + "*";
        object = true;
    } else {
        Fail("unknown type in a signature: " + t);
    }
    if (byRef) return base + "&";
    if (param && !object && (base == "std::string" || base == "Variant")) return "const " + base + "&";
    return base;
}

std::string Generator::Signature(const Method& m, bool withNames, bool withDefaults) const {
    std::string s = "(";
    for (size_t i = 0; i < m.params.size(); ++i) {
        const Param& p = m.params[i];
        if (i) s += ", ";
        s += CppType(p.type, true, p.mode);
        if (withNames) s += " " + p.name;
        if (withDefaults && !p.defaultValue.empty()) s += " = " + CppDefault(p);
    }
    return s + ")";
}

const Class* Generator::FindOverridden(const Class& c, const std::string& name) const {
    for (const TMoldClass* s = c.model->GetSuperClass(); s; s = s->GetSuperClass()) {
        const Class& sc = classes_[byCode_.at(s->ExpandedCodeName())];
        for (const Method& m : sc.methods)
            if (m.name == name) return &sc;
    }
    return nullptr;
}

std::string Generator::Header() const {
    std::ostringstream o;
    o << "#pragma once\n// Generated from the business model text; do not edit.\n"
         "#include <cstdint>\n#include <memory>\n#include <string>\n#include <vector>\n\n"
         "#include \"base/Variant.h\"\n#include \"kern/KernAttributes.h\"\n#include \"kern/KernList.h\"\n"
         "#include \"kern/KernMLString.h\"\n#include \"kern/KernMember.h\"\n#include \"kern/KernMultiLink.h\"\n"
         "#include \"kern/KernObject.h\"\n#include \"kern/KernSubscription.h\"\n#include \"kern/KernValueSet.h\"\n#include \"kern/xonAttributes.h\"\n"
         "#include \"kern/xonValueSets.h\"\n#include \"business/core/BusinessClassSupport.h\"\n#include \"business/users/RightKinds.h\"\n\nnamespace kalmor {\n\n"
         "class TKernValueTypeInfo;\n";
    for (const Class& c : classes_) o << "class " << c.code << ";\n";
    o << "\n// The lines of the business model text.\nconst std::vector<std::string>& BusinessModelText();\n"
         "// The model class names in registration order.\nconst std::vector<std::string>& BusinessClassNames();\n\n";
    for (const Class& c : classes_) {
        o << "class " << c.code << " : public " << c.base << " {\n    KERN_CLASS(" << c.code << ", " << c.base << ")\n"
          << "public:\n    " << c.code << "(TKernClassRTInfo* classInfo, TKernSystem* system) : " << c.base
          << "(classInfo, system) {}\n";
        // The destructor is defined in the unit: the class's vtable is
        // written there, never beside a default body that a hand-written one
        // replaces.
        o << "    ~" << c.code << "() override;\n";
        for (const Member& m : c.members) {
            o << "    " << m.memberClass << "* " << m.code << "Member() const { return BusinessMember<" << m.memberClass
              << ">(this, " << m.index << "); }\n";
            if (m.singleEnd)
                o << "    " << m.target << "* " << m.code << "Object() const;\n    void Set" << m.code << "Object("
                  << m.target << "* value);\n";
        }
        for (const Member& m : c.derived) o << "    virtual void Derive" << m.code << "(TKernElement* member, bool subscribe);\n";
        for (const Method& m : c.methods) {
            const int dispatch = m.model->GetDispatch();
            o << "    ";
            if (m.model->GetIsClassMethod()) o << "static ";
            else if (dispatch == 1 || dispatch == 4) o << "virtual ";
            o << ReturnType(m) << " " << m.name << Signature(m, true, true);
            if (dispatch == 2 && !m.model->GetIsClassMethod()) o << " override";
            o << ";\n";
            if (IsVirtualClassOperation(m)) {
                const std::string sig = Signature(m, true, true);
                o << "    // The operation of the class cls (this class or a subclass).\n    static " << ReturnType(m) << " "
                  << m.name << "Of(TClass cls" << (m.params.empty() ? "" : ", ") << sig.substr(1) << ";\n";
            }
        }
        if (!c.derived.empty()) {
            o << "    void InitializeDerivedMembers() override;\n    void FinalizeDerivedMembers() override;\n"
              << "protected:\n";
            for (const Member& m : c.derived)
                o << "    std::unique_ptr<TKernDerivedElementSubscriber> " << m.code << "Subscriber_;\n";
        }
        o << "};\n\n";
    }
    o << "}  // namespace kalmor\n";
    return o.str();
}

std::string Generator::Unit(const std::string& unit) const {
    std::ostringstream o;
    o << "// Generated from the business model text; do not edit.\n#include \"business/BusinessClasses.h\"\n\n"
         "#include <utility>\n\n#include \"kerncore/KernExceptions.h\"\n#include \"platform/RuntimeErrors.h\"\n\nnamespace kalmor {\n";
    for (const Class& c : classes_) {
        if (c.unit != unit) continue;
        o << "\n// " << c.model->GetName() << "\n";
        for (const Member& m : c.members) {
            if (!m.singleEnd) continue;
            o << m.target << "* " << c.code << "::" << m.code << "Object() const { return BusinessObject<" << m.target
              << ">(" << m.code << "Member()); }\n";
            o << "void " << c.code << "::Set" << m.code << "Object(" << m.target << "* value) { " << m.code
              << "Member()->SetKernObject(value); }\n";
        }
        // An operation without a body always raises.
        for (const Method& m : c.methods)
            if (m.model->GetDispatch() == 4)
                o << ReturnType(m) << " " << c.code << "::" << m.name << Signature(m, false, false)
                  << " { throw EAbstractError(); }\n";
        for (const Method& m : c.methods) {
            if (!IsVirtualClassOperation(m)) continue;
            std::string args;
            for (size_t i = 0; i < m.params.size(); ++i) args += (i ? ", " : "") + m.params[i].name;
            const std::string sig = Signature(m, true, false);
            o << ReturnType(m) << " " << c.code << "::" << m.name << "Of(TClass cls" << (m.params.empty() ? "" : ", ")
              << sig.substr(1) << " {\n    static const std::pair<TClass, " << ReturnType(m) << " (*)"
              << Signature(m, false, false) << "> table[] = {\n";
            for (const Class& d : classes_) {
                bool below = false;
                for (const TMoldClass* s = d.model; s; s = s->GetSuperClass()) below = below || s == c.model;
                if (!below) continue;
                for (const Method& dm : d.methods)
                    if (dm.name == m.name && dm.model->GetIsClassMethod())
                        o << "        {" << d.code << "::StaticClass(), &" << d.code << "::" << m.name << "},\n";
            }
            o << "    };\n    for (TClass k = cls; k; k = k->Parent)\n        for (const auto& entry : table)\n"
              << "            if (entry.first == k) " << (m.returnType.empty() ? "{ entry.second(" + args + "); return; }"
                                                                              : "return entry.second(" + args + ");")
              << "\n    throw EInvalidCast();\n}\n";
        }
        o << c.code << "::~" << c.code << "() = default;\n";
        if (!c.derived.empty()) {
            o << "void " << c.code << "::InitializeDerivedMembers() {\n    " << c.base << "::InitializeDerivedMembers();\n";
            for (const Member& m : c.derived)
                o << "    BusinessWireDerived<" << c.code << ", &" << c.code << "::Derive" << m.code << ", &" << c.code
                  << "::" << m.code << "Subscriber_>(this, " << m.index << ");\n";
            for (const Member& m : c.derived)
                if (m.derivedList) o << "    BusinessAllowDuplicates(this, " << m.index << ");\n";
            o << "}\nvoid " << c.code << "::FinalizeDerivedMembers() {\n";
            for (const Member& m : c.derived)
                o << "    " << m.code << "Subscriber_.reset();\n";
            o << "    " << c.base << "::FinalizeDerivedMembers();\n}\n";
        }
    }
    o << "\n}  // namespace kalmor\n";
    return o.str();
}

// The default bodies: a derive method and an operation the class introduces
// raise "not implemented", an override calls the inherited operation. Every
// one is weak, so that a hand-written body replaces it.
std::string Generator::Defaults(const std::string& unit) const {
    std::ostringstream o;
    o << "// Generated from the business model text; do not edit.\n"
         "// Default bodies, replaced at link time by the hand-written ones.\n"
         "#include \"business/BusinessClasses.h\"\n\nnamespace kalmor {\n";
    for (const Class& c : classes_) {
        if (c.unit != unit) continue;
        o << "\n// " << c.model->GetName() << "\n";
        for (const Member& m : c.derived)
            o << "[[gnu::weak]] void " << c.code << "::Derive" << m.code << "(TKernElement*, bool) { BusinessNotImplemented(\""
              << c.code << ".Derive" << m.code << "\"); }\n";
        for (const Method& m : c.methods) {
            const int dispatch = m.model->GetDispatch();
            if (dispatch == 4) continue;
            o << "[[gnu::weak]] " << ReturnType(m) << " " << c.code << "::" << m.name << Signature(m, dispatch == 2, false)
              << " { ";
            if (dispatch == 2) {
                const Class* over = FindOverridden(c, m.name);
                std::string call = (over ? over->code : c.base) + "::" + m.name + "(";
                for (size_t i = 0; i < m.params.size(); ++i) call += (i ? ", " : "") + m.params[i].name;
                o << (m.returnType.empty() ? "" : "return ") << call << "); }\n";
            } else {
                o << "BusinessNotImplemented(\"" << c.code << "." << m.name << "\"); }\n";
            }
        }
    }
    o << "\n}  // namespace kalmor\n";
    return o.str();
}

// One line per default that raises: "<unit> <class>::<operation>".
std::string Generator::DefaultList() const {
    std::ostringstream o;
    for (const Class& c : classes_) {
        for (const Member& m : c.derived) o << c.unit << " " << c.code << "::Derive" << m.code << "\n";
        for (const Method& m : c.methods)
            if (m.model->GetDispatch() != 4 && m.model->GetDispatch() != 2) o << c.unit << " " << c.code << "::" << m.name << "\n";
    }
    return o.str();
}

std::string Generator::Install() const {
    std::ostringstream o;
    o << "// Generated from the business model text; do not edit.\n#include \"business/BusinessClasses.h\"\n\n"
         "#include \"kern/KernClassFactory.h\"\n#include \"kern/KernRTInfo.h\"\n#include \"kern/KernRegistries.h\"\n\n"
         "namespace kalmor {\n\nconst std::vector<std::string>& BusinessClassNames() {\n"
         "    static const std::vector<std::string> names = {\n";
    for (const Class& c : classes_) o << "        \"" << c.model->GetName() << "\",\n";
    o << "    };\n    return names;\n}\n\nnamespace {\n\nconst bool gFactories = [] {\n";
    for (const Class& c : classes_) o << "    RegisterKernClassFactory(KernObjectClassFactory<" << c.code << ">());\n";
    o << "    return true;\n}();\n\nvoid InstallBusinessClasses(TKernGeneratedClassList& classes) {\n";
    for (const Class& c : classes_)
        o << "    classes.AddClass(\"" << c.model->GetName() << "\", " << c.code << "::StaticClass());\n";
    o << "}\n\nvoid StartBusinessClasses() {\n    (void)gFactories;\n    GeneratedCodes().AddInstaller(\""
      << model_->GetExpandedExpressionName()
      << "\", &InstallBusinessClasses);\n}\n\nconst TKernRegistryModule gModule(KernStartGeneratedCode, &StartBusinessClasses);\n\n"
         "}  // namespace\n\n}  // namespace kalmor\n";
    return o.str();
}

std::string Generator::ModelText() const {
    std::string text;
    for (const std::string& l : lines_) {
        if (l.find(")kalmortext\"") != std::string::npos) Fail("the model text holds the end mark of the raw text");
        text += l + "\n";
    }
    std::ostringstream o;
    o << "// Generated from the business model text; do not edit.\n#include \"business/BusinessClasses.h\"\n\n"
         "namespace kalmor {\n\nconst std::vector<std::string>& BusinessModelText() {\n"
         "    static const std::vector<std::string> lines = [] {\n        static const char* const text = R\"kalmortext("
      << text
      << ")kalmortext\";\n        std::vector<std::string> result;\n        std::string line;\n"
         "        for (const char* p = text; *p; ++p) {\n            if (*p == '\\n') {\n                result.push_back(line);\n"
         "                line.clear();\n            } else {\n                line += *p;\n            }\n        }\n"
         "        if (!line.empty()) result.push_back(line);\n        return result;\n    }();\n    return lines;\n}\n\n"
         "}  // namespace kalmor\n";
    return o.str();
}

void WriteIfChanged(const fs::path& path, const std::string& content) {
    {
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::ostringstream old;
            old << in.rdbuf();
            if (old.str() == content) return;
        }
    }
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    if (!out) Fail("cannot write " + path.string());
}

void Generator::Run(const fs::path& out) {
    Collect();
    WriteIfChanged(out / "business" / "BusinessClasses.h", Header());
    for (const std::string& u : units_) {
        WriteIfChanged(out / (u + ".cpp"), Unit(u));
        WriteIfChanged(out / (u + "Defaults.cpp"), Defaults(u));
    }
    WriteIfChanged(out / "DefaultBodies.txt", DefaultList());
    WriteIfChanged(out / "BusinessClassesInstall.cpp", Install());
    WriteIfChanged(out / "BusinessModelText.cpp", ModelText());
}

std::vector<std::string> ReadLines(const fs::path& path) {
    std::ifstream in(path);
    if (!in) Fail("cannot read " + path.string());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// The defaults of the list that no strong text symbol of the listing
// replaces, as "<unit> <class>.<operation>" lines under a count.
void WriteMissing(const fs::path& defaults, const fs::path& symbols, const fs::path& out) {
    // "0000000000000000 T kalmor::TAkte::Pruefen(bool)" -> "TAkte::Pruefen"
    const std::string mark = " T kalmor::";
    std::set<std::string> written;
    for (const std::string& line : ReadLines(symbols)) {
        const size_t at = line.find(mark);
        if (at == std::string::npos || line.find(' ') != at) continue;
        // The name ends at its parameters or at an ABI tag ("[abi:cxx11]").
        const size_t begin = at + mark.size(), end = line.find_first_of("([", begin);
        if (end != std::string::npos) written.insert(line.substr(begin, end - begin));
    }
    std::vector<std::string> missing;
    for (const std::string& line : ReadLines(defaults)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string key = line.substr(space + 1);
        if (written.count(key)) continue;
        missing.push_back(line.substr(0, space) + " " + key.substr(0, key.find("::")) + "." + key.substr(key.find("::") + 2));
    }
    std::ostringstream o;
    o << "# Operations and derive methods without a hand-written body (they raise \"not implemented\"): "
      << missing.size() << "\n";
    for (const std::string& m : missing) o << m << "\n";
    WriteIfChanged(out, o.str());
}

}  // namespace

int main(int argc, char** argv) {
    const bool missing = argc == 5 && std::string(argv[1]) == "--missing";
    if (argc < 4 || (!missing && std::string(argv[1]) == "--missing")) {
        std::cerr << "usage: " << argv[0] << " <model text> <output folder> <unit>...\n"
                  << "       " << argv[0] << " --missing <default list> <symbol list> <output>\n";
        return 2;
    }
    try {
        if (missing) {
            WriteMissing(argv[2], argv[3], argv[4]);
            return 0;
        }
        Generator g(ReadLines(argv[1]), std::vector<std::string>(argv + 3, argv + argc));
        g.Run(argv[2]);
    } catch (const std::exception& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    return 0;
}
