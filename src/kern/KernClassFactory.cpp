/*
 * Keeps the registered factories in one process-wide table, reachable by class token or by the
 * token's name. Registering and removing keep both maps in step and move the generation count.
 */
#include "kern/KernClassFactory.h"

#include "base/ProcessValue.h"

#include <string>
#include <unordered_map>

namespace kalmor {

namespace {

struct TFactories {
    std::unordered_map<TClass, TKernClassFactory> byClass;
    std::unordered_map<std::string, TClass> byName;
    uint64_t generation = 0;
};

// Registrations are facts of the program: kept.
constinit ProcessValue<TFactories> factories{"kern.ClassFactories", kKeptOnReset};

TFactories& Factories() { return *factories; }

}  // namespace

void RegisterKernClassFactory(const TKernClassFactory& factory) {
    if (!factory.Class) return;
    Factories().byClass[factory.Class] = factory;
    // A later class with the same name takes the name over, while both stay reachable by token.
    Factories().byName[factory.Class->Name] = factory.Class;
    ++Factories().generation;
}

void UnregisterKernClassFactory(TClass cls) {
    if (!cls) return;
    Factories().byClass.erase(cls);
    auto it = Factories().byName.find(cls->Name);
    // If A and B share a name and B registered last, removing A must leave the name to B.
    if (it != Factories().byName.end() && it->second == cls) Factories().byName.erase(it);
    ++Factories().generation;
}

uint64_t KernClassFactoryGeneration() { return Factories().generation; }

const TKernClassFactory* FindKernClassFactory(TClass cls) {
    auto it = Factories().byClass.find(cls);
    // Points into the map: it stays valid while others register, but not after this class is
    // removed.
    return it == Factories().byClass.end() ? nullptr : &it->second;
}

TClass FindKernClassByName(std::string_view name) {
    auto it = Factories().byName.find(std::string(name));
    return it == Factories().byName.end() ? nullptr : it->second;
}

}  // namespace kalmor
