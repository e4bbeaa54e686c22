#pragma once
// The controller of the interactive program (client kind Classic): the
// section from /DB, the login from the user's settings and the command line,
// the wait-cursor hooks of the main data module, and the error box of a
// failed start. In batch mode nothing is shown: a failed start is logged, and
// StartFailed tells the program entry to end with an error code.
#include <string>

#include "app/AppManagerBase.h"

namespace kalmor {

class TAppManagerClassic : public TAppManagerBase {
public:
    // The section is the parameter after the first "/DB" (any case), else
    // "Database".
    TAppManagerClassic(TAppModules modules, TAppStartServices services);

    void AfterSessionCreated() override;
    bool Login() override;
    void AfterStop() override;
    void ShowSplash() override;
    bool Start() override;

    // Whether Start ended by an error (not by /BATCH_NOLOGIN or /setpassword)
    // and the error's text as the box shows it.
    bool StartFailed() const { return failed_; }
    const std::string& StartError() const { return error_; }

private:
    bool failed_ = false;
    std::string error_;
};

// The database section the command line names: the parameter after the
// first "/DB", else "Database".
std::string DbSectionFromCommandLine();

}  // namespace kalmor
