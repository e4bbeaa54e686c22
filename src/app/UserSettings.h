#pragma once
// The program's settings of one user: an ini file "User.ini" in the user's
// configuration folder (app/UserFolders.h), in the format of Kalmor.ini
// (foundation/xonIniFile.h: "[section]", "key=value", ";" comments, names
// without regard to case, the first occurrence wins). It holds what the
// desktop keeps per user: the login name and the remembered login password
// (section "Kalmor", keys "LoginName" and "LoginPassword"), the language,
// window positions. Values for every user of the computer are in Kalmor.ini
// beside the program (read through xonIniFile.h).
//
// The remembered password is never stored in clear: it is encrypted with
// libsodium's secret box (XSalsa20-Poly1305, a fresh nonce each time) under
// the user's key file "login.key" (32 random bytes, mode 0600, made on the
// first write) in the same folder, and stored as "sb1:" + Base64(nonce +
// box). A key file that others may read or that another user owns is not
// used. Neither the password nor the stored value is ever logged.
#include <string>

#include "base/Exception.h"

namespace kalmor {

class EUserSettings : public Exception {
public:
    using Exception::Exception;
};

class TUserSettings {
public:
    // The settings in folder (by default the user's configuration folder).
    TUserSettings();
    explicit TUserSettings(std::string folder);

    const std::string& Folder() const { return folder_; }
    std::string FileName() const;
    std::string KeyFileName() const;

    // The value of key in section, the default when the file, the section or
    // the key is missing.
    std::string Read(const std::string& section, const std::string& key, const std::string& def = {}) const;
    // Writes the value: its first occurrence is replaced, else it is added at
    // the end of its section (the section at the end of the file when it is
    // new); every other line stays as it was. The file is written whole (a
    // temporary file renamed over it), mode 0600. A value with blanks at an
    // end or in quotes is written in quotes, so it reads back as given.
    // Raises EUserSettings for a name that the format cannot hold (empty, a
    // line break, "=" in a key, "]" in a section, a key starting with "[" or
    // ";"), a value with a line break, and when the file cannot be written
    // (naming it).
    void Write(const std::string& section, const std::string& key, const std::string& value);

    std::string LoginName() const;
    void SetLoginName(const std::string& name);
    // The remembered password; empty when none is stored or it cannot be
    // decrypted (another key, a changed value, an unusable key file: a
    // warning without the value is logged).
    std::string LoginPassword() const;
    // Stores the password encrypted (an empty one stores nothing but clears
    // the value). Raises EUserSettings when the key file cannot be made or
    // may not be used.
    void SetLoginPassword(const std::string& password);

private:
    std::string folder_;
};

}  // namespace kalmor
