#pragma once
// Handles over a stored object space: an embedded Firebird database in a
// temporary folder with the schema of a small stored model, on top of the
// binding tests' object space (BindingSpace: the display queue runs, the
// expression evaluator is installed).
//
//   Kunde: name (String 80), nummer (Integer), seit (Date)
//
// Model() is the model component a system handle is given; AddKunden writes
// rows through an object space of its own, which is closed again.
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kern/KernModel.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {

class StoredHandleSpace : public BindingSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    const std::string& DatabaseFile() const { return file_; }
    TKernModel& Model() { return *model_; }
    // Stores one Kunde per name with its number.
    void AddKunden(const std::vector<std::pair<std::string, int>>& kunden);

private:
    std::string dir_;
    std::string file_;
    std::unique_ptr<TKernModel> model_;
};

}  // namespace kalmor::test
