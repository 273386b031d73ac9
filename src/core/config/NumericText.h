#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarnel {

// The one reading of a typed number that the upload checks, the panel reader and the .cfg save
// share: optional blanks and sign, ASCII digits with an optional "." (whatever the system's
// locale), an optional exponent, optional trailing blanks, and a finite value. An empty text,
// "nan", "inf", "1,5" and a value beyond what a double holds are not numbers.
[[nodiscard]] std::optional<double> parseNumeric(std::string_view text);

// A whole number with halves going to the even neighbour (2.5 -> 2, 3.5 -> 4, -2.5 -> -2).
[[nodiscard]] double roundHalfEven(double value);

// A numeric text rounded first, so that every range check sees the value that is stored.
[[nodiscard]] std::optional<double> roundedNumeric(std::string_view text);

// A numeric text rounded to a whole number when the rounded value lies in [min, max]; nothing
// otherwise, so no caller stores a wrapped value.
[[nodiscard]] std::optional<std::int64_t> wholeNumberIn(std::string_view text, std::int64_t min,
                                                        std::int64_t max);

}  // namespace tarnel
