#pragma once
// A tree control over the persons of the binding tests: the handle roots on
// one person, the top level shows its children (or the person itself,
// TopLevelSelf), and the description "Person" shows the children of each
// person by name. The persons are made from a text such as
// "A(A1(A11),A2),B": a name, its children in brackets. Evaluations of the
// children lists are counted; Shape() writes what the tree shows.
#include <map>
#include <memory>
#include <string>

#include "binding/KernHandles.h"
#include "binding/xonKernTreeView.h"
#include "testing/binding/BindingSpace.h"

namespace kalmor::test {

class TreeSpace : public BindingSpace {
protected:
    void SetUp() override;
    void TearDown() override;

    // The top level and the description "Person" on a tree, rooted on the
    // handle; answers the description.
    TKernNodeDescription* Describe(TKernTreeView& view);
    // The same on the settings of another control (not rooted).
    TKernNodeDescription* Describe(TKernTreeFollowerController& settings);
    // The persons of the text below parent (the root person without one).
    void Persons(const std::string& text, TKernObject* parent = nullptr);
    TKernObject* Person(const std::string& name) { return persons_.at(name); }
    // The top level is the root person itself instead of its children.
    void TopLevelSelf();
    // Creates the window and runs the passes.
    void Show();
    // Nodes as "text", "+" for a collapsed node with button, "-" for an
    // expanded one, the child nodes in brackets; top-level nodes joined by
    // ",".
    std::string Shape() const;
    static std::string Shape(const TKernTreeNode* node);
    // The first node of that text, in index order; nullptr when none.
    TKernTreeNode* Node(const std::string& text) const;
    // Expands every node by index (those made meanwhile too).
    void ExpandAll();
    // Unlinks the person from its manager.
    void Unlink(const std::string& name);

    TKernObject* root = nullptr;
    std::unique_ptr<TKernExpressionHandle> handle;
    std::unique_ptr<TxonKernTreeView> tree;
    TKernNodeDescription* persons = nullptr;
    int childEvaluations = 0;
    int form = 0;

private:
    std::map<std::string, TKernObject*> persons_;
};

}  // namespace kalmor::test
