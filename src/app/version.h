#pragma once

// Version texts shown by the splash, the caption and the About box.
namespace apptexts {
inline constexpr const char* kVersion = "2.6.3";
inline constexpr const char* kBuild = "16";
} // namespace apptexts
