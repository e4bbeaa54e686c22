#pragma once
// The adapter of every object list (IXonObjectList). Changing a list that is
// a member of an object needs the write right on that member (and is refused
// for a derived member); a free list (a result handed to a client) needs
// none.
#include "automation/rpc/XonObjectAdapter.h"

namespace kalmor {

class TxonObjectListAdapter : public TxonComAdapter {
    KERN_CLASS(TxonObjectListAdapter, TxonComAdapter)
public:
    // Without a library: IXonObjectList and the program's library.
    TxonObjectListAdapter(TKernAdaptableObject* adaptee, const InterfaceId& iid, const TTypeLib* typeLib);

    InterfacePtr<IInterface> GetDefaultInterface() override;
    TKernObjectList* ListObject() const;

protected:
    bool ImplementsInterface(const InterfaceId& iid) const override;
    bool CallMember(const TTypeInfo& owner, const TTypeMember& member, std::vector<OleVariant>& args,
                    OleVariant& result) override;

private:
    void CheckListWrite(TKernObjectList* list) const;
};

}  // namespace kalmor
