#pragma once

namespace lectaria {

inline constexpr const char* kApplicationId = "org.lectaria.Lectaria";
inline constexpr const char* kProductName = "Lectaria";
inline constexpr const char* kAppVersion = "0.5.0";

}  // namespace lectaria
