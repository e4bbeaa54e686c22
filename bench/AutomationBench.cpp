// The automation interface: member reads through the JSON-RPC socket
// against the same reads in process, and the lookup of an object's adapter
// in the adapter registry as the registry grows.
//
//   kalmor_bench_automation [reads] [largest registry]
//
// Reads: one client thread sends all requests without waiting (one line
// each), the main thread runs them as they come in; the figure is the wall
// time per call of the whole batch. In process: the same invoke on the
// adapter. Registry: the time per GetAdapterInterface of objects that have
// their adapter, at 1,000, 10,000 and 100,000 adapters (over all objects,
// and over the same first thousand).
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "automation/rpc/KernComAdapterFactory.h"
#include "automation/rpc/KernComRpc.h"
#include "automation/rpc/XonObjectAdapter.h"
#include "base/ProcessState.h"
#include "business/BusinessClasses.h"
#include "business/tests/AnsweredUser.h"
#include "business/tests/BusinessSpace.h"
#include "ocl/KernOcl.h"

using namespace kalmor;
using kalmor::bench::Median;
using kalmor::bench::Seconds;

namespace {

struct Space {
    Space() {
        TKernOcl::RegisterAsSystemEvaluator();
        space = std::make_unique<test::BusinessSpace>(test::AnsweredUserInstaller());
        auto* user = space->New<TProjektbearbeiter>("Projektbearbeiter");
        space->Session()->SetLoginObject(user);
        test::SetAnsweredRights([](TProjektbearbeiter*, int, TClass, TKernObject*, const std::string&, bool) {
            return true;
        });
        StartComAdapters();
    }
    std::unique_ptr<test::BusinessSpace> space;
};

double InProcessReads(IInterface* adapter, int reads) {
    auto* object = dynamic_cast<TKernAutoInterfacedObject*>(adapter);
    std::vector<int32_t> ids;
    object->GetIDsOfNames({"Member"}, ids);
    const double start = Seconds();
    for (int i = 0; i < reads; ++i) {
        TDispParams params;
        params.Args = {OleVariant::BStr("Ort")};
        OleVariant result;
        if (object->Invoke(ids[0], DISPATCH_METHOD | DISPATCH_PROPERTYGET, params, &result, nullptr) != S_OK)
            std::abort();
    }
    return (Seconds() - start) / reads;
}

double SocketReads(TKernObject* object, int reads) {
    const std::string folder = std::filesystem::temp_directory_path() / ("kalmor-bench-" + std::to_string(getpid()));
    TComRpcServer server;
    if (!server.Start(folder + "/automation.sock")) std::abort();
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, server.SocketPath().c_str(), sizeof address.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) std::abort();
    while (server.ConnectionIds().empty()) server.WaitAndProcess(10);
    const int64_t handle = server.Connection(server.ConnectionIds()[0])->HandleFor(DefaultInterfaceOf(object), IID_IXonObject);

    const double start = Seconds();
    std::thread client([&] {
        std::string batch;
        for (int i = 0; i < reads; ++i)
            batch += R"({"jsonrpc":"2.0","id":)" + std::to_string(i) + R"(,"method":"invoke","params":{"handle":)" +
                     std::to_string(handle) + R"(,"member":"Member","args":[{"vt":"bstr","value":"Ort"}]}})" + "\n";
        size_t done = 0;
        while (done < batch.size()) {
            const ssize_t n = send(fd, batch.data() + done, batch.size() - done, MSG_NOSIGNAL);
            if (n <= 0) std::abort();
            done += static_cast<size_t>(n);
        }
    });
    // The answers are read beside, as a client does: the main thread only runs the requests.
    std::atomic<bool> done{false};
    std::thread reader([&] {
        int answers = 0;
        std::vector<char> chunk(1 << 16);
        while (answers < reads) {
            const ssize_t n = read(fd, chunk.data(), chunk.size());
            if (n <= 0) std::abort();
            for (ssize_t i = 0; i < n; ++i) answers += chunk[static_cast<size_t>(i)] == '\n';
        }
        done = true;
    });
    while (!done) server.WaitAndProcess(1);
    reader.join();
    const double perCall = (Seconds() - start) / reads;
    client.join();
    close(fd);
    server.Stop();
    std::filesystem::remove_all(folder);
    return perCall;
}

double RegistryLookup(test::BusinessSpace& space, int adapters, bool hot, std::vector<InterfacePtr<IInterface>>& held,
                      std::vector<TKernObject*>& objects) {
    while (static_cast<int>(objects.size()) < adapters) {
        TKernObject* object = space.New("Adresse");
        objects.push_back(object);
        held.push_back(object->GetAdapterInterface());
    }
    std::mt19937 random(42);
    // Lookups spread over all objects, and over the first thousand only (the
    // same objects whatever the registry holds: the figure of the lookup
    // itself, without the cache misses of reaching many objects).
    std::uniform_int_distribution<int> pick(0, (hot ? 1000 : adapters) - 1);
    const int lookups = 200000;
    std::vector<TKernObject*> order(lookups);
    for (auto& o : order) o = objects[static_cast<size_t>(pick(random))];
    const double start = Seconds();
    size_t check = 0;
    for (TKernObject* o : order) check += reinterpret_cast<uintptr_t>(o->GetAdapterInterface().get()) & 1;
    const double perLookup = (Seconds() - start) / lookups;
    if (check == static_cast<size_t>(-1)) std::puts("");
    return perLookup;
}

}  // namespace

int main(int argc, char** argv) {
    const int reads = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int largest = argc > 2 ? std::atoi(argv[2]) : 100000;
    {
        Space s;
        TKernObject* adresse = s.space->New("Adresse");
        static_cast<TAdresse*>(adresse)->OrtMember()->SetAsString("Bern");
        InterfacePtr<IInterface> adapter = DefaultInterfaceOf(adresse);
        std::vector<double> inProcess, socket;
        for (int run = 0; run < 5; ++run) {
            inProcess.push_back(InProcessReads(adapter.get(), reads));
            socket.push_back(SocketReads(adresse, reads));
        }
        std::printf("member reads (%d, median of 5): in process %.2f us/call, through the socket %.2f us/call (%.1fx)\n",
                    reads, Median(inProcess) * 1e6, Median(socket) * 1e6, Median(socket) / Median(inProcess));
    }
    ResetProcessState();
    {
        Space s;
        std::vector<InterfacePtr<IInterface>> held;
        std::vector<TKernObject*> objects;
        for (int adapters = 1000; adapters <= largest; adapters *= 10) {
            std::vector<double> spread, hot;
            for (int run = 0; run < 5; ++run) {
                spread.push_back(RegistryLookup(*s.space, adapters, false, held, objects));
                hot.push_back(RegistryLookup(*s.space, adapters, true, held, objects));
            }
            std::printf("adapter lookup with %6d adapters: %.1f ns over all objects, %.1f ns over the first 1000\n",
                        adapters, Median(spread) * 1e9, Median(hot) * 1e9);
        }
        held.clear();
    }
    ResetProcessState();
    return 0;
}
