/*
 * Shows a tree of persons under one root and turns its nodes into short texts to compare. Persons
 * builds the objects, Show creates the window and runs the posted passes, and Shape and Node read
 * the result. The handle is created before the tree is described, because describing connects the
 * view to it.
 */
#include "testing/binding/TreeSpace.h"

#include "kern/KernObject.h"

namespace kalmor::test {

void TreeSpace::SetUp() {
    BindingSpace::SetUp();
    root = NewPerson("Wurzel");
    persons_["Wurzel"] = root;
    handle = std::make_unique<TKernExpressionHandle>();
    handle->SetRoot(root);
    handle->SetExpression("self");
    tree = std::make_unique<TxonKernTreeView>(&form, "frm.tree");
    persons = Describe(*tree);
}

TKernNodeDescription* TreeSpace::Describe(TKernTreeView& view) {
    TKernNodeDescription* described = Describe(view.KernProperties());
    view.SetKernHandle(handle.get());
    return described;
}

TKernNodeDescription* TreeSpace::Describe(TKernTreeFollowerController& settings) {
    TKernGenericListPart* top = settings.Parts().Add();
    top->SetElementExpression("children");
    top->SetInterpretAsList(true);
    TKernNodeDescription* described = settings.NodeDescriptions().Add("Person");
    TKernGenericListPart* children = described->ListController().Parts().Add();
    children->SetInterpretAsList(true);
    // The children come from this event instead of an expression, so that a test can count how
    // often they are evaluated. Without an element the result stays empty.
    children->SetOnGetElement([this](TKernGenericListPart*, TKernElement* element, TKernSubscriber* subscriber,
                                     TKernIndirectElement* result, bool resubscribe) {
        ++childEvaluations;
        if (element) element->EvaluateAndSubscribeToExpression("children", subscriber, result, resubscribe);
    });
    described->TextController().SetExpression("name");
    return described;
}

void TreeSpace::TearDown() {
    // The tree goes before the handle it is connected to, and both go before the object space.
    tree.reset();
    handle.reset();
    persons_.clear();
    BindingSpace::TearDown();
}

void TreeSpace::Persons(const std::string& text, TKernObject* parent) {
    if (!parent) parent = root;
    size_t at = 0;
    // Reads "name(children),name..." from at onward, up to a ")" or the end.
    auto read = [&](auto& self, TKernObject* under) -> void {
        while (at < text.size() && text[at] != ')') {
            std::string name;
            while (at < text.size() && text[at] != '(' && text[at] != ')' && text[at] != ',') name += text[at++];
            TKernObject* person = NewPerson(name, under);
            persons_[name] = person;
            if (at < text.size() && text[at] == '(') {
                ++at;
                self(self, person);
                ++at;  // ")"
            }
            if (at < text.size() && text[at] == ',') ++at;
        }
    };
    read(read, parent);
}

void TreeSpace::TopLevelSelf() {
    // Part 0 is the one Describe added. With "self" and no list, the root itself becomes the only
    // top node instead of its children.
    TKernGenericListPart* top = tree->KernProperties().Parts().Item(0);
    top->SetElementExpression("self");
    top->SetInterpretAsList(false);
}

void TreeSpace::Show() {
    tree->CreateWindow();
    Pass();
}

// An expanded node gets "-", a collapsed one with a button "+", and child nodes follow in
// brackets: "A-(B+,C)" is A open, B closed with more below, C a leaf.
std::string TreeSpace::Shape(const TKernTreeNode* node) {
    std::string text = node->Text;
    if (node->GetExpanded()) text += "-";
    else if (node->ShowsButton()) text += "+";
    if (node->Count() > 0) {
        text += "(";
        for (int i = 0; i < node->Count(); ++i) text += (i ? "," : "") + Shape(node->Item(i));
        text += ")";
    }
    return text;
}

std::string TreeSpace::Shape() const {
    std::string text;
    for (int i = 0; i < tree->Count(); ++i) text += (i ? "," : "") + Shape(tree->Item(i));
    return text;
}

TKernTreeNode* TreeSpace::Node(const std::string& text) const {
    // Returns the first match in tree order, so equal texts further down are not found.
    for (TKernTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext())
        if (node->Text == text) return node;
    return nullptr;
}

void TreeSpace::ExpandAll() {
    // GetNext is asked after the node was expanded, so the walk goes on into the nodes below it.
    for (TKernTreeNode* node = tree->GetFirstNode(); node; node = node->GetNext()) tree->SetExpanded(node, true);
}

void TreeSpace::Unlink(const std::string& name) { SetManager(Person(name), nullptr); }

}  // namespace kalmor::test
