#pragma once
// The rules of the rights editor that need no widget: new class and object
// rights of a user or group, their order, grant and deny, which fields of a
// right may be edited, the class a right names, the member name typed for a
// right (resolved against the class's members, its additional fields and the
// partner roles of its custom link roles, stored in lower case), and the
// check of a rights expression against the class the right names (for an
// object right the class of its object).
#include <string>
#include <vector>

namespace kalmor {

class TAbstractUser;
class TBenutzerRecht;
class TClassRecht;
class TKernClassRTInfo;
class TKernElement;
class TKernObject;
class TKernSystem;
class TObjektRecht;
class TRechtTyp;

TClassRecht* NewClassRight(TAbstractUser* owner);
TObjektRecht* NewObjectRight(TAbstractUser* owner);
// The owner's rights in their order.
std::vector<TBenutzerRecht*> OrderedRights(TAbstractUser* owner);
// Moves the right one place up (-1) or down (+1) and renumbers the owner's
// rights 0, 1, 2 ...; nothing beyond either end.
void MoveRight(TBenutzerRecht* right, int step);

// "erteilen" for a true value, "verweigern" for a false one, else empty.
std::string GrantDenyText(TKernElement* value);
// "verweigern" may be chosen unless the kind refuses denying.
bool MayDeny(TBenutzerRecht* right);

struct TRightFields {
    bool KlasseOrObjekt = false;
    bool Member = false;
    bool Expression = false;
};
// Without a kind nothing; else by the kind's flags, the expression only for
// a right with a class and a kind of 1, 2, 4, 5, 18 or 20.
TRightFields EditableRightFields(TBenutzerRecht* right);

// The class text of a class right; the class's expression name of an object
// right's object (empty without object).
std::string TargetClassText(TBenutzerRecht* right);
// The class the right names (the first of a class right's list); none.
TKernClassRTInfo* TargetClass(TBenutzerRecht* right);

// Writes a typed class text into a class right when it is empty (clears
// the list) or names a class; answers whether it wrote.
bool SetRightClassText(TClassRecht* right, const std::string& text);

// An object dropped on an object right becomes its object (an entry only;
// answers whether it did).
bool SetObjectRightEntry(TBenutzerRecht* right, TKernObject* object);

// The lower-case member name when the class the right names offers it as a
// member, an additional field or a custom link role's partner; empty when
// nothing matches.
std::string ResolveMemberName(TBenutzerRecht* right, const std::string& typed);
// An empty text clears the member; a resolved one is written in lower case;
// answers whether it wrote.
bool SetRightMemberName(TBenutzerRecht* right, const std::string& typed);

// Empty when the expression is valid for the class the right names (an
// empty text is valid), else the checker's message.
std::string RightExpressionError(TBenutzerRecht* right, const std::string& expression);
// Writes a valid expression; raises the checker's message for an invalid
// one and writes nothing.
void SetRightExpression(TBenutzerRecht* right, const std::string& expression);

// The right kinds the chooser offers for a class text (the first name of a
// comma-separated list): those whose types include that class, subclasses
// included; all without a class. Ordered by their designation.
std::vector<TRechtTyp*> RightKindsFor(TKernSystem* system, const std::string& classText);
// The member names a class offers the member chooser, in order.
std::vector<std::string> MemberNamesOf(TKernClassRTInfo* cls);

}  // namespace kalmor
