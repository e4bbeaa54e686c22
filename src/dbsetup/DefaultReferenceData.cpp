// The reference objects that business rules and forms need: communication
// types, address patterns, id generators, project and absence types,
// constraints, tariff steps, employee levels, currencies, VAT types, class
// settings and the column set of the invoice's services.
#include <string>
#include <vector>

#include "base/Exception.h"
#include "base/Text.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/DefaultData.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/TranslationManager.h"
#include "kern/KernAttributes.h"
#include "kern/KernMLString.h"
#include "kern/KernRTInfo.h"
#include "kern/KernSystem.h"
#include "kern/xonAttributes.h"

namespace kalmor {

using namespace upgrade;

namespace {

// The cast is unchecked: the named member has to exist and be a currency attribute, or the
// behaviour is undefined.
void SetMoney(TKernObject* object, const std::string& member, Currency value) {
    static_cast<TBACurrency*>(object->MemberByName(member))->SetAsCurrency(value);
}

// Gives access to the attribute itself, which SetTextInAllLanguages needs in place of a plain
// text. As in SetMoney the caller vouches for the kind of the member.
TBAMLString* MultiLanguage(TKernObject* object, const std::string& member) {
    return static_cast<TBAMLString*>(object->MemberByName(member));
}

// Swiss rates since 2024; the other columns are the rates of their country.
struct VatRates {
    const char* Country;
    Currency Normal, Reduced;
};
// Turns tenths of a percent into a Currency, which counts in ten-thousandths: Rate(81) is 81000
// and means 8.1.
constexpr Currency Rate(int64_t tenths) { return Currency{tenths * 1000}; }
// The last row is the fallback of DefaultVatRate, so "CH" has to stay at the end and new countries
// go before it.
const VatRates kVatRates[] = {
    {"DE", Rate(190), Rate(70)},
    {"AT", Rate(200), Rate(100)},
    {"UK", Rate(200), Rate(50)},
    {"AN", Rate(0), Rate(0)},
    {"CH", Rate(81), Rate(26)},  // also every country not listed
};

void CreateCommunicationTypes() {
    struct Row {
        const char *Type, *Name;
        int32_t Idx;
    };
    // The number is the idx that is stored and is independent of the row order: "Mobile" is made
    // second but has idx 4, after "Homepage" with 3.
    static const Row rows[] = {{"T", "Telefon", 0}, {"M", "Mobile", 4}, {"F", "Fax", 1}, {"E", "EMail", 2}, {"H", "Homepage", 3}};
    for (const Row& row : rows) {
        // The internal letter is the key, so a type that was given another name still counts as
        // present.
        if (ByAttr<TKommMittelTyp>("InternerTyp", row.Type)) continue;
        auto* type = CreateDefault<TKommMittelTyp>();
        SetText(type, "InternerTyp", row.Type);
        SetText(type, "Bezeichnung", row.Name);
        SetInt(type, "idx", row.Idx);
    }
}

// Joins with line breaks between the lines and none at the end: "a" and "b" give "a\r\nb", and an
// empty list gives an empty text.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
    return text;
}

// Makes one default pattern per address class. Parts between percent signs are expressions, the
// rest is plain text.
void CreateAddressPatterns() {
    const std::string p = "%if ismale then 'Herr' else 'Frau' endif%";
    // For a man with the title "Dr." and the name "Muster" this gives "Sehr geehrter Herr Dr.
    // Muster", for a woman without a title "Sehr geehrte Frau Muster". The doubled percent sign
    // ends one expression and starts the next.
    const std::string b = "Sehr geehrte%if ismale then 'r Herr' else ' Frau' endif% %if titel<>'' then titel+' ' else '' endif%%name%";
    const std::string g = "Mit freundlichen Grüssen";
    // Each half of a couple uses the linked person's own salutation if there is one, else the name
    // typed into the couple itself.
    const std::string bp =
        "%if personA->isempty then 'Sehr geehrter Herr ' + nameA else personA.briefanrede endif + if personB->isempty "
        "then ', Sehr geehrte Frau ' + nameB else ', ' + personB.briefanrede endif%";
    struct Row {
        const char *ForClass, *Name;
        std::vector<std::string> Layout;
        std::string Anrede, Briefanrede;
        // nullptr leaves Grussformel unset, as for simple addresses and couples.
        const std::string* Gruss;
    };
    const Row rows[] = {
        {"Person", "Person", {"%vorname% %name%", "%zusatz%", "%adresse%", "%plz% %ort%", "%land%"}, p, b, &g},
        {"Firma", "Firma", {"%name%", "%zusatz%", "%adresse%", "%plz% %ort%", "%land%"}, "%'Firma'%",
         "%'Sehr geehrte Damen und Herren'%", &g},
        {"Kontakt",
         "Kontakt",
         {"%firma.name%", "%person.vorname% %person.name%", "%vorname% %name%", "%zusatz%", "%adresse%", "%plz% %ort%",
          "%land%"},
         p, b, &g},
        {"EinfacheAdresse", "Einfache Adresse", {"%vorname% %name%", "%zuHanden%", "%zusatz%", "%adresse%", "%plz% %ort%"}, p,
         b, nullptr},
        {"Paar",
         "Paar",
         {"%personA.vorname% %personA.name%", "%vornameA% %nameA%", "%personB.vorname% %personB.name%", "%vornameB% %nameB%",
          "%zusatz%", "%adresse%", "%plz% %ort%", "%land%"},
         "", bp, nullptr},
    };
    for (const Row& row : rows) {
        // The count comes back as text, so it is compared with "0"; any other answer skips the
        // row.
        if (SpaceText(std::string("adressmuster->select(defaultforclassname='") + row.ForClass + "')->size") != "0") continue;
        auto* pattern = CreateDefault<TAdressmuster>();
        SetText(pattern, "Mustername", Translate(row.Name));
        SetText(pattern, "AdressLayout", Lines(row.Layout));
        SetText(pattern, "Anrede", Translate(row.Anrede));
        SetText(pattern, "Briefanrede", Translate(row.Briefanrede));
        if (row.Gruss) SetText(pattern, "Grussformel", Translate(*row.Gruss));
        // The check above looks for this attribute; without it the pattern would be made again at
        // the next run.
        SetText(pattern, "DefaultForClassName", row.ForClass);
    }
}

void CreateIdGenerators() {
    struct Row {
        const char *Class, *Member, *Prefix;
    };
    // A generator is matched by its class alone; one for the same class but another member also
    // counts as present.
    for (const Row& row : {Row{"OffeneAuslage", "idcode", "01"}, Row{"Offerte", "nummer", "16"}}) {
        bool present = false;
        for (TKernObject* generator : AllOf<TIdGenerator>())
            present = present || text::SameText(Text(generator, "Klasse"), row.Class);
        if (!present) TIdGenerator::CreateGenerator(row.Class, row.Member, row.Prefix, "", 8, 1);
    }
}

void CreateProjectTypes() {
    // All or nothing: a single existing project type of any kind prevents both defaults.
    if (!ExtentEmpty("projekttyp->size")) return;
    struct Row {
        const char *Id, *Name;
        bool Productive;
        int32_t Idx;
    };
    for (const Row& row : {Row{"ProjekttypProduktiv", "Produktiv", true, 0}, Row{"ProjekttypUnproduktiv", "Unproduktiv", false, 1}}) {
        auto* type = CreateDefault<TProjektTyp>();
        SetText(type, "EintragID", row.Id);
        SetText(type, "Bezeichnung", row.Name);
        SetBool(type, "Produktiv", row.Productive);
        SetInt(type, "Idx", row.Idx);
    }
}

void CreateAbsenceTypes() {
    struct Row {
        const char *Id, *Code, *Text;
        int32_t Kind;
    };
    static const Row rows[] = {{"AbwesenheitsTypFrei", "Frei_Code", "Frei", 0},
                               {"AbwesenheitsTypFerien", "Ferien_Code", "Ferien", 1},
                               {"AbwesenheitsTypKompensation", "Kompensation_Code", "Kompensation", 2}};
    for (const Row& row : rows) {
        if (ByAttr<TAbwesenheitsTyp>("EintragID", row.Id)) continue;
        auto* type = CreateDefault<TAbwesenheitsTyp>();
        SetText(type, "EintragID", row.Id);
        SetText(type, "Code", Translate(row.Code));
        // The description is set for all languages at once, whereas the code is stored as one
        // translated text.
        SetTextInAllLanguages(MultiLanguage(type, "Beschrieb"), row.Text);
        SetCode(type, "Art", row.Kind);
        SetBool(type, "Aktiv", true);
    }
}

// The class is known only at run time, so the steps are made with CreateOfClass and not with the
// CreateDefault template. One existing step is enough to make none.
void CreateSteps(const std::string& extentSize, TClass cls, const char* caption) {
    if (!ExtentEmpty(extentSize)) return;
    for (int32_t idx = 0; idx < 10; ++idx) {
        TKernObject* step = TKernObject::CreateOfClass(cls, TKernSystem::DefaultSystem());
        SetInt(step, "Idx", idx);
        // Idx counts from 0 but the caption from 1: the step with Idx 0 is "Tarifstufe 1". The
        // caption is translated before the number goes in, so one translation serves all ten.
        SetText(step, "Bezeichnung", Format(Translate(caption), {idx + 1}));
    }
}

void CreateCurrencies() {
    if (!ExtentEmpty("waehrung->size")) return;
    const std::string wanted = DefaultCodes().Currency;
    // The currency of the installation comes first, then the others: "EUR" gives EUR, CHF, USD,
    // GBP. A code outside the four falls back to CHF.
    std::vector<std::string> codes = {wanted == "EUR" || wanted == "USD" || wanted == "GBP" ? wanted : "CHF"};
    for (const char* code : {"CHF", "EUR", "USD", "GBP"})
        if (codes.front() != code) codes.push_back(code);
    for (const std::string& code : codes) {
        auto* currency = CreateDefault<TWaehrung>();
        SetText(currency, "Bezeichnung", code);
        // In ten-thousandths: 500 is a step of 0.05 for CHF, 100 is 0.01 for the rest.
        SetMoney(currency, "RoundStep", Currency{code == "CHF" ? 500 : 100});
    }
}

void CreateVatTypes() {
    if (!ExtentEmpty("mwsttyp->size")) return;
    // The four kinds are those named in DefaultVatName; a further kind needs a name there and a
    // higher limit here.
    for (int kind = 0; kind < 4; ++kind) {
        auto* type = CreateDefault<TMWSTTyp>();
        SetText(type, "Bezeichnung", DefaultVatName(kind));
        SetText(type, "Code", "");
        SetMoney(type, "Satz", DefaultVatRate(kind));
    }
}

// The default VAT setting of a new database was made before its types
// existed: it refers to the stored normal type.
void SetDefaultVatSetting() {
    auto* setting = dynamic_cast<TObjectProperty*>(Setting("MWSTTypDefault"));
    // A setting that already refers to a type is kept.
    if (!setting || setting->AsObject()) return;
    if (TKernObject* normal = NormalVatType()) {
        setting->SetObject(normal);
        GetUpdateDbTracker().UpdateDatabase();
    }
}

}  // namespace

// The name for kind 0 is also the key by which NormalVatType finds the type, so changing it would
// lose the types already stored.
std::string DefaultVatName(int kind) {
    const std::string& country = DefaultCodes().Country;
    switch (kind) {
    case 0: return "Normal";
    case 1: return country == "DE" || country == "AT" ? "Ermässigt" : "Reduziert";
    case 2: return "Export";
    case 3: return "Befreit";
    default: return "Nicht definiert";
    }
}

Currency DefaultVatRate(int kind) {
    // Export and exempt types, and unknown kinds, have a rate of zero.
    if (kind != 0 && kind != 1) return Currency{};
    const std::string& country = DefaultCodes().Country;
    // Starts with the last row and replaces it if the country is listed: "DE" ends at 19.0 and
    // 7.0, an unlisted country at 8.1 and 2.6.
    const VatRates* rates = &kVatRates[std::size(kVatRates) - 1];
    for (const VatRates& row : kVatRates)
        if (country == row.Country) rates = &row;
    return kind == 0 ? rates->Normal : rates->Reduced;
}

// Gives nullptr when no type bears that name, for instance after a user has renamed it.
TKernObject* NormalVatType() { return ByAttr<TMWSTTyp>("Bezeichnung", DefaultVatName(0)); }

// Can be run again: the steps test for existing objects first, project types as a group and the
// others one by one.
void CreateDefaultEntryTypes() {
    CreateCommunicationTypes();
    CreateAddressPatterns();
    CreateIdGenerators();
    CreateProjectTypes();
    CreateAbsenceTypes();
}

void CreateDefaultConstraints() {
    struct Row {
        std::vector<TClass> Classes;
        const char *Expression, *Message, *Id;
    };
    // Each expression states what a valid object fulfils; the message describes the opposite. A
    // piece service with a stueckzahl of 0 makes the inner condition true and the whole false.
    const Row rows[] = {
        {{TFirma::StaticClass(), TPerson::StaticClass()}, "name <> ''", "Name ist leer", nullptr},
        {{TLeistung::StaticClass()}, "minutenint<>0", "Aufwand nicht eingegeben", nullptr},
        {{TLeistung::StaticClass()}, "not (isstueckleistung and ((stueckzahl.asstring='') or (stueckzahl=0)))",
         "Stückleistung mit Stückzahl=0", nullptr},
        {{TSpesen::StaticClass()}, "anzahl<>0", "Anzahl nicht eingegeben", nullptr},
        {{TVorschuss::StaticClass()}, "betrag<>0", "Betrag = 0", nullptr},
        {{TProjektbearbeiter::StaticClass()}, "name.asstring<>''", "Bearbeitername ist leer", nullptr},
        {{TSkillEintrag::StaticClass()}, "jahr.asstring<>''", "Jahr nicht ausgefüllt", "SkillEintragJahr"},
    };
    for (const Row& row : rows) {
        // Without an Id the message is the key. It is stored untranslated, so it can be compared
        // in any language, but rewording it here adds a second constraint to existing databases.
        if (row.Id ? ByAttr<TQorConstraint>("EintragID", row.Id) != nullptr
                   : ByAttr<TQorConstraint>("Fehlermeldung", row.Message) != nullptr)
            continue;
        auto* constraint = CreateDefault<TQorConstraint>();
        if (row.Id) SetText(constraint, "EintragID", row.Id);
        SetText(constraint, "Expression", row.Expression);
        auto* classes = static_cast<TBATypeList*>(constraint->MemberByName("Klasse"));
        // One constraint can cover several classes: the name check is a single object for Firma
        // and Person.
        for (TClass cls : row.Classes) classes->Add(ClassInfo(cls));
        SetText(constraint, "Fehlermeldung", row.Message);
    }
}

void CreateDefaultReferenceData() {
    TNumberGenerator::GetInstance();
    CreateSteps("tarifstufe->size", TTarifstufe::StaticClass(), "Tarifstufe %d");
    CreateSteps("bearbeiterstufe->size", TBearbeiterStufe::StaticClass(), "Bearbeiterstufe %d");
    CreateCurrencies();
    CreateVatTypes();
    // Stores the VAT types before the default setting is made to refer to one of them.
    GetUpdateDbTracker().UpdateDatabase();
    SetDefaultVatSetting();
}

void CreateDefaultClassSettings() {
    struct Row {
        TClass Class;
        const char* Path;
    };
    const Row rows[] = {
        {TAdresseintrag::StaticClass(),
         "Kontakte\\%if oclistypeof(Kontakt) then oclastype(Kontakt).firma.name else name endif%"},
        {TProjekt::StaticClass(), "Projekte\\%code%"},
    };
    for (const Row& row : rows) {
        // Existing settings of a class are kept, including a document path that a user has
        // changed.
        if (TClassSettings::FindSettings(row.Class, nullptr, 0)) continue;
        auto* settings = CreateDefault<TClassSettings>();
        static_cast<TBATypeList*>(settings->MemberByName("Klasse"))->Add(ClassInfo(row.Class));
        SetText(settings, "ClassDokpfad", row.Path);
    }
}

// Makes the columns only if role A of the link has no grid yet, so an adapted grid is not
// overwritten.
void CreateDefaultInvoiceGrid() {
    TKernObject* type = LinkTypInstance<TRechnungLeistungLinkTyp>();
    TKernObject* role = type ? Link(type, "RolleA") : nullptr;
    if (!role || Many(role, "gridDefs")->Count() > 0) return;
    auto* grid = CreateDefault<TGridDef>();
    SetLink(grid, "linkrolle", role);
    SetBool(grid, "Ghostrow", false);
    struct Column {
        const char *Title, *Expression, *Control, *Renderer, *Color;
        int NurLesen;  // -1 unset
        bool TabStop;
        int32_t Width;
        int Summiert;  // -1 unset
    };
    static const Column columns[] = {
        {"Projekt", "projekt", "cmbProjekt", nullptr, nullptr, -1, true, 50, -1},
        {"Phase", "phase", "cmbPhase", nullptr, nullptr, -1, true, 50, -1},
        {"Datum", "datum", nullptr, nullptr, nullptr, -1, true, 70, -1},
        {"Bearbeiter", "bearbeiter", "cmbLeistBearbeiter", nullptr, nullptr, -1, true, 60, -1},
        {"Tätigkeit", "typ", "cmbTaetigkeit", nullptr, nullptr, -1, true, 50, -1},
        {"Text", "text", nullptr, nullptr, nullptr, -1, true, 104, -1},
        {"int. Aufwand", "minutenint", nullptr, "dbmQOR.MinuteRenderer", "clSilver", 1, false, 70, 1},
        {"ext. Aufwand", "minutenext", nullptr, "dbmQOR.MinutenExtRenderer", nullptr, -1, true, 70, 1},
        {"ext. Ansatz", "ansatzext", nullptr, "dbmQOR.TwoDigitCurrencyRenderer", nullptr, -1, true, 70, 0},
        {"int. Honorar", "wertInt", nullptr, "dbmQOR.ProjektEintragWertRenderer", "clSilver", 1, false, 70, 1},
        {"ext. Honorar", "wertExt", nullptr, "dbmQOR.ProjektEintragWertRenderer", nullptr, -1, true, 70, 1},
    };
    int32_t order = 0;
    for (const Column& c : columns) {
        auto* column = CreateDefault<TGridColDef>();
        SetLink(column, "griddef", grid);
        // The row order of the table becomes the column order, starting at 0.
        SetInt(column, "OrderIdx", order++);
        SetTextInAllLanguages(MultiLanguage(column, "Titel"), c.Title);
        SetText(column, "Expression", c.Expression);
        if (c.Control) SetText(column, "ControlName", c.Control);
        // Only the amount and time columns name a renderer, and they get their alignment along
        // with it.
        if (c.Renderer) {
            SetText(column, "RendererName", c.Renderer);
            SetInt(column, "Alignment", 1);
        }
        if (c.Color) SetText(column, "Color", c.Color);
        // The internal effort and fee columns are read-only and left out of the tab order; -1
        // leaves the attribute unset.
        if (c.NurLesen >= 0) SetBool(column, "NurLesen", c.NurLesen == 1);
        SetBool(column, "TabStop", c.TabStop);
        SetInt(column, "Breite", c.Width);
        // The rate column "ext. Ansatz" has an explicit 0, since adding up rates gives no useful
        // total.
        if (c.Summiert >= 0) SetBool(column, "Summiert", c.Summiert == 1);
        // The date is the one column that gets a SortOrder. The text is wrapped in std::string so
        // that contents are compared, not pointers.
        if (std::string(c.Expression) == "datum") SetInt(column, "SortOrder", 1);
    }
}

}  // namespace kalmor
