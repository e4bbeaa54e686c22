#pragma once
// The many end of an association: an object list whose contents are defined
// by the opposite end. Adding or removing sets or clears the single link in
// the target object (or creates or deletes a link object for an association
// with a link class); the first read computes the list from memory or from
// the database merged with the changes that exist only in memory.
//
// KernMultiLink.h: TKernMultiLink, the many end of associations (direct or through link objects),
// computed on first read in memory or from the member mapper merged with what exists only in
// memory.
#include <string>

#include "kern/KernList.h"

namespace kalmor {

class TKernRoleRTInfo;
class TKernClassRTInfo;
class TKernObjectReference;

class TKernMultiLink : public TKernObjectList {
    KERN_CLASS(TKernMultiLink, TKernObjectList)
public:
    explicit TKernMultiLink(TKernElement* owningElement);
    TKernMultiLink(TKernElement* owningElement, TKernMemberRTInfo* memberInfo);
    TKernBusinessElement* Create(TKernElement* owningElement) const override;

    // When set, an object removed from the link is unlinked and deleted.
    bool GetDeleteOnRemove() const { return deleteOnRemove_; }
    void SetDeleteOnRemove(bool value) { deleteOnRemove_ = value; }

    bool CanCreateNew() override;
    // A new object of the target class (not added to the link).
    TKernElement* CreateNew() override;

    // Direct: the stored id; indirect: the id the link object's target
    // reference holds.
    TKernObjectId* GetIdByIndex(int index) override;
    // The link object at the position (indirect roles only).
    TKernObject* GetLinkItem(int index);
    TKernObject* GetLinkObject(int index);

    int AddKernObject(TKernObject* object) override;
    int AddId(TKernObjectId* id) override;
    void SetIdByIndex(int index, TKernObjectId* id) override;
    void InsertKernObject(int index, TKernObject* object) override;
    int IndexOfId(TKernObjectId* id) override;
    void RemoveByIndex(int index) override;
    void Remove(TKernElement* element) override;
    void Move(int fromIndex, int toIndex) override;
    void ReLink(TKernObjectId* oldId, TKernObjectId* newId, int position) override;
    // Writes each element's position into its back link (ordered roles).
    void OrderChanged();
    // Fills another list with the objects of this role that match an SQL
    // condition.
    void FetchBySQLCondition(TKernObjectList* list, const std::string& whereText, const std::string& orderText);

protected:
    void DoMakeDbCurrent(bool invalidated) override;

private:
    TKernRoleRTInfo* Role() const;
    bool Indirect() const;
    // The class whose objects hold the back links.
    TKernClassRTInfo* BackLinkHolderClass() const;
    // The back link of a holder object (target or link object).
    TKernObjectReference* BackLinkOf(TKernObject* holder) const;
    TKernObjectReference* TargetReferenceOf(TKernObject* linkObject) const;
    bool ReferencesOwner(TKernObject* holder) const;

    bool deleteOnRemove_ = false;
};

}  // namespace kalmor
