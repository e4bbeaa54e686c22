#pragma once
// The object space of the business model (generated code, the expression
// evaluator) on an embedded Firebird database of its own that holds the
// schema of the whole model. The schema is generated once per test program
// into a template file; every space starts from a copy of it.
#include <memory>
#include <string>

#include "base/Variant.h"
#include "kern/KernModel.h"
#include "kern/KernObject.h"
#include "kern/KernSystem.h"

namespace kalmor {
class IKernDataBase;
}

namespace kalmor::test {

class SystemSpace {
public:
    SystemSpace();
    // A space on an existing database (left in place afterwards).
    explicit SystemSpace(const std::string& existingFile);
    ~SystemSpace();
    SystemSpace(const SystemSpace&) = delete;
    SystemSpace& operator=(const SystemSpace&) = delete;

    TKernSystem* System() const { return system_; }
    // The database file and the connection the space's mapper uses.
    const std::string& File() const { return file_; }
    IKernDataBase* Database() const { return db_; }

    template <class T>
    T* New() const {
        return static_cast<T*>(TKernObject::CreateOfClass(T::StaticClass(), system_));
    }
    void Save() const { system_->UpdateDatabase(); }
    // Saves, frees the space and opens a new one on the same database: what
    // is found afterwards was stored.
    void Reopen();
    // The stored object of a database id.
    TKernObject* Load(int32_t dbId) const;
    // The first value of the first row of a select on the space's database.
    Variant Scalar(const std::string& select) const;

private:
    void Open();
    void Close();

    std::string dir_;
    std::string file_;
    std::unique_ptr<TKernModel> model_;
    TKernSystem* system_ = nullptr;
    IKernDataBase* db_ = nullptr;
};

}  // namespace kalmor::test
