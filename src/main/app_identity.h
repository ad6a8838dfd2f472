/*
 * Holds the application id, which also names the data folder, and the product name.
 */
#pragma once

#include "main/app_version.h"

namespace lectaria {

inline constexpr const char* kApplicationId = "org.lectaria.Lectaria";
inline constexpr const char* kProductName = "Lectaria";

}  // namespace lectaria
