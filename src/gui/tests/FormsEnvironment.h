#pragma once
// What a test or benchmark of the business forms runs in: the main data
// module (its renderers and rights-aware defaults), the display queue on Qt
// (its lists made unless they exist) and the default and the business forms
// registered as the program registers them. Made once the space and its
// login exist; freed before the space. The explorer's openers that the
// registration sets are put back when it goes, so that no later test finds
// them.
#include <memory>

#include "app/dbmQorU.h"
#include "binding/KernDisplayQueue.h"
#include "gui/business/core/BusinessForms.h"
#include "gui/forms/ExplorerCommands.h"
#include "gui/forms/frmQorKernSingle.h"
#include "gui/platform/QtToolkit.h"

namespace kalmor::test {

class FormsEnvironment {
public:
    FormsEnvironment()
        : dbm(std::make_unique<TdbmQOR>()), toolkit_(std::make_unique<TQtToolkit>()), openers_(ExplorerOpeners()) {
        SetQueuePosterFactory(toolkit_.get());
        ownLists_ = !QueueListsExist();
        if (ownLists_) CreateQueueLists();
        RegisterDefaultForms(MainFormProvider());
        RegisterBusinessForms(MainFormProvider());
    }
    ~FormsEnvironment() {
        dbm.reset();
        if (ownLists_) FreeQueueLists();
        SetQueuePosterFactory(nullptr);
        toolkit_.reset();
        ExplorerOpeners() = openers_;
    }
    FormsEnvironment(const FormsEnvironment&) = delete;
    FormsEnvironment& operator=(const FormsEnvironment&) = delete;

    std::unique_ptr<TdbmQOR> dbm;

private:
    std::unique_ptr<TQtToolkit> toolkit_;
    bool ownLists_ = false;
    TExplorerOpeners openers_;
};

}  // namespace kalmor::test
