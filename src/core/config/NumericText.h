#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnel {

// The number a typed text reads as: optional blanks and sign, digits with an optional decimal
// point, an optional exponent, optional trailing blanks. An empty text is not numeric.
[[nodiscard]] std::optional<double> parseNumeric(std::string_view text);

// A numeric text rounded to a whole number (halves to the even neighbour) when the rounded
// value lies in [min, max]; nothing otherwise, so no caller stores a wrapped value.
[[nodiscard]] std::optional<std::int64_t> wholeNumberIn(std::string_view text, std::int64_t min,
                                                        std::int64_t max);

}  // namespace tarnel
