// An extension library for the tests of the extension manager, built in
// three forms: whole, without InitModule (an old version) and without
// CreateObject (an incompatible file). It offers one extension per kind of
// the table below; each object answers HasMethod for the methods of its
// kind, keeps the calls it got (method and text arguments, one per line,
// returned by "Calls"), answers "Property" from the program's property bag
// and counts what happened to the library in
// KxTestCounter ("init", "create", "install", "alive").
#include <cstring>
#include <string>

#include "app/ExtensionAbi.h"

using namespace kalmor::abi;

namespace {

// The strings are literals, and each object keeps a reference to its row, so the table has to
// outlive all objects; static storage sees to that.
struct Offered {
    const char* id;
    const char* kind;
    const char* name;
    // The comma marks the end of a name: asking for "Open" searches for "Open," and finds nothing
    // in "OpenFolder,OpenFile,".
    const char* methods;  // answered by HasMethod, each followed by ","
};

const Offered kOffered[] = {
    {"{7E1D0001-DEBI}", "DEBI", "Test Debitoren", "ReadRechnung,Fail,Property,"},
    {"{7E1D0002-KREDI}", "KREDI", "Test Kreditoren", ""},
    {"{7E1D0003-DOCSTORE}", "DOCSTORE", "Test Ablage",
     "CheckFolderExists,CheckFileExists,OpenFolder,OpenFile,EnsurePath,StoreDocument,ServerPath,"},
    {"{7E1D0004-TELESKYPE}", "TELESKYPE", "Test Wahl", "Dial,"},
    {"{7E1D0005-SEARCH}", "SEARCH", "Test Suche", ""},
};

// The first three only grow; aliveCount follows construction and destruction and decides what
// CanUnload answers.
int initCount = 0, createCount = 0, installCount = 0, aliveCount = 0;

class TestExtension final : public KxExtension {
public:
    // The reference count starts at 0, so whoever constructs an object must call AddRef before
    // handing it out.
    explicit TestExtension(const Offered& offered) : offered_(offered) { ++aliveCount; }

    // All three interface ids lead to the same pointer. A successful query hands out a reference
    // that the caller must release; for another id the out pointer stays null.
    int32_t QueryInterface(const char* iid, void** out) override {
        *out = nullptr;
        if (std::strcmp(iid, kIidUnknown) != 0 && std::strcmp(iid, kIidDispatch) != 0 &&
            std::strcmp(iid, kIidExtension) != 0)
            return kxNoInterface;
        AddRef();
        *out = this;
        return kxOk;
    }
    uint32_t AddRef() override { return ++count_; }
    uint32_t Release() override {
        // The count is copied first because the member no longer exists after the delete.
        const uint32_t count = --count_;
        if (count == 0) delete this;
        return count;
    }

    // The order of the checks matters. HasMethod, LogLevel, Calls and Echo are answered for every
    // kind, then the method list of the kind decides, and only calls that get past Property and
    // Fail are recorded.
    int32_t Invoke(const char* name, int32_t kind, const KxValue* args, int32_t argCount, KxResult* result) override {
        const std::string method = name;
        if (method == "HasMethod") {
            const std::string asked = argCount > 0 && args[0].Text ? args[0].Text : "";
            KxValue answer;
            answer.Type = kxBoolean;
            answer.Int = std::string(offered_.methods).find(asked + ",") != std::string::npos ? 1 : 0;
            result->SetValue(answer);
            return kxOk;
        }
        // The same name serves writing and reading, told apart by kind, so the put has to be
        // tested first. A put without arguments stores 0.
        if (method == "LogLevel" && kind == kxPropertyPut) {
            logLevel_ = argCount > 0 ? args[0].Int : 0;
            return kxOk;
        }
        if (method == "LogLevel") {
            KxValue answer;
            answer.Type = kxInteger;
            answer.Int = logLevel_;
            result->SetValue(answer);
            return kxOk;
        }
        if (method == "Calls") {
            result->SetText(calls_.c_str());
            return kxOk;
        }
        if (method == "Echo") {
            // Without an argument the result stays untouched, yet the call succeeds.
            if (argCount > 0) result->SetValue(args[0]);
            return kxOk;
        }
        // "Dial" passes for TELESKYPE, whose list is "Dial,", and is an unknown name for SEARCH,
        // whose list is empty.
        if (std::string(offered_.methods).find(method + ",") == std::string::npos) return kxUnknownName;
        if (method == "Property") {
            // Asks the program's property bag, answering what it answers.
            if (!properties_) return kxFail;
            // Arguments, result and return code pass through unchanged, so an error of the bag
            // reaches the caller as the bag reported it.
            return properties_->Invoke("Item", kxPropertyGet, args, argCount, result);
        }
        if (method == "Fail") {
            // The caller gets both an error text and the failure code; the call leaves no line in
            // calls_.
            result->SetError("Buchhaltung nicht erreichbar");
            return kxFail;
        }
        // OpenFile with the text "a/b" and true adds the line "OpenFile a/b true". Nothing clears
        // the record, so "Calls" returns all lines since the object was created.
        calls_ += method;
        for (int32_t i = 0; i < argCount; ++i) {
            calls_ += " ";
            if (args[i].Type == kxText) calls_ += args[i].Text;
            else if (args[i].Type == kxBoolean) calls_ += args[i].Int ? "true" : "false";
            else if (args[i].Type == kxObject) calls_ += args[i].Object ? "object" : "none";
            else if (args[i].Type == kxEmpty) calls_ += "empty";
            else calls_ += "?";
        }
        calls_ += "\n";
        KxValue answer;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test that covers CheckFolderExists and CheckFileExists.
        if (method.rfind("Check", 0) == 0) {
            // The store holds what lies below "akten/".
            answer.Type = kxBoolean;
            // The prefix has six characters including the slash: "akten/x" gives 1, while "akten"
            // alone gives 0.
            answer.Int = argCount > 0 && args[0].Text && std::strncmp(args[0].Text, "akten/", 6) == 0;
            result->SetValue(answer);
        } else if (method == "ServerPath") {
            const std::string path = std::string("https://ablage.example/") + (argCount > 0 ? args[0].Text : "");
            result->SetText(path.c_str());
        }
        // Methods such as OpenFile or Dial arrive here with no result set; their only effect is
        // the recorded line.
        return kxOk;
    }

    int32_t PropertyName(int32_t index, KxTextSink* name) override {
        // The valid indexes 0 and 1 must agree with the count of 2 that PropertyCount reports.
        if (index < 0 || index > 1) return kxFail;
        name->SetText(index == 0 ? "Mandant" : offered_.kind);
        return kxOk;
    }
    // Hands the current value back as the new one, so a selection changes nothing.
    int32_t SelectPropertyValue(const char*, const char* current, KxTextSink* newValue) override {
        newValue->SetText(current);
        return kxOk;
    }
    int32_t MenuCaption(KxTextSink* caption) override {
        caption->SetText((std::string("Menü ") + offered_.name).c_str());
        return kxOk;
    }
    int32_t Reserved4() override { return kxOk; }
    int32_t Install() override {
        ++installCount;
        return kxOk;
    }
    int32_t Reserved6() override { return kxOk; }
    int32_t PropertyCount(int32_t* count) override {
        *count = 2;
        return kxOk;
    }
    int32_t Reserved8() override { return kxOk; }
    // The new object gets its reference before the old one loses its own. In the other order,
    // setting the same object again could destroy it while it is still needed. Null clears the
    // bag.
    int32_t SetProperties(KxDispatch* properties) override {
        if (properties) properties->AddRef();
        if (properties_) properties_->Release();
        properties_ = properties;
        return kxOk;
    }
    // The object is its own automation object; the caller receives a further reference and must
    // release it.
    int32_t AutomationObject(KxDispatch** object) override {
        AddRef();
        *object = this;
        return kxOk;
    }

private:
    // Being private, the destructor can be reached only through Release, which rules out a delete
    // from outside or an instance on the stack.
    ~TestExtension() {
        if (properties_) properties_->Release();
        --aliveCount;
    }

    const Offered& offered_;
    uint32_t count_ = 0;
    int64_t logLevel_ = 0;
    std::string calls_;
    KxDispatch* properties_ = nullptr;
};

}  // namespace

extern "C" {

// Calls back once per table row, in table order. The path is the same fixed text for all, whatever
// file the library was loaded from.
__attribute__((visibility("default"))) void RegisterExtensions(KxRegisterCallback callback, void* context) {
    for (const Offered& offered : kOffered) callback(context, offered.id, offered.kind, offered.name, "/anywhere/else.so");
}

#ifndef KX_WITHOUT_INIT
__attribute__((visibility("default"))) void InitModule() { ++initCount; }
#endif

#ifndef KX_WITHOUT_CREATE
// For an unknown id the pointer stays null and createCount does not move, which is how a caller
// sees the failure, as there is no return code.
__attribute__((visibility("default"))) void CreateObject(KxUnknown** object, const char* id) {
    *object = nullptr;
    for (const Offered& offered : kOffered) {
        if (std::strcmp(offered.id, id) != 0) continue;
        ++createCount;
        auto* created = new TestExtension(offered);
        // Raises the count from 0 to 1; this reference belongs to the caller, and its Release
        // deletes the object.
        created->AddRef();
        *object = created;
    }
}
#endif

// One object still referenced anywhere is enough to answer 0, since its code lives in this
// library.
__attribute__((visibility("default"))) int32_t CanUnload() { return aliveCount == 0 ? 1 : 0; }

// An unknown name gives -1, which cannot be mistaken for a counter that is still 0.
__attribute__((visibility("default"))) int KxTestCounter(const char* what) {
    const std::string name = what;
    if (name == "init") return initCount;
    if (name == "create") return createCount;
    if (name == "install") return installCount;
    if (name == "alive") return aliveCount;
    return -1;
}
}
