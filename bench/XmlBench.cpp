// The XML interface on an embedded Firebird database with the schema of the
// whole business model.
//
// Query: N stored VAT types (10,000 by default), a Query that selects them by
// class and writes 10 members of each (5 attributes, 5 lists); the objects
// are in memory (a first run loads them, not timed). The baseline writes the
// same response by hand from the same objects with one escaping writer (the
// same escaping, the same layout, no rights checks); the goal is at most 2x.
//
// Parsing: request documents of 1 to 10 MB (element after element inside one
// body element without processor) through both passes of the filter; the time
// per MB should stay flat.
//
// Times are processor time of the process (the embedded engine's included).
//
//   kalmor_bench_xml [--runs=5] [--objects=10000] [--mb=1,2,5,10]
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "automation/xml/XonObjectXml.h"
#include "automation/xml/XonSoap.h"
#include "automation/xml/XonXmlFramework.h"
#include "automation/xml/XonXmlQuery.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "foundation/PasswordHashHelper.h"
#include "kern/KernList.h"
#include "kern/KernMultiLink.h"
#include "kern/KernObjectId.h"
#include "kern/KernSystem.h"
#include "ocl/KernOcl.h"
#include "persistence/firebird/DbFIBInterfaces.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;

namespace {


const std::vector<std::string> kMembers = {"aktiv", "bezeichnung", "code", "satz", "vorsteuer",
                                           "projekte", "projekttypen", "rechnungen", "vorschuesse", "eintragstypen"};

// The response written by hand: the same layout and escaping as the writer.
std::string ByHand(TKernClass* extent) {
    std::string out = "<Envelope>\r\n  <Body>\r\n    <QueryResponse>\r\n";
    const int count = extent->Count();
    for (int i = 0; i < count; ++i) {
        auto* vat = static_cast<TMWSTTyp*>(extent->GetKernObject(i));
        out.append("      <MWSTTyp>\r\n        <objid>").append(vat->GetId()->AsString()).append("</objid>\r\n");
        // Appended piece by piece, without temporary texts.
        auto attribute = [&](const char* name, TKernAttribute* a) {
            const std::string text = AttributeXmlText(a);
            out.append("        <").append(name);
            if (text.empty()) {
                out.append("/>\r\n");
                return;
            }
            out.append(">").append(XmlTextEscape(text)).append("</").append(name).append(">\r\n");
        };
        auto list = [&](const char* name, TKernMultiLink* l) {
            out.append("        <").append(name).append(">\r\n");
            if (l->Count() == 0) {
                out.append("          <objlist/>\r\n");
            } else {
                out.append("          <objlist>\r\n");
                for (int k = 0; k < l->Count(); ++k)
                    out.append("            <objref>").append(l->GetObjectId(k)->AsString()).append("</objref>\r\n");
                out.append("          </objlist>\r\n");
            }
            out.append("        </").append(name).append(">\r\n");
        };
        attribute("Aktiv", vat->AktivMember());
        attribute("Bezeichnung", vat->BezeichnungMember());
        attribute("Code", vat->CodeMember());
        list("eintragstypen", vat->eintragstypenMember());
        list("projekte", vat->projekteMember());
        list("projekttypen", vat->projekttypenMember());
        list("rechnungen", vat->rechnungenMember());
        attribute("Satz", vat->SatzMember());
        list("Vorschuesse", vat->VorschuesseMember());
        attribute("Vorsteuer", vat->VorsteuerMember());
        out += "      </MWSTTyp>\r\n";
    }
    return out + "    </QueryResponse>\r\n  </Body>\r\n</Envelope>\r\n";
}

void QueryBench(const std::string& file, int runs, long objects) {
    BusinessSpace space(file, false, test::AnsweredUserInstaller());
    test::SetAnsweredRights([](TProjektbearbeiter*, int kind, TClass, TKernObject*, const std::string&, bool) {
        return kind <= 5;
    });
    auto* user = space.New<TProjektbearbeiter>("Projektbearbeiter");
    user->AktivMember()->SetAsBoolean(true);
    user->loginNameMember()->SetAsString("bench");
    user->passwdMember()->SetAsString(TPasswordHashHelper::HashPassword("bench"));
    for (long i = 0; i < objects; ++i) {
        auto* vat = space.New<TMWSTTyp>("MWSTTyp");
        vat->CodeMember()->SetAsString("C" + std::to_string(i));
        vat->BezeichnungMember()->SetAsString("Satz <" + std::to_string(i) + "> & mehr");
        vat->AktivMember()->SetAsBoolean(i % 2 == 0);
    }
    space.System()->UpdateDatabase();

    std::string request =
        "<Envelope><Header><BasicAuth><Name>bench</Name><Password>bench</Password></BasicAuth></Header><Body>"
        "<Query><Selection><ocl>MWSTTyp</ocl></Selection><Resultdef>";
    for (const std::string& m : kMembers) request += "<member>" + m + "</member>";
    request += "</Resultdef></Query></Body></Envelope>";

    const std::string first = ProcessXmlQuery(request);  // loads the objects
    TKernClass* extent = space.System()->GetClassByExpressionName("MWSTTyp");
    const std::string manual = ByHand(extent);
    if (first.size() != manual.size())
        std::printf("note: the responses differ in size (%zu by the query, %zu by hand)\n", first.size(), manual.size());
    const double query = MedianOf(runs, [&] {
        const double t0 = CpuSeconds();
        const std::string out = ProcessXmlQuery(request);
        return CpuSeconds() - t0;
    });
    const double hand = MedianOf(runs, [&] {
        const double t0 = CpuSeconds();
        const std::string out = ByHand(extent);
        return CpuSeconds() - t0;
    });
    std::printf("query of %ld objects, 10 members: %.1f ms; by hand %.1f ms; ratio %.2f (goal at most 2)\n", objects,
                query * 1000, hand * 1000, hand > 0 ? query / hand : 0.0);
}

void ParseBench(int runs, const std::vector<long>& megabytes) {
    std::printf("%6s %12s %12s\n", "MB", "ms", "ms per MB");
    for (long mb : megabytes) {
        std::string request = "<Envelope><Body><Feed>";
        const std::string item = "<Item><Name>Wert &amp; Text</Name><Note>eine Zeile</Note></Item>\n";
        while (request.size() < static_cast<size_t>(mb) * 1024 * 1024 - 64) request += item;
        request += "</Feed></Body></Envelope>";
        const double t = MedianOf(runs, [&] {
            TSOAPFilter filter;
            std::string out;
            TXonXMLWriter writer(out);
            const double t0 = CpuSeconds();
            filter.Parse(request, &writer);
            return CpuSeconds() - t0;
        });
        std::printf("%6ld %12.1f %12.1f\n", mb, t * 1000, t * 1000 / static_cast<double>(mb));
    }
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const long objects = Option(argc, argv, "objects", 10000);
    const std::vector<long> megabytes = Sizes(argc, argv, "mb", {1, 2, 5, 10});
    const TempFolder temp;
    const std::string& folder = temp.Path();
    int rc = 0;
    try {
        InstallFIBInterfaces();
        TKernOcl::RegisterAsSystemEvaluator();
        const std::string file = folder + "/xml.fdb";
        CreateSchema(file);
        TKernOcl::RegisterAsSystemEvaluator();
        std::printf("XML interface: medians of %d runs, processor time\n", runs);
        QueryBench(file, runs, objects);
        ParseBench(runs, megabytes);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    ResetProcessState();
    return rc;
}
