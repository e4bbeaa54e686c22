#pragma once
// In-memory extensions for the tests: each records what it was handed,
// answers voucher numbers of its own ("DB-1001", ...) and, told a failure
// text, raises it from every operation. Install installs one and hands back
// the test's handle; the process-state reset removes them.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <optional>

#include "base/Exception.h"
#include "business/common/ExtensionKinds.h"

namespace kalmor::test {

class FakeExtension {
public:
    std::string Failure;  // not empty: every operation raises it

protected:
    // Comes first in an operation, so a failing call is not recorded and uses up no voucher
    // number. The text stays set after the throw; later calls fail too until the test clears it.
    void MayFail() const {
        if (!Failure.empty()) throw Exception(Failure);
    }
    // Counts per fake, whatever the prefix: the first call with "DB-" gives "DB-1001", the next
    // "DB-1002". A newly installed fake starts again at 1001.
    std::string NextNumber(const char* prefix) { return prefix + std::to_string(next_++); }

private:
    int next_ = 1001;
};

class FakeDebiExtension : public IDebtorAccounting, public FakeExtension {
public:
    std::vector<TRechnung*> Posted, Reversed, Imported;
    std::vector<TAdresseintrag*> UpdatedDebtors;
    bool PaymentReads = false;
    TPaymentImport ImportAnswer;
    std::vector<TDebiPayment> Payments;

    std::string Buchen(TRechnung* invoice) override {
        MayFail();
        Posted.push_back(invoice);
        return NextNumber("DB-");
    }
    void Stornieren(TRechnung* invoice) override {
        MayFail();
        Reversed.push_back(invoice);
    }
    void UpdateDebitor(TAdresseintrag* address) override {
        MayFail();
        UpdatedDebtors.push_back(address);
    }
    // Answers the flag without looking at Failure, so a test can have reads offered and then see
    // ReadPayments raise.
    bool OffersPaymentReads() override { return PaymentReads; }
    TPaymentImport ImportZahlungen(TRechnung* invoice) override {
        MayFail();
        Imported.push_back(invoice);
        return ImportAnswer;
    }
    // Hands out a copy and leaves the list as it is, so repeated reads give the same payments.
    std::vector<TDebiPayment> ReadPayments() override {
        MayFail();
        return Payments;
    }
};

class FakePaymentImportExtension : public IPaymentImportExtension, public FakeExtension {
public:
    std::vector<TRechnung*> Imported;
    TPaymentImport Answer;
    TPaymentImport ImportZahlungen(TRechnung* invoice) override {
        MayFail();
        Imported.push_back(invoice);
        return Answer;
    }
};

class FakeKrediExtension : public ICreditorAccounting, public FakeExtension {
public:
    // The texts are held as copies because Stornieren receives them by reference and the caller's
    // strings may be gone when the test looks.
    struct TReversal {
        TKreditor* Invoice;
        std::string BelegNummer, KrediCode;
    };
    std::vector<TKreditor*> Posted;
    std::vector<TReversal> Reversed;
    std::string Buchen(TKreditor* invoice) override {
        MayFail();
        Posted.push_back(invoice);
        return NextNumber("KB-");
    }
    void Stornieren(TKreditor* invoice, const std::string& belegNummer, const std::string& krediCode) override {
        MayFail();
        Reversed.push_back({invoice, belegNummer, krediCode});
    }
};

class FakeAuftragExtension : public IAuftragExtension, public FakeExtension {
public:
    std::vector<TRechnung*> Exported;
    void ExportRechnung(TRechnung* invoice) override {
        MayFail();
        Exported.push_back(invoice);
    }
};

class FakeAdressLinkExtension : public IAdressLinkExtension, public FakeExtension {
public:
    std::map<std::string, TExternalAddress> Addresses;
    std::vector<std::string> Asked;
    // The reference is noted before the look-up, so Asked also shows those without an entry in
    // Addresses, for which the answer is an empty optional.
    std::optional<TExternalAddress> GetAddress(const std::string& referenz) override {
        MayFail();
        Asked.push_back(referenz);
        auto found = Addresses.find(referenz);
        if (found == Addresses.end()) return std::nullopt;
        return found->second;
    }
};

inline std::shared_ptr<FakeDebiExtension> InstallDebi() {
    auto e = std::make_shared<FakeDebiExtension>();
    TExtensionKinds::SetDebiExtension(e);
    return e;
}
inline std::shared_ptr<FakeKrediExtension> InstallKredi() {
    auto e = std::make_shared<FakeKrediExtension>();
    TExtensionKinds::SetKrediExtension(e);
    return e;
}
inline std::shared_ptr<FakePaymentImportExtension> InstallPaymentImport() {
    auto e = std::make_shared<FakePaymentImportExtension>();
    TExtensionKinds::SetPaymentImportExtension(e);
    return e;
}
inline std::shared_ptr<FakeAuftragExtension> InstallAuftrag() {
    auto e = std::make_shared<FakeAuftragExtension>();
    TExtensionKinds::SetAuftragExtension(e);
    return e;
}
inline std::shared_ptr<FakeAdressLinkExtension> InstallAdressLink() {
    auto e = std::make_shared<FakeAdressLinkExtension>();
    TExtensionKinds::SetAdressLinkExtension(e);
    return e;
}

}  // namespace kalmor::test
