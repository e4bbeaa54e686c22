#include "dbsetup/DbUpgradeSteps55.h"

#include <string>

#include "business/BusinessClasses.h"
#include "business/common/SettingsByName.h"
#include "business/common/SystemDatabase.h"
#include "business/core/BUserEintrag.h"
#include "business/core/UpdateDbTracker.h"
#include "business/links/BLinks.h"
#include "dbsetup/DbUpgradeHandler.h"
#include "dbsetup/DefaultDataSupport.h"
#include "dbsetup/UpgradeStepSupport.h"
#include "foundation/xonLoggerU.h"
#include "foundation/xonUtils.h"
#include "kern/KernAttributes.h"
#include "kern/KernMultiLink.h"
#include "kern/xonAttributes.h"
#include "persistence/db/KernDBInterfaces.h"
#include "persistence/sysdb/qorSystemDb.h"

namespace kalmor {

using namespace upgrade;

namespace {

// The category of the log lines of these steps.
constexpr const char* kInitLog = "initdata";

void Save() { GetUpdateDbTracker().UpdateDatabase(); }

TBATypeList* TypeListOf(TKernObject* object, const std::string& member) {
    return static_cast<TBATypeList*>(object->MemberByName(member));
}

}  // namespace

// Settings that the database doesn't have are skipped and not created.
void TConv550068::ConvertLate(int64_t) {
    for (const char* name : {"TapiDialPrefix", "TeleIncomingSkype", "TeleIncomingTAPI", "TeleDialExtension", "TapiDevice"})
        if (TProperty* setting = Setting(name)) SetCode(setting, "Scope", 1);
}

void TConv5500095::ConvertLate(int64_t) {
    // The global document folder is the base for relative paths, with "c:" in its place when it is
    // empty. Trailing backslashes go, so that the join below puts exactly one between base and
    // path: "D:\Docs\" and "\P12" give "D:\Docs\P12".
    std::string base = GetPropertyAsString("GlobalDokPfad");
    if (base.empty()) base = "c:";
    base = StripTrailingBackslashes(base);
    // The filter leaves out empty paths; joined with the base they would turn into the base folder
    // itself.
    for (TClass cls : {TProjekt::StaticClass(), TAdresseintrag::StaticClass(), TAktivitaet::StaticClass()})
        for (TKernObject* object : Fetch(cls, "xdokpfad<>''")) {
            const std::string path = Text(object, "xDokPfad");
            // Kept as the absolute path: relative to the entry's base folder
            // it would move with that folder, which a later step of the same
            // upgrade changes (5502000).
            if (!IsAbsolutePath(path))
                SetText(object, "xDokPfad",
                        dokpfad::WithoutTrailingDelimiters(dokpfad::Normalize(base + "\\" + StripLeadingBackslashes(path))));
        }
}

// For entries of posted creditor invoices, stores the purchase VAT code, VAT rate and expense
// account that applied through links and defaults, so later changes to those no longer reach them.
// Each value is looked up from the most specific source to the most general: the entry itself, its
// entry type, then the default.
void TConv5500099::ConvertLate(int64_t) {
    LogInfo(kInitLog, "freezing creditor entries, SQL");
    struct Table {
        const char* Name;
        const char* AccountSetting;
    };
    static const Table tables[] = {{"OFFENESPESEN", "AufwandkontoSpesen"},
                                   {"OFFENEAUSLAGE", "AufwandkontoAuslagen"},
                                   {"VERRECHNETESPESEN", "AufwandkontoSpesen"},
                                   {"VERRECHNETEAUSLAGE", "AufwandkontoAuslagen"}};
    for (const Table& table : tables) {
        const std::string t = table.Name;
        // First case for the VAT: the entry names its own VAT type and that type exists.
        ExecuteSql(Format("UPDATE %s SET VERRMWSTCODEEK=(SELECT CODE FROM MWSTTYP WHERE MWSTTYP.KERN_ID=%s.XMWSTTYPEK),"
                          "VERRMWSTSATZEK=(SELECT SATZ FROM MWSTTYP WHERE MWSTTYP.KERN_ID=%s.XMWSTTYPEK) "
                          "WHERE (XMWSTTYPEK IN (SELECT KERN_ID FROM MWSTTYP)) AND "
                          "(KREDITOR IN (SELECT KERN_ID FROM KREDITOR WHERE KREDITOR.GEBUCHT=1))",
                          {t, t, t}));
        // Second case: the entry has none (-1) and its entry type names one. If that one does not
        // exist, the subselects yield null here, and the object pass below picks the entry up
        // again.
        ExecuteSql(Format("UPDATE %s SET VERRMWSTCODEEK=(SELECT CODE FROM MWSTTYP WHERE MWSTTYP.KERN_ID IN "
                          "(SELECT MWSTTYPEK FROM PROJEKTEINTRAGSTYP T WHERE T.KERN_ID=%s.TYP)),"
                          "VERRMWSTSATZEK=(SELECT SATZ FROM MWSTTYP WHERE MWSTTYP.KERN_ID IN "
                          "(SELECT MWSTTYPEK FROM PROJEKTEINTRAGSTYP T WHERE T.KERN_ID=%s.TYP)) "
                          "WHERE (XMWSTTYPEK=-1)AND (TYP IN (SELECT T.KERN_ID FROM PROJEKTEINTRAGSTYP T WHERE T.MWSTTYPEK<>-1)) "
                          "AND (KREDITOR IN (SELECT K.KERN_ID FROM KREDITOR K WHERE K.GEBUCHT=1))",
                          {t, t, t}));
        // The account follows the same ladder in three statements whose conditions exclude each
        // other: the entry's own account, that of its entry type, then the default from the
        // settings. Their order is therefore free, but a changed condition has to be changed in
        // its counterparts too.
        ExecuteSql(Format("UPDATE %s SET KREDIAUFWANDKONTO=XAUFWANDKONTO WHERE (XAUFWANDKONTO<>'') AND "
                          "(KREDITOR IN (SELECT KERN_ID FROM KREDITOR WHERE KREDITOR.GEBUCHT=1))",
                          {t}));
        ExecuteSql(Format("UPDATE %s SET KREDIAUFWANDKONTO=(SELECT AUFWANDKONTO FROM PROJEKTEINTRAGSTYP T WHERE T.KERN_ID=%s.TYP) "
                          "WHERE (XAUFWANDKONTO='') AND (TYP IN (SELECT T.KERN_ID FROM PROJEKTEINTRAGSTYP T WHERE "
                          "T.AUFWANDKONTO<>'')) AND (KREDITOR IN (SELECT K.KERN_ID FROM KREDITOR K WHERE K.GEBUCHT=1))",
                          {t, t}));
        // The default account is a user's text: it travels as a parameter.
        TSystemQuery query;
        query->GetSQL() = {Format("UPDATE %s SET KREDIAUFWANDKONTO=:KONTO WHERE (XAUFWANDKONTO='') AND NOT EXISTS(SELECT 1 "
                                  "FROM PROJEKTEINTRAGSTYP T WHERE (T.KERN_ID=%s.TYP) AND (T.AUFWANDKONTO<>'')) AND "
                                  "(KREDITOR IN (SELECT K.KERN_ID FROM KREDITOR K WHERE K.GEBUCHT=1))",
                                  {t, t})};
        // The default differs by table: expenses and outlays each have their own account setting.
        query->ParamByName("KONTO")->SetValue(Variant(GetPropertyAsString(table.AccountSetting)));
        query->ExecSQL();
    }
    struct Objects {
        TClass Class;
        const char* Table;
        const char* Caption;
    };
    const Objects objects[] = {{TVerrechneteSpesen::StaticClass(), "VERRECHNETESPESEN", "VerrechneteSpesen"},
                               {TVerrechneteAuslage::StaticClass(), "VERRECHNETEAUSLAGE", "VerrechneteAuslagen"},
                               {TOffeneSpesen::StaticClass(), "OFFENESPESEN", "OffeneSpesen"},
                               {TOffeneAuslage::StaticClass(), "OFFENEAUSLAGE", "OffeneAuslagen"}};
    for (const Objects& kind : objects) {
        LogInfo(kInitLog, std::string("freezing creditor entries by loading objects, ") + kind.Caption);
        // What is left for objects: entries without a VAT type of their own whose entry type leads
        // to no existing one either. The join tests for existence, so a dangling reference counts
        // as none.
        const std::string where =
            Format("(XMWSTTYPEK=-1) AND NOT EXISTS(SELECT 1 FROM MWSTTYP M JOIN PROJEKTEINTRAGSTYP T ON T.MWSTTYPEK=M.KERN_ID "
                   "WHERE %s.TYP=T.KERN_ID) AND (KREDITOR IN (SELECT K.KERN_ID FROM KREDITOR K WHERE K.GEBUCHT=1))",
                   {std::string(kind.Table)});
        for (TKernObject* object : Fetch(kind.Class, where)) {
            auto* entry = static_cast<TAuslageBase*>(object);
            auto* vat = dynamic_cast<TMWSTTyp*>(entry->MWSTTypEKMember()->GetKernObject());
            // The member supplies the VAT type in this case. If it gives none, the code is stored
            // empty and the rate as zero; a type with a null rate also gives zero.
            entry->verrMWSTCodeEKMember()->SetAsString(vat ? vat->CodeMember()->GetAsString() : std::string());
            entry->verrMWSTSatzEKMember()->SetAsCurrency(vat && !vat->SatzMember()->IsNull() ? vat->SatzMember()->GetAsCurrency()
                                                                                             : Currency{});
        }
    }
    // The object changes of the loop above still have to be written; the SQL statements did not go
    // through objects.
    Save();
    LogInfo(kInitLog, "freezing creditor entries finished");
}

void TDBConv5501000::ConvertLate(int64_t) {
    for (TKernObject* object : Fetch(TBearbeiterVorgabe::StaticClass(), "ferien is not null")) {
        auto* target = static_cast<TBearbeiterVorgabe*>(object);
        // Only targets that belong to a project employee are moved. Others keep their value in the
        // old member.
        if (!dynamic_cast<TProjektbearbeiter*>(Link(target, "bearbeiter"))) continue;
        // Copy first, then clear. Once the old member is null, the filter no longer finds the
        // target, so a value is moved once.
        target->FerienAbsolutMember()->SetAsInteger(target->FerienMember()->GetAsInteger());
        target->FerienMember()->SetToNull();
    }
}

void TConv5501011::ConvertLate(int64_t) {
    TKernObject* settings = SingletonOrdnerOf<TOrdnerEinstellungen>();
    if (!settings) return;
    TKernMultiLink* subfolders = Many(settings, "xSubordner");
    for (int i = 0; i < subfolders->Count(); ++i) {
        auto* folder = dynamic_cast<TExpressionOrdner*>(subfolders->GetKernObject(i));
        // The folder is recognised by its caption, so a renamed one is not found and stays
        // unchanged. The first match ends the search.
        if (!folder || Text(folder, "Bezeichnung") != "Linktypen") continue;
        TBATypeList* creators = TypeListOf(folder, "CreatorTypes");
        creators->Add(ClassInfo(TCustomLinkTyp::StaticClass()));
        creators->Remove(ClassInfo(TGenericLinkTyp::StaticClass()));
        return;
    }
}

void TDBConv5502000::ConvertLate(int64_t) {
    if (TProperty* setting = Setting("MWSTTypDefault")) SetText(setting, "Expression", "mwsttyp->select(aktiv)");
    // Pairs an old global folder setting with the class whose settings take over its value.
    struct Moved {
        const char* Setting;
        TClass Class;
    };
    for (const Moved& moved : {Moved{"AdressDokPfad", TAdresseintrag::StaticClass()}, Moved{"ProjektDokPfad", TProjekt::StaticClass()}}) {
        // A missing setting means there is nothing to move, and existing class settings keep their
        // folder.
        TProperty* setting = Setting(moved.Setting);
        if (!setting) continue;
        TClassSettings* classSettings = TClassSettings::FindSettings(moved.Class, nullptr, 0);
        // Without settings for the class, new ones are created and bound to it through their class
        // list; otherwise the folder would have no owner.
        if (!classSettings) {
            classSettings = CreateDefault<TClassSettings>();
            TypeListOf(classSettings, "Klasse")->Add(ClassInfo(moved.Class));
        }
        // The value is read by the setting's name, so the deletion has to come last.
        SetText(classSettings, "ClassDokpfad", GetPropertyAsString(moved.Setting));
        setting->Delete();
    }
}

// Removes both settings without carrying their values over. Step 5502000 does the moving, so it
// must have run before this one.
void TConv5600022::ConvertLate(int64_t) {
    DeleteSetting("AdressDokPfad");
    DeleteSetting("ProjektDokPfad");
}

}  // namespace kalmor
