#pragma once
// Colours as values. A colour is a 32-bit number in the encoding that stored
// list and grid definitions use: 0x00BBGGRR for a colour by its red, green
// and blue parts, 0x80000000 + n for the desktop's system colour n
// (clBtnFace is 0x8000000F), clNone (0x1FFFFFFF) and clDefault (0x20000000).
// Its text is a colour name ("clWhite", "clBtnFace"; any case) or a number,
// decimal or hexadecimal with "$" ("$00FF0000" is clBlue).
#include <cstdint>
#include <optional>
#include <string>

namespace kalmor {

struct TColor {
    std::int32_t Value = 0;

    static constexpr TColor FromRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
        return TColor{static_cast<std::int32_t>(red | (green << 8) | (blue << 16))};
    }
    constexpr bool IsSystemColor() const { return (static_cast<std::uint32_t>(Value) & 0xFF000000u) == 0x80000000u; }
    // The system colour's index; -1 for any other colour.
    constexpr int SystemIndex() const { return IsSystemColor() ? static_cast<int>(Value & 0xFF) : -1; }
    constexpr std::uint8_t Red() const { return static_cast<std::uint8_t>(Value & 0xFF); }
    constexpr std::uint8_t Green() const { return static_cast<std::uint8_t>((Value >> 8) & 0xFF); }
    constexpr std::uint8_t Blue() const { return static_cast<std::uint8_t>((Value >> 16) & 0xFF); }
    friend constexpr bool operator==(TColor, TColor) = default;
};

inline constexpr TColor clNone{0x1FFFFFFF};
inline constexpr TColor clDefault{0x20000000};
inline constexpr TColor clBlack{0x000000};
inline constexpr TColor clWhite{0xFFFFFF};
inline constexpr TColor clRed{0x0000FF};
inline constexpr TColor clBtnFace{static_cast<std::int32_t>(0x8000000Fu)};
inline constexpr TColor clBtnShadow{static_cast<std::int32_t>(0x80000010u)};
inline constexpr TColor clWindowText{static_cast<std::int32_t>(0x80000008u)};

// The colour of a name or number text (surrounding blanks ignored); nothing
// for any other text, a number out of 32 bits included.
std::optional<TColor> ColorFromText(const std::string& text);
// The colour's name when it has one, else "$" and eight hexadecimal digits.
std::string ColorToText(TColor color);

}  // namespace kalmor
