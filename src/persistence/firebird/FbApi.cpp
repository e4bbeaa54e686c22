/*
 * Wraps the parts of the Firebird client library that the layer's sources share. Master() hands
 * out the root interface, and status objects, parameter blocks and the dispatcher are all reached
 * through it. TpbCode and Dpb turn the program's names and values into the byte codes the library
 * expects, and ReadBlob collects a blob into one string. Library errors noticed here leave through
 * Status as EFbError.
 */
#include "persistence/firebird/FbApi.h"

#include <string.h>

#include <map>

#include "base/ProcessValue.h"
#include "base/Text.h"

namespace kalmor::fb::api {

namespace {

// On SIGINT and SIGTERM the client library would shut every attachment of
// the process at once, while the program still saves what is pending. The
// program owns those signals and closes its databases itself after its last
// save: the library's shutdown for a signal is refused (any other goes on).
int RefuseShutdownOnSignal(const int reason, const int mask, void*) {
    // A non-zero result refuses the shutdown. The mask test limits that to the confirmation phase,
    // in which the library still asks for consent.
    return (mask & fb_shut_confirmation) != 0 && reason == fb_shutrsn_signal ? 1 : 0;
}

// The callback is registered before the pointer is handed out, so an attachment reached through
// Master() finds it in place.
IMaster* OpenMaster() {
    IMaster* opened = fb_get_master_interface();
    ISC_STATUS_ARRAY status{};
    fb_shutdown_callback(status, RefuseShutdownOnSignal, fb_shut_confirmation, nullptr);
    return opened;
}

constinit ProcessValue<IMaster*> master{"FbClient.Master", OpenMaster, kKeptOnReset};

}  // namespace

IMaster* Master() { return *master; }

IUtil* Util() { return Master()->getUtilInterface(); }

// Transaction parameter names to their codes.
unsigned char TpbCode(const std::string& param) {
    static const std::map<std::string, unsigned char> codes = {
        {"consistency", isc_tpb_consistency}, {"concurrency", isc_tpb_concurrency},
        {"wait", isc_tpb_wait}, {"nowait", isc_tpb_nowait}, {"read", isc_tpb_read},
        {"write", isc_tpb_write}, {"read_committed", isc_tpb_read_committed},
        {"rec_version", isc_tpb_rec_version}, {"no_rec_version", isc_tpb_no_rec_version},
        {"no_auto_undo", isc_tpb_no_auto_undo}, {"autocommit", isc_tpb_autocommit}};
    // Case, blanks and prefix do not matter: " ISC_TPB_NoWait " becomes "isc_tpb_nowait", loses
    // its 8 prefix characters and is found as "nowait".
    std::string key = text::LowerCase(text::Trim(param));
    if (key.rfind("isc_tpb_", 0) == 0) key = key.substr(8);
    auto it = codes.find(key);
    // An unknown name raises instead of being left out, as the transaction would otherwise run
    // with another isolation than was asked for.
    if (it == codes.end()) throw EDatabaseError(Format("Unknown transaction parameter \"%s\"", {param}));
    return it->second;
}

Dpb::Dpb() {
    Status st;
    builder_ = Util()->getXpbBuilder(&st, IXpbBuilder::DPB, nullptr, 0);
    st.Check();
}

Dpb::~Dpb() {
    Status st;
    const unsigned length = builder_->getBufferLength(&st);
    const unsigned char* buffer = builder_->getBuffer(&st);
    // explicit_bzero is not optimised away, as a memset just before the memory is freed may be. It
    // has to run before dispose, which ends the buffer's life.
    if (buffer && length) explicit_bzero(const_cast<unsigned char*>(buffer), length);
    builder_->dispose();
}

void Dpb::Text(unsigned char tag, const std::string& value) {
    Status st;
    builder_->insertString(&st, tag, value.c_str());
    st.Check();
}

void Dpb::Int(unsigned char tag, int value) {
    Status st;
    builder_->insertInt(&st, tag, value);
    st.Check();
}

unsigned Dpb::Length() {
    Status st;
    return builder_->getBufferLength(&st);
}

const unsigned char* Dpb::Buffer() {
    Status st;
    return builder_->getBuffer(&st);
}

const char* ProvidersFor(const std::string& name) {
    return SplitDatabaseName(name).Server.empty() ? "Providers=Engine12" : "Providers=Remote";
}

std::string ReadBlob(TFbDatabase* db, ITransaction* tra, ISC_QUAD id) {
    Status st;
    IBlob* blob = db->Handle()->openBlob(&st, tra, &id, 0, nullptr);
    st.Check();
    std::string bytes;
    char buffer[32768];
    for (;;) {
        unsigned got = 0;
        const int rc = blob->getSegment(&st, sizeof buffer, buffer, &got);
        // RESULT_SEGMENT means that the segment is longer than the buffer and its rest follows:
        // one of 40000 bytes arrives as 32768 and 7232.
        if (rc == IStatus::RESULT_OK || rc == IStatus::RESULT_SEGMENT) {
            bytes.append(buffer, got);
            continue;
        }
        break;
    }
    // The loop ends both at the end of the blob and on an error; only the status tells them apart.
    if (st.Failed()) {
        blob->release();
        st.Raise();
    }
    blob->close(&st);
    st.Check();
    return bytes;
}



}  // namespace kalmor::fb::api
