#pragma once
// The duplicate searches of the address forms, without a widget. The
// searches of companies, persons, simple addresses and couples run a
// condition on the database whose names are bound as parameters (never
// written into the statement; "%" and "_" are searched for themselves);
// the contact's walks its company group in the object space.
#include <vector>

namespace kalmor {

class TEinfacheAdresse;
class TFirma;
class TKernObjectList;
class TKontakt;
class TPaar;
class TPerson;

// The other companies whose names begin with the company's name, in any
// letter case; none for an empty name.
void FindFirmaDoublets(TFirma* firma, TKernObjectList& list);
// The other persons whose name and first name begin with the person's;
// none unless both are given.
void FindPersonDoublets(TPerson* person, TKernObjectList& list);
// The same for name, first name and "zu Handen" (which may be empty).
void FindEinfacheAdresseDoublets(TEinfacheAdresse* entry, TKernObjectList& list);
// The other couples of which each side of the couple matches either
// partner, by linked person or by name and first-name prefixes (letter case
// as the database compares). A side without a person that lacks a name or a
// first name: no search. A side without a person takes the first person
// found under its names.
void FindPaarDoublets(TPaar* paar, TKernObjectList& list);
// The contacts of the contact's company group (from the top-most parent
// company down through the subsidiaries, each company once) whose name
// begins with the contact's name or else whose first name begins with its
// first name, upper-cased; a linked person's names stand for a contact's.
// None without a company, without both names, or when the chain of parent
// companies has a cycle.
void FindKontaktDoublets(TKontakt* kontakt, TKernObjectList& list);

}  // namespace kalmor
