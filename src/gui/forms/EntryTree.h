#pragma once
// The levels of a tree of the user's entries, as the explorer and the
// evaluation window show them: the list the tree is rooted at (folders by
// their designation, other entries by their type); a folder lists its
// subfolders by idx, then its entries; an entry lists its link containers;
// containers, expression, SQL and query folders list their entries by
// text (a wrapper container of phases in the phases' order). Node icons come
// from "iconIndex".
namespace kalmor {

class TKernTreeFollowerController;

// Adds the root part and the node descriptions to the tree's settings.
void DescribeEntryTree(TKernTreeFollowerController& settings);

}  // namespace kalmor
