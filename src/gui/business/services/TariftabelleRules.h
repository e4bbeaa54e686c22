#pragma once
// The rules of the rate table form (frmTariftabelle.h) that need no widget:
// - the rate kind the four exclusive buttons give (the highest pressed of
//   "Tagespauschale" 3, "Ansatz Bearbeiter" 2, "Kostensatz" 1, else
//   "Externer Ansatz" 0) and its name in the export title;
// - the items of the activity list of a currency: with activity tables
//   "andere Tätigkeiten" (no activity, the general table) and one item per
//   activity by code; without any the single item "alle Tätigkeiten";
// - the currencies offered: the active ones, the lead currency first, the
//   others by designation in the locale's order (case-sensitive);
// - a typed rate: a number in the locale's format (a comma also reads as
//   the decimal separator where the locale's is a point and the comma is
//   no thousands separator) stored exactly with four decimals; an empty
//   text clears the rate; anything else leaves it as it was;
// - the export title ("Tariftabelle extern, Tätigkeit Beratung (CHF)").
#include <array>
#include <string>
#include <vector>

#include "platform/FormatSettings.h"

namespace kalmor {

class TBearbeiterStufe;
class TKernSubscriber;
class TKernSystem;
class TTaetigkeit;
class TTarifstufe;
class TTariftabelle;
class TWaehrung;

int RateKindOfButtons(const std::array<bool, 4>& pressed);
// "extern", "Kostensätze", "Bearbeitersätze", "Tagespauschalen" (untranslated).
const char* RateKindName(int kind);

struct TActivityItem {
    std::string Text;  // translated
    TTaetigkeit* Activity = nullptr;
};
std::vector<TActivityItem> ActivityItems(TWaehrung* currency, TKernSubscriber* subscriber = nullptr,
                                         bool resubscribe = false);

// Whether a comes before b in the currency list.
bool CurrencyBefore(TWaehrung* a, TWaehrung* b);
std::vector<TWaehrung*> OfferedCurrencies(TKernSystem* system, TKernSubscriber* subscriber = nullptr,
                                          bool resubscribe = false);

enum class TRateInput { Stored, Cleared, Ignored };
TRateInput StoreRateText(TTariftabelle* table, TTarifstufe* step, TBearbeiterStufe* level, int kind,
                         const std::string& text, const TFormatSettings& settings = FormatSettings());

std::string TariffExportTitle(TTariftabelle* table, int kind);

// The levels of the grid as the system lists them (active, by idx).
std::vector<TBearbeiterStufe*> GridEmployeeLevels(TKernSystem* system, TKernSubscriber* subscriber = nullptr,
                                                  bool resubscribe = false);
std::vector<TTarifstufe*> GridRateLevels(TKernSystem* system, TKernSubscriber* subscriber = nullptr,
                                         bool resubscribe = false);

}  // namespace kalmor
