/*
 * Sets up what a tree shows below each kind of entry and where its texts and icons come from. Node
 * descriptions are filed under names, and the controller expression of a list part yields the name
 * for each element, so the expressions and the names added here have to agree. Containers and
 * folders share one handler that lists their entries.
 */
#include "gui/forms/EntryTree.h"

#include <string>

#include "binding/KernNodeControlPack.h"
#include "business/BusinessClasses.h"
#include "kern/KernElement.h"
#include "kern/KernList.h"
#include "kern/KernObject.h"

namespace kalmor {

namespace {

// Answers null both for a null element and for a value that is no object, so the handler can cast
// the result without further tests.
TKernObject* ObjectOf(TKernElement* element) {
    return dynamic_cast<TKernObject*>(element ? element->GetValue() : nullptr);
}

}  // namespace

void DescribeEntryTree(TKernTreeFollowerController& settings) {
    const std::string folderOrType = "if self.oclIsKindOf(Ordner) then 'Ordner' else self.OclType.asString endif";
    TKernGenericListPart* roots = settings.Parts().Add();
    roots->SetControllerExpression(folderOrType);
    roots->SetInterpretAsList(true);
    roots->SetElementExpression("self");

    auto entries = [](TKernGenericListPart*, TKernElement* element, TKernSubscriber* subscriber,
                      TKernIndirectElement* result, bool resubscribe) {
        // The entries handler: phases of a wrapper container in their order,
        // other entries by their text.
        auto* container = dynamic_cast<TContainer*>(ObjectOf(element));
        if (!container) return;
        std::string expression = "eintraege->orderby(stringrepresentation(1))";
        if (dynamic_cast<TWrapperLinkContainer*>(container)) {
            TKernObjectList* list = container->EintraegeMember();
            // The phase order needs a list that is not empty and holds nothing but phases. Three
            // phases are sorted by orderidx; two phases and another entry, or an empty list, keep
            // the order by text.
            bool phases = list->Count() > 0;
            for (int i = 0; i < list->Count() && phases; ++i)
                phases = dynamic_cast<TProjektPhase*>(list->GetKernObject(i)) != nullptr;
            if (phases) expression = "eintraege->oclAsType(Projektphase)->orderby(orderidx)";
        }
        container->EvaluateAndSubscribeToExpression(expression, subscriber, result, resubscribe);
    };
    TKernNodeDescription* folder = settings.NodeDescriptions().Add("Ordner");
    // The parts are shown in the order they are added, which puts the subfolders above the
    // folder's own entries.
    TKernGenericListPart* subfolders = folder->ListController().Parts().Add();
    subfolders->SetElementExpression("subordner.list->oclAsType(AbstractOrdner)->orderby(idx)");
    subfolders->SetControllerExpression(folderOrType);
    subfolders->SetInterpretAsList(true);
    TKernGenericListPart* contents = folder->ListController().Parts().Add();
    contents->SetControllerExpression("self.ocltype");
    contents->SetInterpretAsList(true);
    contents->SetOnGetElement(entries);
    folder->TextController().SetExpression("bezeichnung");
    folder->IconController().SetExpression("iconIndex");

    TKernNodeDescription* entry = settings.NodeDescriptions().Add("UserEintrag");
    TKernGenericListPart* containers = entry->ListController().Parts().Add();
    containers->SetElementExpression("containers.list");
    containers->SetControllerExpression("'Container'");
    containers->SetInterpretAsList(true);
    entry->IconController().SetExpression("iconIndex");
    settings.SetDefaultNodeDescriptionName("UserEintrag");

    // These names match the type names that self.ocltype yields; a name missing here would fall to
    // the default description.
    for (const char* name : {"Container", "ExpressionOrdner", "SqlOrdner", "AbfrageOrdner"}) {
        TKernNodeDescription* described = settings.NodeDescriptions().Add(name);
        TKernGenericListPart* part = described->ListController().Parts().Add();
        part->SetControllerExpression("self.ocltype");
        part->SetInterpretAsList(true);
        part->SetOnGetElement(entries);
        described->IconController().SetExpression("iconIndex");
    }}

}  // namespace kalmor
