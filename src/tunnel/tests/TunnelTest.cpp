/*
 * Runs TdmTunnel in the test process against a Kalmor.ini written by each test and compares
 * console text, log file, stored keys and tunnel states. The checks are driven by hand: a test
 * writes the ini, builds the TdmTunnel from its options and calls CheckTunnels itself, so attempts
 * can be counted check by check. The first part needs no SSH server and also covers password
 * scrambling and the host key storage. The second part logs in to a real SSH server, sends HTTP
 * requests through the forwarded port and is skipped when no such server is configured.
 */
#include <gtest/gtest.h>

#include <csignal>
#include <regex>
#include <sstream>

#include "base/Exception.h"
#include "foundation/xonIniFile.h"
#include "platform/FormatSettings.h"
#include "testing/tunnel/TunnelTestSupport.h"
#include "tunnel/dmTunnel.h"

using namespace kalmor;
using namespace kalmor::test;
using namespace std::chrono_literals;

namespace {

// Logged when a host's key is not stored and AcceptKey is off. The tests count it together with
// its line end, so the whole text has to match.
const char kUnverified[] = "Error: unverified Hostkey. Run KalmorTunnel /acceptkey first";

// Holds what a tunnel under test reads and writes: a folder of its own, the console text and the
// typed answers. The options point at the fixture's streams, so a TdmTunnel must not outlive the
// fixture; the tests keep theirs as local variables.
class Tunnel : public ::testing::Test {
protected:
    // Writing to a socket whose other end is closed raises SIGPIPE, which would end the whole test
    // process. Ignored, it turns into an ordinary error of the write.
    void SetUp() override { std::signal(SIGPIPE, SIG_IGN); }

    // AcceptKey is not set here, so a test that wants the question about the key has to switch it
    // on. The key folder is only named; it does not exist yet.
    TTunnelOptions Options() {
        TTunnelOptions options;
        options.KeyFolder = dir.File("keys");
        options.LogFileName = dir.File("KalmorTunnel.log");
        options.Output = &out;
        options.Input = &in;
        options.Timeout = 5s;
        return options;
    }

    // Checks the tunnels every 50 ms until the condition holds.
    static bool RunUntil(TdmTunnel& tunnel, const std::function<bool()>& condition,
                         std::chrono::milliseconds limit = 20s) {
        // The limit is looked at between two checks, so a check that blocks in a connect can run
        // past it. The condition is tested right after each check, while the state is still the
        // one that check left.
        auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            tunnel.CheckTunnels();
            if (condition()) return true;
            // A failed attempt is repeated three checks later, which at this pace is about 150 ms
            // plus the time the checks take.
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }

    std::string LogFile() const { return TestDir::Read(dir.File("KalmorTunnel.log")); }

    TestDir dir;
    std::ostringstream out;
    std::istringstream in;
};

// A tunnel section with every value.
std::string TunnelSection(const std::string& name, const std::string& host, int remotePort, const std::string& user,
                          const std::string& password, const std::string& serverIp, int serverPort) {
    // The ini holds the password scrambled. ScrambleTunnelPassword uses the key setting in force
    // at the time of the call, so a test that changes this setting must do so before building the
    // section.
    return "[" + name + "]\nSSH Remotehost=" + host + "\nSSH Remoteport=" + std::to_string(remotePort) +
           "\nSSH User=" + user + "\nSSH Password=" + ScrambleTunnelPassword(password) + "\nServer IP=" + serverIp +
           "\nServer Port=" + std::to_string(serverPort) + "\n";
}

}  // namespace

TEST_F(Tunnel, SectionsOfWebServersThatNameAnSshHostAreTunnels) {
    // Each section that must be left out fails for one reason: General and XMLSERVER name a host
    // but are no web servers, and WebServer2 is one but names no host. The spelling webserver3
    // shows that case does not matter.
    dir.Write("Kalmor.ini",
              "[General]\nSSH Remotehost=ssh.example.org\n"
              "[WEBSERVER1]\nSSH Remotehost=ssh.example.org\n"
              "[XMLSERVER]\nSSH Remotehost=ssh.example.org\n"
              "[WebServer2]\nPort=8096\n"
              "[webserver3]\nSSH Remotehost=other.example.org\n");
    TdmTunnel tunnel(Options());
    std::vector<std::string> sections;
    for (const auto& t : tunnel.Tunnels()) sections.push_back(t->Section());
    // The names keep the spelling and the order of the ini.
    EXPECT_EQ(sections, (std::vector<std::string>{"WEBSERVER1", "webserver3"}));

    dir.Write("Kalmor.ini", "[XMLSERVER]\nSSH Remotehost=ssh.example.org\n");
    // The ini is read anew for each TdmTunnel, so this one sees the replaced file while the first
    // still exists.
    TdmTunnel none(Options());
    EXPECT_TRUE(none.Tunnels().empty());
    none.CheckTunnels();  // runs and does nothing
    EXPECT_EQ(out.str(), "");
}

TEST_F(Tunnel, MissingValuesAreRefusedWithoutALogLineOfTheirOwnAndTriedAgainThreeChecksLater) {
    struct Case {
        const char* keys;
        const char* refusal;
    };
    // A port that is not a number is refused like a missing one. The last case lacks both user and
    // password and must name the user, which fixes the order of the tests.
    const Case cases[] = {
        {"SSH User=tunnel\nSSH Password=x\n", "SSH Remoteport not specified"},
        {"SSH Remoteport=abc\nSSH User=tunnel\nSSH Password=x\n", "SSH Remoteport not specified"},
        {"SSH Remoteport=8080\nSSH Password=x\n", "SSH User not specified"},
        {"SSH Remoteport=8080\nSSH User=tunnel\n", "SSH Password not specified"},
        {"SSH Remoteport=8080\n", "SSH User not specified"},  // in this order
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // Removes what the previous round left on the console, including what its tunnel wrote
        // while it was destroyed.
        out.str("");
        dir.Write("Kalmor.ini", std::string("[WEBSERVER1]\nSSH Remotehost=ssh.example.org\n") + c.keys);
        TdmTunnel tunnel(Options());
        ASSERT_EQ(tunnel.Tunnels().size(), 1u);
        TSSHTunnel& t = *tunnel.Tunnels()[0];
        std::vector<TSSHTunnel::TState> states;
        // Four checks show one whole round: the first tries and fails, the second only waits, the
        // third returns to idle and the fourth tries again.
        for (int i = 0; i < 4; ++i) {
            tunnel.CheckTunnels();
            states.push_back(t.State());
        }
        EXPECT_EQ(states, (std::vector<TSSHTunnel::TState>{TSSHTunnel::tsFailed, TSSHTunnel::tsWaiting,
                                                            TSSHTunnel::tsIdle, TSSHTunnel::tsFailed}));
        // The reason for the refusal is missing from these lines, so it has to be fetched by a
        // direct call of Connect below.
        EXPECT_EQ(Lines(out.str()),
                  (std::vector<std::string>{"TSSHTunnel.Connect", "TSSHTunnel.Reset", "TSSHTunnel.Connect"}));
        // The refusal comes before a client is made, unlike a connect that fails on the network.
        EXPECT_EQ(t.Client(), nullptr);  // nothing was connected
        try {
            t.Connect();
            ADD_FAILURE() << "no refusal";
        } catch (const Exception& e) {
            EXPECT_EQ(e.Message(), c.refusal);
        }
    }
}

TEST_F(Tunnel, LogLinesGoToTheConsoleAndAfterDateAndTimeToTheTruncatedLogFile) {
    // The time stamp in the log follows the format settings; these give the day.month.year form
    // that the pattern below expects.
    SetFormatSettings(SwissGermanFormatSettings());
    dir.Write("KalmorTunnel.log", "a line of the last run\n");
    dir.Write("Kalmor.ini", "[WEBSERVER1]\nSSH Remotehost=ssh.example.org\n");
    {
        // The block destroys the tunnel before the comparison, so the Reset written at its end is
        // part of the console text.
        TdmTunnel tunnel(Options());
        tunnel.CheckTunnels();
        tunnel.LogError("something failed");
    }
    EXPECT_EQ(out.str(), "TSSHTunnel.Connect\nError: something failed\nTSSHTunnel.Reset\n");
    std::vector<std::string> lines = Lines(LogFile());
    ASSERT_EQ(lines.size(), 2u);  // the last run's line is gone; the Reset of the end reached the console only
    // The stamp has 10 characters of date, a space, 8 of time and a space, 20 in all. That is why
    // the texts are compared from position 20 on.
    std::regex stamp(R"(\d\d\.\d\d\.\d{4} \d\d:\d\d:\d\d )");
    EXPECT_TRUE(std::regex_search(lines[0], stamp)) << lines[0];
    EXPECT_EQ(lines[0].substr(20), "TSSHTunnel.Connect");
    EXPECT_EQ(lines[1].substr(20), "Error: something failed");

    // A log file that cannot be made leaves the console.
    out.str("");
    TTunnelOptions options = Options();
    options.LogFileName = dir.File("no such folder/KalmorTunnel.log");
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    EXPECT_EQ(out.str(), "TSSHTunnel.Connect\n");
}

TEST_F(Tunnel, WithoutServerIpAndPortForwardingGoesToLocalhost8095) {
    int closed = FreePort();
    // Server IP and Server Port are left out on purpose, so the destination has to come from the
    // defaults.
    dir.Write("Kalmor.ini", "[WEBSERVER1]\nSSH Remotehost=127.0.0.1\nSSH Remoteport=18080\nSSH User=tunnel\n"
                            "SSH Password=" + ScrambleTunnelPassword("secret") + "\n");
    TTunnelOptions options = Options();
    options.SshPort = closed;  // nothing answers: the connect fails
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    const TSSHTunnel& t = *tunnel.Tunnels()[0];
    EXPECT_EQ(t.State(), TSSHTunnel::tsFailed);
    // A failed connect leaves the channel in place, so its destination can still be read here.
    ASSERT_NE(t.Channel(), nullptr);
    EXPECT_EQ(t.Channel()->DestHost(), "localhost");
    EXPECT_EQ(t.Channel()->DestPort(), 8095);
    // The number in parentheses is the remote port from the ini, not the SSH port the connect went
    // to.
    EXPECT_EQ(t.Describe(), "127.0.0.1 (18080)");
    std::vector<std::string> lines = Lines(out.str());
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "TSSHTunnel.Connect");
    // Only the beginning is compared, because the reason after the colon comes from the failed
    // connect itself.
    EXPECT_EQ(lines[1].rfind("Error: Error (TScSSHClient) on connecting to 127.0.0.1 (18080): ", 0), 0u) << lines[1];
}

TEST(TunnelProgram, TheSwitchAcceptkeyTakesDashOrSlashInAnyCase) {
    // Exactly one dash or slash must stand before the whole word: a second dash, a missing one or
    // a further letter makes it a different argument.
    const std::pair<const char*, bool> cases[] = {
        {"/acceptkey", true}, {"-AcceptKey", true}, {"/ACCEPTKEY", true}, {"acceptkey", false},
        {"--acceptkey", false}, {"/acceptkeys", false}, {"/", false}, {"", false},
    };
    for (const auto& [argument, expected] : cases) EXPECT_EQ(IsAcceptKeySwitch(argument), expected) << argument;
}

TEST(TunnelProgram, ThePasswordKeyIsASetting) {
    TestDir dir;
    // The quote, the space and the letter outside ASCII have to survive scrambling and
    // descrambling unchanged.
    const std::string password = "K'pässword 42";
    std::string byDefault = ScrambleTunnelPassword(password);
    // No ini exists in the folder yet, so the key is the default T.
    EXPECT_EQ(DescrambleSetting(byDefault, 'T'), password);
    // The setting takes effect with the next call, without anything being built anew.
    dir.Write("Kalmor.ini", "[KalmorTunnel]\nPassword Key=Q\n");
    std::string byQ = ScrambleTunnelPassword(password);
    EXPECT_NE(byQ, byDefault);
    EXPECT_EQ(DescrambleTunnelPassword(byQ), password);
    // A password scrambled under the old key can no longer be read after the setting changes, so
    // whoever changes the key has to scramble the stored passwords again.
    EXPECT_NE(DescrambleTunnelPassword(byDefault), password);
}

// ---------------------------------------------------------------------------

TEST(TunnelKeyStorage, AKeyIsStoredOnceUnderItsHostAndOnlyThatKeyConfirmsTheHost) {
    TestDir dir;
    TSshHostKeyStorage storage;
    storage.SetFolder(dir.File("keys"));  // made when the first key is stored
    // The blob is a length of 11 with the type name, then a length of 32 with the key bytes. The
    // size 19 (4 + 11 + 4) must be given because the literal contains zero bytes, at the first of
    // which a plain conversion to a string would stop.
    TSshServerKey key{"ssh-ed25519", std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k'), "fp"};
    using C = TSshHostKeyStorage::TKeyCheck;
    EXPECT_EQ(storage.Check("ssh.example.org", key), C::Unknown);

    storage.Add("SSH.example.org", key);
    // Each variant differs from the stored key in one part, the bytes or the type. Either
    // difference alone must count as a changed key.
    TSshServerKey otherBlob = key;
    otherBlob.Blob.back() = 'x';
    TSshServerKey otherType = key;
    otherType.Type = "ssh-rsa";
    EXPECT_EQ(storage.Check("ssh.example.org", key), C::Confirmed);  // host names without regard to case
    EXPECT_EQ(storage.Check("ssh.example.org", otherBlob), C::Changed);
    EXPECT_EQ(storage.Check("ssh.example.org", otherType), C::Changed);
    EXPECT_EQ(storage.Check("other.example.org", key), C::Unknown);

    // Both refused calls must leave the file byte for byte as it was.
    std::string before = TestDir::Read(storage.FileName());
    EXPECT_THROW(storage.Add("ssh.example.org", otherBlob), Exception);  // a changed key never replaces one
    // A space separates the fields of a stored line, so a host name containing one could not be
    // read back.
    EXPECT_THROW(storage.Add("two words", key), Exception);
    EXPECT_EQ(TestDir::Read(storage.FileName()), before);

    // A second host is added beside the first, whose key must still be found.
    storage.Add("other.example.org", otherType);
    EXPECT_EQ(storage.Check("ssh.example.org", key), C::Confirmed);
    EXPECT_EQ(storage.Check("other.example.org", otherType), C::Confirmed);

    // Lines that do not fit are passed over.
    dir.Write("keys/KalmorTunnel.hostkeys", "garbage\nssh.example.org ssh-ed25519 !!!\n" + before);
    EXPECT_EQ(storage.Check("ssh.example.org", key), C::Confirmed);

    // A folder that cannot be written.
    TSshHostKeyStorage blocked;
    // An ordinary file stands where the folder should be. This fails for every account, while
    // missing write permission would not stop root.
    dir.Write("file", "");
    blocked.SetFolder(dir.File("file"));
    EXPECT_THROW(blocked.Add("ssh.example.org", key), Exception);
}

TEST(TunnelKeyStorage, FingerprintsAreLowerCaseHexPairsJoinedByColons) {
    // The first two bytes need a leading zero to fill their pair, and the last two have letters
    // that must come out in lower case.
    const unsigned char bytes[] = {0x00, 0x0a, 0xff, 0x5C};
    EXPECT_EQ(HexFingerprint(bytes, sizeof bytes), "00:0a:ff:5c");
}

// ---------------------------------------------------------------------------
// Against the SSH server of the test run.

namespace {
// Adds the SSH server of the test run to the fixture. Its tests write the tunnel section with that
// server's host, user and password and reach the web server through the remote port.
class TunnelServer : public Tunnel {
protected:
    void SetUp() override {
        Tunnel::SetUp();
        std::optional<TSshTestServer> found = SshTestServer();
        // A skip during SetUp keeps the test body from running, so the bodies can use ssh without
        // asking whether it was found.
        if (!found) GTEST_SKIP() << "no SSH test server (KALMOR_TEST_SSH_* not set)";
        ssh = *found;
    }

    // Hides the function of the base class rather than overriding it. The tests of this fixture
    // get this version, which adds the port of the test server.
    TTunnelOptions Options() {
        TTunnelOptions options = Tunnel::Options();
        options.SshPort = ssh.Port;
        return options;
    }

    // [WEBSERVER1] forwarding a free port on the SSH host to a local port.
    int WriteTunnel(int serverPort, const std::string& serverIp = "localhost") {
        // The port is free at this moment but not reserved; it is taken when the SSH host starts
        // listening on it.
        int remotePort = FreePort();
        dir.Write("Kalmor.ini",
                  TunnelSection("WEBSERVER1", ssh.Host, remotePort, ssh.User, ssh.Password, serverIp, serverPort));
        return remotePort;
    }

    // Counts over the whole console text since it was last cleared. A value of 2 for times
    // therefore waits for a reconnect, not for a second tunnel.
    bool Established(int times = 1) { return Count(out.str(), " established\n") >= times; }

    TSshTestServer ssh;
};
}  // namespace

TEST_F(TunnelServer, AnAcceptedKeyIsStoredAndForwardedRequestsReachTheWebServer) {
    THttpResponder web(2);
    int remotePort = WriteTunnel(web.Port());
    // One answer for one question: the key is asked about once in this run.
    in.str("y\n");
    TTunnelOptions options = Options();
    options.AcceptKey = true;
    {
        // The block ends the first run, so its forwarding is gone before the second run asks for
        // the same remote port.
        TdmTunnel tunnel(options);
        ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(); })) << out.str();

        std::string host = ssh.Host;
        std::string port = std::to_string(remotePort);
        // The question ends with a carriage return before its line end. Lines splits at the line
        // end, so the return stays in the expected text.
        EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                        "TSSHTunnel.Connect",
                                        "Accept Server Key (y/n)?\r",
                                        "Fingerprint:" + ssh.Fingerprint,
                                        "Accepted SSH Server Key: " + ssh.Fingerprint,
                                        "SSH Client to " + host + " connected",
                                        "Establishing SSH Channel to remote port " + port,
                                        "SSH Tunnel to " + host + " (" + port + ") established",
                                    }));
        // The leading space is the one after the time stamp, so the text has to begin the logged
        // message.
        EXPECT_NE(LogFile().find(" Accepted SSH Server Key: " + ssh.Fingerprint + "\n"), std::string::npos);
        EXPECT_EQ(LogFile().find("Accept Server Key (y/n)?"), std::string::npos);  // the question is no log line
        std::vector<std::string> stored = Lines(TestDir::Read(tunnel.SSHKeyStorage().FileName()));
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].rfind(host + " ssh-ed25519 ", 0), 0u) << stored[0];

        // Two connections at once: the web server answers neither before both arrived.
        std::string first, second;
        // Each request blocks until both have arrived, so one after the other they would never
        // finish. The variable second may be read only after the join.
        std::thread other([&] { second = HttpRequest(remotePort, "/second", "two"); });
        first = HttpRequest(remotePort, "/first", "one");
        other.join();
        EXPECT_EQ(HttpBody(first), "/first one");
        EXPECT_EQ(HttpBody(second), "/second two");

        // Several megabytes each way, beyond every window of the channel.
        std::string large(3 * 1024 * 1024 + 17, '\0');
        // The term i * 7 repeats every 256 bytes, and i / 4096 shifts the pattern by one per
        // block: position 0 gives 0, position 4096 gives 1. A lost or swapped block therefore
        // shows up in the comparison.
        for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<char>(i * 7 + i / 4096);
        // EXPECT_TRUE keeps a failure from printing megabytes of data, as EXPECT_EQ would.
        EXPECT_TRUE(HttpBody(HttpRequest(remotePort, "/large", large)) == "/large " + large);
        EXPECT_EQ(web.Requests(), 3);
    }

    // The next run knows the key: no question, no error.
    out.str("");
    // Without any input a question could not be answered with yes, so the connection has to come
    // from the stored key.
    in.str("");
    options.AcceptKey = false;
    TdmTunnel again(options);
    ASSERT_TRUE(RunUntil(again, [&] { return Established(); })) << out.str();
    EXPECT_EQ(out.str().find("Accept"), std::string::npos);
    EXPECT_EQ(out.str().find("Error"), std::string::npos);
    // The request has no body, so the answer is the path and the space that follows it.
    EXPECT_EQ(HttpBody(HttpRequest(remotePort, "/again")), "/again ");
}

TEST_F(TunnelServer, WithoutServerIpAndPortForwardedRequestsGoToLocalhost8095) {
    // The default port is fixed, so the test cannot choose a free one. Port returns 0 when the
    // responder could not get it.
    THttpResponder web(1, 8095);
    if (!web.Port()) GTEST_SKIP() << "port 8095 is taken on this machine";
    int remotePort = FreePort();
    dir.Write("Kalmor.ini", "[WEBSERVER1]\nSSH Remotehost=" + ssh.Host + "\nSSH Remoteport=" +
                                std::to_string(remotePort) + "\nSSH User=" + ssh.User +
                                "\nSSH Password=" + ScrambleTunnelPassword(ssh.Password) + "\n");
    // The answer is accepted without a line end, too.
    in.str("y");
    TTunnelOptions options = Options();
    options.AcceptKey = true;
    TdmTunnel tunnel(options);
    ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(); })) << out.str();
    EXPECT_EQ(HttpBody(HttpRequest(remotePort, "/default")), "/default ");
}

TEST_F(TunnelServer, WithoutAcceptkeyAnUnknownKeyIsRefusedAtEveryAttempt) {
    THttpResponder web;
    WriteTunnel(web.Port());
    TdmTunnel tunnel(Options());
    for (int i = 0; i < 7; ++i) tunnel.CheckTunnels();  // attempts at the checks 1, 4 and 7
    EXPECT_EQ(Count(out.str(), std::string(kUnverified) + "\n"), 3);
    EXPECT_EQ(Count(LogFile(), std::string(" ") + kUnverified + "\n"), 3);
    // A refused key gives two lines per attempt: the message about the key and the failed connect.
    EXPECT_EQ(Count(out.str(), "Error: Error (TScSSHClient) on connecting to " + ssh.Host), 3);
    EXPECT_EQ(out.str().find("Accept"), std::string::npos);
    EXPECT_EQ(out.str().find("connected"), std::string::npos);
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsFailed);
    // A refused key leaves no trace, not even an empty key file.
    EXPECT_FALSE(std::filesystem::exists(tunnel.SSHKeyStorage().FileName()));
}

TEST_F(TunnelServer, AnsweringNRefusesTheKeyAndTheNextAttemptAsksAgain) {
    THttpResponder web;
    WriteTunnel(web.Port());
    in.str("n\ny\n");  // the line end after the first answer is no answer of its own
    TTunnelOptions options = Options();
    options.AcceptKey = true;
    TdmTunnel tunnel(options);
    // One check carries the attempt through to its end, including the question and the answer, so
    // the result can be compared right away.
    tunnel.CheckTunnels();
    EXPECT_EQ(Count(out.str(), "Accept Server Key (y/n)?\r\nFingerprint:" + ssh.Fingerprint + "\n"), 1);
    // The question itself contains "Accept " but not "Accepted", so this finds only a key that was
    // taken.
    EXPECT_EQ(out.str().find("Accepted"), std::string::npos);
    EXPECT_EQ(out.str().find("unverified"), std::string::npos);  // refused without a message of its own
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsFailed);
    EXPECT_FALSE(std::filesystem::exists(tunnel.SSHKeyStorage().FileName()));

    // Counted from the failed attempt, the third check is the next one to try. It reads the y that
    // is still waiting in the input.
    for (int i = 0; i < 3; ++i) tunnel.CheckTunnels();
    EXPECT_EQ(Count(out.str(), "Accept Server Key (y/n)?\r\nFingerprint:" + ssh.Fingerprint + "\n"), 2);
    EXPECT_EQ(Count(out.str(), "Accepted SSH Server Key: " + ssh.Fingerprint + "\n"), 1);
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsConnected);
}

TEST_F(TunnelServer, AChangedKeyOfAKnownHostIsRefusedEvenWithAcceptkey) {
    THttpResponder web;
    int remotePort = WriteTunnel(web.Port());
    // A second storage on the same folder plants a key for the host before the tunnel starts. Its
    // type is the one the server uses, but the bytes are made up, so the real key counts as
    // changed.
    TSshHostKeyStorage storage;
    storage.SetFolder(dir.File("keys"));
    storage.Add(ssh.Host, {"ssh-ed25519", std::string("\0\0\0\x0bssh-ed25519\0\0\0\x20", 19) + std::string(32, 'k'),
                           "fp"});
    std::string before = TestDir::Read(storage.FileName());
    // A y lies ready, so a question asked by mistake would be answered with yes and the key taken.
    in.str("y\n");
    TTunnelOptions options = Options();
    options.AcceptKey = true;
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    EXPECT_EQ(out.str().find("Accept"), std::string::npos);
    EXPECT_NE(out.str().find("Error: Error (TScSSHClient) on connecting to " + ssh.Host + " (" +
                             std::to_string(remotePort) + "): The server key of " + ssh.Host +
                             " has changed (fingerprint " + ssh.Fingerprint + ") and is refused"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsFailed);
    EXPECT_EQ(TestDir::Read(storage.FileName()), before);
    // An empty result means that no answer came back.
    EXPECT_EQ(HttpRequest(remotePort, "/"), "");  // nothing forwarded
}

namespace {
// A run that has accepted the server's key already.
void AcceptKeyOnce(const TTunnelOptions& base, const TSshTestServer& ssh) {
    // Streams of its own keep this run out of the console text that the caller compares later.
    std::ostringstream out;
    std::istringstream in("y");
    TTunnelOptions options = base;
    options.AcceptKey = true;
    options.Output = &out;
    options.Input = &in;
    // The caller's log file must not be touched by this run.
    options.LogFileName.clear();
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    // A failed ASSERT leaves only this function; the calling test goes on and then fails for want
    // of the key.
    ASSERT_TRUE(tunnel.SSHKeyStorage().Find(ssh.Host)) << out.str();
}
}  // namespace

TEST_F(TunnelServer, TheServerEndingTheSessionIsLoggedAndTheNextCheckReconnects) {
    THttpResponder web;
    int remotePort = WriteTunnel(web.Port());
    TTunnelOptions options = Options();
    AcceptKeyOnce(options, ssh);
    // Keys are stored by host name without a port, so the key accepted on the other port is valid
    // here as well.
    options.SshPort = ssh.IdlePort;  // closes connections without open channels after a second
    TdmTunnel tunnel(options);
    // The second established line proves the reconnect, and stopping there ends the console text
    // at a known line.
    ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(2); })) << out.str();
    std::string port = std::to_string(remotePort);
    std::vector<std::string> lines = Lines(out.str());
    // Reset is followed directly by Connect: a lost session goes back to idle and does not wait
    // the way a failed attempt does.
    std::vector<std::string> expected{
        "TSSHTunnel.Connect",
        "SSH Client to " + ssh.Host + " connected",
        "Establishing SSH Channel to remote port " + port,
        "SSH Tunnel to " + ssh.Host + " (" + port + ") established",
        "Closed SSH Channel to remote port " + port,
        "SSH Client to " + ssh.Host + " disconnected",
        "TSSHTunnel.Reset",
        "TSSHTunnel.Connect",
        "SSH Client to " + ssh.Host + " connected",
        "Establishing SSH Channel to remote port " + port,
        "SSH Tunnel to " + ssh.Host + " (" + port + ") established",
    };
    EXPECT_EQ(lines, expected);
    EXPECT_EQ(HttpBody(HttpRequest(remotePort, "/after")), "/after ");
}

TEST_F(TunnelServer, AHostThatStopsAnsweringServerAliveMessagesIsDisconnected) {
    THttpResponder web;
    WriteTunnel(web.Port());
    TTunnelOptions options = Options();
    AcceptKeyOnce(options, ssh);
    // The relay stands between the tunnel and the server. The host name stays the same, so the
    // stored key still fits.
    TFreezingRelay relay(ssh.Port);
    options.SshPort = relay.Port();
    // The short interval lets the loss show within about a second.
    options.ServerAliveInterval = 200ms;
    options.Timeout = 1s;
    TdmTunnel tunnel(options);
    ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(); })) << out.str();
    EXPECT_EQ(tunnel.Tunnels()[0]->Client()->ServerAliveCountMax(), 3);
    relay.Freeze();
    auto frozen = std::chrono::steady_clock::now();
    // Only the events, no checks: the moment the connection counts as lost.
    auto end = frozen + 10s;
    while (Count(out.str(), " disconnected\n") == 0 && std::chrono::steady_clock::now() < end) {
        // CheckTunnels is not called here, so the disconnect and the Reset after it must come from
        // the events alone.
        tunnel.Messages().ProcessMessages();
        std::this_thread::sleep_for(10ms);
    }
    auto lost = std::chrono::steady_clock::now() - frozen;
    ASSERT_EQ(Count(out.str(), " disconnected\n"), 1) << out.str();
    // Intervals without an answer go by before the connection counts as lost.
    EXPECT_GE(lost, 500ms);
    EXPECT_NE(out.str().find("Closed SSH Channel to remote port"), std::string::npos);
    EXPECT_NE(out.str().find("disconnected\nTSSHTunnel.Reset\n"), std::string::npos);
    // Idle and not failed, so the next check may connect immediately.
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsIdle);
}

TEST_F(TunnelServer, AForwardedConnectionThatCannotReachTheWebServerIsAChannelError) {
    int closed = FreePort();
    // The address is given as a number because the error text below repeats it, and localhost
    // could stand for more than one address.
    int remotePort = WriteTunnel(closed, "127.0.0.1");
    TTunnelOptions options = Options();
    AcceptKeyOnce(options, ssh);
    TdmTunnel tunnel(options);
    ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(); })) << out.str();
    EXPECT_EQ(HttpRequest(remotePort, "/"), "");
    std::string error = "Error: Error on SSH Channel to remote port " + std::to_string(remotePort) +
                        ": cannot connect to 127.0.0.1:" + std::to_string(closed) + ": Connection refused\n";
    // The error can be logged after the request has already ended, so the checks go on for up to
    // five seconds.
    ASSERT_TRUE(RunUntil(tunnel, [&] { return out.str().find(error) != std::string::npos; }, 5s)) << out.str();
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsConnected);  // the tunnel itself stays
}

TEST_F(TunnelServer, ARefusedForwardingDisconnectsTheClientAndFails) {
    THttpResponder web;
    int busy = 80;  // a privileged port: the host does not listen there for the test account
    dir.Write("Kalmor.ini",
              TunnelSection("WEBSERVER1", ssh.Host, busy, ssh.User, ssh.Password, "localhost", web.Port()));
    TTunnelOptions options = Options();
    // The key is stored during the connect, before the forwarding is requested, so this works
    // although the port will be refused.
    AcceptKeyOnce(options, ssh);
    out.str("");
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    std::string port = std::to_string(busy);
    // One check gives all these lines. The client is disconnected and reset because a session
    // without its forwarding is of no use.
    EXPECT_EQ(Lines(out.str()), (std::vector<std::string>{
                                    "TSSHTunnel.Connect",
                                    "SSH Client to " + ssh.Host + " connected",
                                    "Establishing SSH Channel to remote port " + port,
                                    "Error: Error (TScSSHChannel) on establishing port forwarding on " + ssh.Host +
                                        " (" + port + "): The SSH host refused to forward port " + port,
                                    "SSH Client to " + ssh.Host + " disconnected",
                                    "TSSHTunnel.Reset",
                                }));
    // Despite the Reset the state is failed, so the next attempt comes after the usual wait and
    // not with the next check.
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsFailed);
}

TEST_F(TunnelServer, AWrongPasswordFailsTheLoginAndIsNeverLogged) {
    THttpResponder web;
    int remotePort = FreePort();
    // Built from the right password, so it is certain to differ from it.
    const std::string wrong = "wrong-" + ssh.Password;
    TTunnelOptions options = Options();
    dir.Write("Kalmor.ini", TunnelSection("WEBSERVER1", ssh.Host, remotePort, ssh.User, ssh.Password, "localhost",
                                          web.Port()));
    AcceptKeyOnce(options, ssh);
    // The key was stored with the right password in place. The section is now replaced for the
    // same host, so the login is the step that fails.
    dir.Write("Kalmor.ini",
              TunnelSection("WEBSERVER1", ssh.Host, remotePort, ssh.User, wrong, "localhost", web.Port()));
    TdmTunnel tunnel(options);
    tunnel.CheckTunnels();
    EXPECT_NE(out.str().find("Error: Error (TScSSHClient) on connecting to " + ssh.Host + " (" +
                             std::to_string(remotePort) + "): Password authentication of " + ssh.User + " failed"),
              std::string::npos)
        << out.str();
    EXPECT_EQ(tunnel.Tunnels()[0]->State(), TSSHTunnel::tsFailed);
    // Neither the console nor the log file may contain the password, not even inside the error
    // message.
    EXPECT_EQ(out.str().find(wrong), std::string::npos);
    EXPECT_EQ(LogFile().find(wrong), std::string::npos);
}

TEST_F(TunnelServer, TheTunnelAnswersTheHostsClientAliveMessages) {
    THttpResponder web;
    int remotePort = WriteTunnel(web.Port());
    TTunnelOptions options = Options();
    AcceptKeyOnce(options, ssh);
    TdmTunnel tunnel(options);
    ASSERT_TRUE(RunUntil(tunnel, [&] { return Established(); })) << out.str();
    // The test server asks every second and gives up after two unanswered questions.
    RunUntil(tunnel, [] { return false; }, 3500ms);
    EXPECT_EQ(out.str().find(" disconnected"), std::string::npos) << out.str();
    // A request through the port shows that the forwarding still works, not just that no
    // disconnect was logged.
    EXPECT_EQ(HttpBody(HttpRequest(remotePort, "/still")), "/still ");
}
