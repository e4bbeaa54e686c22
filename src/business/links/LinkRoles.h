#pragma once
// The roles of a link type, built in one way: the settings a type gives one
// of its roles, what is not given stays as the role has it.
#include <cstdint>
#include <optional>

namespace kalmor {

class TLinkRolle;
class TLinkTyp;

struct TLinkRoleSettings {
    const char* Bezeichnung = nullptr;
    const char* EintraegeExp = nullptr;  // wrapper roles only
    const char* TargetClassName = nullptr;
    const char* LinkPartnerExp = nullptr;
    const char* ContainerClassName = nullptr;
    const char* LinkMember = nullptr;
    std::optional<bool> CanCreateTarget{};
    std::optional<bool> ShowContainer{};
    std::optional<bool> AlwaysCreateContainer{};
    std::optional<bool> DefaultFiltered{};  // wrapper roles only
    std::optional<int32_t> PersistentIcon{};
    std::optional<int32_t> OrderIdx{};
};

// Sets what the settings give on the role.
void SetLinkRole(TLinkRolle* role, const TLinkRoleSettings& settings);
// A new role of the role class (by expression name) with the settings.
TLinkRolle* MakeLinkRole(TLinkTyp* type, const char* roleClass, const TLinkRoleSettings& settings);
// The two roles of a wrapper link type, made when it has none.
void EnsureWrapperRoles(TLinkTyp* type);
// The two roles of a wrapper link type, made when it has none, with the
// settings of each.
void SetWrapperRoles(TLinkTyp* type, const TLinkRoleSettings& a, const TLinkRoleSettings& b);

}  // namespace kalmor
