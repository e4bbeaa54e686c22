// The change-notification client on an embedded database of the business
// model, with a relay on loopback:
// - a save of N changed addresses with the notification listener registered
//   (its lines collected and posted to the relay) against the same save
//   without it;
// - N notification lines ("M,<id>,<member>", one per loaded address)
//   processed (each named member marked out of date), and posted, polled
//   back and processed, against parsing the same lines alone.
// Times are processor time, medians of the runs: of the process (the relay's
// thread and the embedded database engine's included) and, for the saves,
// also of the main thread alone (the engine's garbage collection runs in a
// thread of its own, in whichever run it likes); saves with and without the
// listener alternate.
//
//   kalmor_bench_notif [--runs=5] [--objects=10000]
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "BusinessBenchSupport.h"
#include "app/Notif.h"
#include "app/tests/LoopbackRelay.h"
#include "business/BusinessClasses.h"
#include "business/core/UpdateDbTracker.h"
#include "kern/KernMember.h"
#include "kern/KernObjectId.h"
#include "kern/KernRTInfo.h"
#include "ocl/KernOcl.h"
#include "persistence/mapping/KernDefaultMapper.h"

using namespace kalmor;
using namespace kalmor::bench;
using kalmor::test::BusinessSpace;
using kalmor::test::LoopbackRelay;

namespace {

// Changes every address and saves: processor seconds of the save (until
// the notifier, when given, has posted its lines from its own thread), of
// the process and of the main thread.
CpuTimes ChangeAndSave(const std::vector<TAdresse*>& addresses, int round, TNotifUpdateListener* notifier = nullptr) {
    const std::string ort = "Ort " + std::to_string(round) + " ";
    for (size_t i = 0; i < addresses.size(); ++i) addresses[i]->OrtMember()->SetAsString(ort + std::to_string(i));
    return CpuTimesOf([notifier] {
        GetUpdateDbTracker().UpdateDatabase();
        if (notifier && !notifier->WaitUntilPosted(std::chrono::minutes(1)))
            throw std::runtime_error("the lines were not posted");
    });
}

}  // namespace

int main(int argc, char** argv) {
    const int runs = static_cast<int>(Option(argc, argv, "runs", 5));
    const int n = static_cast<int>(Option(argc, argv, "objects", 10000));
    const TempFolder folder;
    int rc = 0;
    try {
        InstallFIBInterfaces();
        const std::string file = folder.File("notif.fdb");
        CreateSchema(file);
        TKernOcl::RegisterAsSystemEvaluator();
        BusinessSpace space(file, false);
        GetUpdateDbTracker().SetNewObjectsValidation([](TQorSession&) {});
        std::vector<TAdresse*> addresses;
        for (int i = 0; i < n; ++i) {
            addresses.push_back(space.New<TAdresse>("Adresse"));
            addresses.back()->OrtMember()->SetAsString("Bern");
        }
        GetUpdateDbTracker().UpdateDatabase();

        LoopbackRelay relay;
        std::shared_ptr<INotifTransport> transport = MakeHttpNotifTransport("127.0.0.1", relay.Port(), 4711);
        auto* notifier = new TNotifUpdateListener(transport);
        InterfacePtr<IUpdateDbListener> listener(notifier);

        // The save, alternating without and with the listener.
        std::vector<double> plain, listened, plainThread, listenedThread, pairs;
        ChangeAndSave(addresses, 0);  // warms the statements
        for (int r = 0; r < runs; ++r) {
            const CpuTimes without = ChangeAndSave(addresses, 2 * r + 1);
            GetUpdateDbTracker().AddListener(listener);
            const CpuTimes with = ChangeAndSave(addresses, 2 * r + 2, notifier);
            GetUpdateDbTracker().RemoveListener(listener.get());
            plain.push_back(without.process);
            plainThread.push_back(without.thread);
            listened.push_back(with.process);
            listenedThread.push_back(with.thread);
            pairs.push_back(with.thread / without.thread);
        }
        size_t posted = 0;
        for (const std::string& body : relay.Posts()) posted += ParseNotifLines(body).size();
        if (posted != static_cast<size_t>(runs) * static_cast<size_t>(n))
            throw std::runtime_error("posted " + std::to_string(posted) + " lines");
        std::printf("save of %d changed addresses (processor seconds, median of %d; process / main thread)\n", n,
                    runs);
        std::printf("  without listener: %.4f s / %.4f s\n", Median(plain), Median(plainThread));
        std::printf("  with listener:    %.4f s / %.4f s  (%.2fx / %.2fx, goal <= 1.2x)\n", Median(listened),
                    Median(listenedThread), Median(listened) / Median(plain),
                    Median(listenedThread) / Median(plainThread));
        // Neighbouring runs share the machine's load of the moment.
        std::printf("  median of the ratios of neighbouring runs (main thread): %.2fx\n", Median(pairs));

        // The lines of another client: each address's Ort modified.
        const std::string ort = std::to_string(addresses[0]->OrtMember()->GetKernMemberRTInfo()->GetMemberIndex());
        std::string lines;
        for (TAdresse* address : addresses)
            lines += "M," + std::to_string(KernDbValueOf(address->GetId())) + "," + ort + "\r\n";
        relay.Reply(lines);  // what the relay answers: the lines posted
        TNotifPoller poller(space.System(), transport);
        // Every Ort is marked out of date by a processing: current again
        // for the next run, without reading the database.
        auto refresh = [&] {
            for (TAdresse* address : addresses) {
                if (address->OrtMember()->GetDbFetchState() == KernFetchCurrent)
                    throw std::runtime_error("a line was not processed");
                address->OrtMember()->SetDbFetchState(KernFetchCurrent);
            }
        };
        std::vector<double> parsed, processed, round;
        size_t fields = 0;
        for (int r = 0; r < runs; ++r) {
            parsed.push_back(CpuSecondsOf([&] {
                for (const auto& line : ParseNotifLines(lines)) fields += line.size();
            }));
            processed.push_back(CpuSecondsOf([&] { poller.ProcessReply(lines); }));
            refresh();
            round.push_back(CpuSecondsOf([&] {
                transport->Post(lines);
                poller.ProcessReply(transport->Poll());
            }));
            refresh();
        }
        if (fields != static_cast<size_t>(3 * n * runs)) throw std::runtime_error("parsed the wrong fields");
        const double parse = Median(parsed), process = Median(processed), all = Median(round);
        std::printf("%d notification lines, %zu bytes (processor seconds, median of %d)\n", n, lines.size(), runs);
        std::printf("  parsed alone:               %.4f s\n", parse);
        std::printf("  processed (parse included): %.4f s  (%.2fx)\n", process, process / parse);
        std::printf("  posted, polled, processed:  %.4f s  (%.2fx, goal <= 2x)\n", all, all / parse);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        rc = 1;
    }
    ResetProcessState();
    return rc;
}
