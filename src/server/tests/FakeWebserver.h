#pragma once
// What the tests of the web and XML host and of the server's window share:
// a stand-in for the outside web server module, which records its calls,
// and an activation of the object space that the test lets fail.
#include <stdexcept>
#include <string>
#include <vector>

#include "server/dmWebserver.h"

namespace kalmor::test {

// The module's text, to be written as webserver.py on Python's path.
inline const char* const kFakeWebserverModule = R"(calls = []
fail_start = False
def clearServers():
    calls.append("clear")
def addServer(name):
    calls.append("add:" + name)
def start():
    calls.append("start")
    if fail_start:
        raise RuntimeError("port in use")
def stop():
    calls.append("stop")
activations = 0
results = []
def from_thread(f):
    # A request thread of the web server: its work reaches the main thread.
    import threading
    def run():
        try:
            results.append(xonserverhost.syncexec(f, (), {}))
        except Exception as error:
            results.append("error: " + str(error))
    threading.Thread(target=run).start()
)";

// Notes each activation's section; raises failure while it is not empty.
class TFakeSystem : public IServerSystem {
public:
    bool IsActive() const override { return active; }
    void Activate(const std::string& dbSection) override {
        sections.push_back(dbSection);
        if (!failure.empty()) throw std::runtime_error(failure);
        active = true;
    }
    void Deactivate() override { active = false; }
    bool active = false;
    std::string failure;
    std::vector<std::string> sections;
};

}  // namespace kalmor::test
