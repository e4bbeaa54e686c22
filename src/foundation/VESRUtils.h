#pragma once
// The machine-readable texts of the Swiss orange payment slip (ESR, with the
// bank variant BESR): the reference number and the coding line, both ending
// in check digits of the Modulo 10 recursive procedure.
#include <string>

#include "base/Variant.h"

namespace kalmor {

// Check digit of a digit text (0 for an empty text); a character that is not
// a digit raises the conversion error of integer texts.
std::string Modulo10Recursive(const std::string& digits);

// A participant number such as "01-162-8" (separators: blank, "/", "-", ".").
// Answers whether it is well formed and its check digit is right; the outputs
// start as "#", "######" and "##" and are filled once the separators stand.
bool ParseParticipantNumber(const std::string& text, std::string& checkDigit, std::string& number,
                            std::string& prefix);

// The reference number in groups of five digits from the right: the customer
// number (BESR), the two parts reduced to digits, cut or padded to their
// lengths, and the check digit. Raises "BESR Kundenummer fehlt" and
// "BESR Kundennummer Länge falsch".
std::string BuildEsrReference(const std::string& customerNumber, const std::string& firstPart,
                              const std::string& secondPart, int firstPartLength, bool longForm, bool besr,
                              bool lettersAsCodes);

// The coding line: type and amount block, reference block, participant
// block. Raises "ESR Teilnehmernummer ungültig" for a bad participant number.
std::string BuildCodingLine(const std::string& referenceBasis, const std::string& referenceText,
                            const std::string& participantNumber, Currency amount, bool noAmount);

}  // namespace kalmor
