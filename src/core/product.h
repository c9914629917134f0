#pragma once
// The program's name as its boxes and title bar show it, and its version.

namespace lirana {

inline constexpr char kApplicationTitle[] = "LIRANA";
inline constexpr char kBuildVersion[] = "20.08";

} // namespace lirana
