#pragma once
// What the sources of the Firebird layer share of the client library (this
// header is the layer's own: the library's headers go no further than its
// sources): the root interface, one status object per call, the database
// parameter block, the transaction parameter codes, the provider of a
// database name, dates and times in the library's form, the fields of a
// message, blobs, and the statements that wait on a locked row.
#include <firebird/Interface.h>
#include <ibase.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "persistence/firebird/FbClient.h"
#include "platform/DateTime.h"

namespace kalmor::fb::api {

using namespace Firebird;

// The client library's root interface, for the life of the process.
IMaster* Master();
IUtil* Util();

// One status object per call into the library.
class Status {
public:
    Status() : status_(Master()->getStatus()), wrapper_(status_) {}
    ~Status() { status_->dispose(); }
    Status(const Status&) = delete;
    Status& operator=(const Status&) = delete;
    CheckStatusWrapper* operator&() { return &wrapper_; }
    bool Failed() const { return (wrapper_.getState() & IStatus::STATE_ERRORS) != 0; }
    [[noreturn]] void Raise() {
        char buffer[2048];
        Util()->formatStatus(buffer, sizeof buffer, status_);
        std::vector<int64_t> codes;
        const intptr_t* v = wrapper_.getErrors();
        while (v && *v != isc_arg_end) {
            const intptr_t kind = v[0];
            if (kind == isc_arg_gds) codes.push_back(static_cast<int64_t>(v[1]));
            v += (kind == isc_arg_cstring) ? 3 : 2;
        }
        const int32_t sqlCode = static_cast<int32_t>(isc_sqlcode(wrapper_.getErrors()));
        throw EFbError(buffer, std::move(codes), sqlCode);
    }
    void Check() {
        if (Failed()) Raise();
    }
    // Empties the status for the next call (a status kept for many calls).
    void Reset() { status_->init(); }

private:
    IStatus* status_;
    CheckStatusWrapper wrapper_;
};

// Days between the Firebird date origin (17 Nov 1858) and ours (30 Dec 1899).
inline constexpr int kDateShift = 15018;
inline constexpr double kTimeUnitsPerDay = 86400.0 * ISC_TIME_SECONDS_PRECISION;

inline ISC_DATE ToIscDate(TDateTime v) { return static_cast<ISC_DATE>(std::floor(DateOf(v) + 0.5)) + kDateShift; }
inline ISC_TIME ToIscTime(TDateTime v) {
    double units = std::floor(TimeOf(v) * kTimeUnitsPerDay + 0.5);
    if (units >= kTimeUnitsPerDay) units = kTimeUnitsPerDay - 1;
    return static_cast<ISC_TIME>(units);
}
inline TDateTime FromIsc(ISC_DATE date, ISC_TIME time) {
    return CombineDateTime(static_cast<double>(date - kDateShift), static_cast<double>(time) / kTimeUnitsPerDay);
}

template <class T>
T ReadAt(const unsigned char* p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
template <class T>
void WriteAt(unsigned char* p, T v) {
    std::memcpy(p, &v, sizeof v);
}

// Transaction parameter names ("write", "isc_tpb_nowait", ...) to their codes.
unsigned char TpbCode(const std::string& param);

// A builder of database parameter blocks, disposed with its scope.
class Dpb {
public:
    Dpb();
    // The buffer may hold a password: it is wiped before it is freed.
    ~Dpb();
    Dpb(const Dpb&) = delete;
    Dpb& operator=(const Dpb&) = delete;
    void Text(unsigned char tag, const std::string& value);
    void Int(unsigned char tag, int value);
    unsigned Length();
    const unsigned char* Buffer();

private:
    IXpbBuilder* builder_ = nullptr;
};

// The provider follows the name: a plain path is always opened by the engine
// in this process, never silently through a server that holds the file; a
// name with a server part always goes over the network.
const char* ProvidersFor(const std::string& name);

// The contents of a blob, read in the transaction.
std::string ReadBlob(TFbDatabase* db, ITransaction* tra, ISC_QUAD id);


}  // namespace kalmor::fb::api
