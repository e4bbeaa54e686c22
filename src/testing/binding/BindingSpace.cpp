/*
 * Sets up a display queue over the expression tests' object space and takes it down again. The
 * posters come from the fixture's own loop, so a posted pass waits until Pass runs it. Teardown
 * frees the lists first, while the error handler and the loop are still in place.
 */
#include "testing/binding/BindingSpace.h"

#include "binding/KernDisplayQueue.h"
#include "kern/KernList.h"
#include "kern/KernMember.h"
#include "kern/KernObject.h"

namespace kalmor::test {

void BindingSpace::SetUp() {
    OclObjectSpace::SetUp();
    SetQueuePosterFactory(&loop);
    CreateQueueLists();
    SetQueueErrorHandler([this](const std::exception& error, TObject* sender) {
        // A failure without a sender is recorded with "-" as its class, as in "text|-".
        errors.push_back(std::string(error.what()) + "|" + (sender ? sender->ClassName() : std::string("-")));
    });
}

void BindingSpace::TearDown() {
    FreeQueueLists();
    SetQueueErrorHandler(nullptr);
    SetQueuePosterFactory(nullptr);
    OclObjectSpace::TearDown();
}

int BindingSpace::Pass() {
    const int first = loop.RunPending();
    // At most five further rounds run, so passes that keep posting new ones cannot hang a test;
    // what is left stays pending.
    for (int round = 0; round < 5 && loop.HasPending(); ++round) loop.RunPending();
    return first;
}

std::string BindingSpace::Name(TKernObject* person) {
    return static_cast<TKernDirectElement*>(Member(person, "name"))->GetStringRepresentation(1);
}

std::string BindingSpaceNames(TKernElement* value) {
    if (!value) return "<empty>";
    if (auto* list = dynamic_cast<TKernList*>(value)) {
        std::string text;
        for (int i = 0; i < list->GetCount(); ++i) text += (i ? "|" : "") + BindingSpaceNames(list->GetElement(i));
        return text;
    }
    if (auto* object = dynamic_cast<TKernObject*>(value)) return object->EvaluateExpressionAsString("name", 1);
    return static_cast<TKernDirectElement*>(value)->GetStringRepresentation(1);
}

}  // namespace kalmor::test
