#pragma once
// An installation key of the test's own (foundation/SecretBox.h): a key file
// of 32 random bytes, mode 0640, in a temporary folder, named by
// $KALMOR_SECRET_KEY_FILE for the scope of the test and removed afterwards.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

#include "testing/foundation/ScopedEnv.h"

namespace kalmor::test {

class ScopedSecretKey {
public:
    ScopedSecretKey() : folder_(MakeFolder()), file_(folder_ + "/secret.key"), env_("KALMOR_SECRET_KEY_FILE", file_) {
        Renew();
    }
    ~ScopedSecretKey() {
        std::error_code ignored;
        std::filesystem::remove_all(folder_, ignored);
    }
    ScopedSecretKey(const ScopedSecretKey&) = delete;
    ScopedSecretKey& operator=(const ScopedSecretKey&) = delete;

    const std::string& File() const { return file_; }
    // Another key in the same file.
    void Renew() const {
        std::random_device random;
        std::string key(32, '\0');
        for (char& c : key) c = static_cast<char>(random());
        std::ofstream(file_, std::ios::binary | std::ios::trunc) << key;
        ::chmod(file_.c_str(), 0640);
    }

private:
    static std::string MakeFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kalmor-key-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        return pattern;
    }

    std::string folder_;
    std::string file_;
    ScopedEnv env_;
};

}  // namespace kalmor::test
