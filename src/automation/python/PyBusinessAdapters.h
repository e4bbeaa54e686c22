#pragma once
// The typed wrappers of the business classes that scripts use most: entries
// (tags and keys), projects (lookups), users (password, OpenID), invoices
// and project entries (state changes), services (rate), activities (path),
// currencies (rates), entry tables and their rows; and the registration of
// every type of the module xonkern in its fixed order.
#include <pybind11/pybind11.h>

#include "automation/python/PyXonKern.h"

namespace kalmor {

class TPyUserEintragAdapter : public TPyKernObjectAdapter {
    KERN_CLASS(TPyUserEintragAdapter, TPyKernObjectAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyProjectAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyProjectAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyProjektbearbeiterAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyProjektbearbeiterAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyRechnungAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyRechnungAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyProjekteintragAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyProjekteintragAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyLeistungAdapter : public TPyProjekteintragAdapter {
    KERN_CLASS(TPyLeistungAdapter, TPyProjekteintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyAktivitaetAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyAktivitaetAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyWaehrungAdapter : public TPyUserEintragAdapter {
    KERN_CLASS(TPyWaehrungAdapter, TPyUserEintragAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyTabellenContainerAdapter : public TPyKernObjectAdapter {
    KERN_CLASS(TPyTabellenContainerAdapter, TPyKernObjectAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

class TPyTabellenZeileAdapter : public TPyKernObjectAdapter {
    KERN_CLASS(TPyTabellenZeileAdapter, TPyKernObjectAdapter)
public:
    static void SetupType(TPyTypeSetup& setup);
};

// Fills the module xonkern: its doc string and every wrapper type, each
// bound to its class in the factory (the engine's set-up calls it first).
void RegisterXonKernTypes(pybind11::module_& xonkern, TPyAdapterFactory& factory);

}  // namespace kalmor
