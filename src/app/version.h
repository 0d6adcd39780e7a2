#pragma once

// Version texts shown by the splash, the caption and the About box.
namespace apptexts {
// The version is the project's (CMakeLists.txt), handed to every compilation.
inline constexpr const char* kVersion = HALYARD_VERSION;
inline constexpr const char* kBuild = "16";
} // namespace apptexts
