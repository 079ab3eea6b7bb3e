// The product's built-in content constants, each a text with a 4-character kind prefix
// ("raw:", "b64:", "c64:", "res:") or none, decoded at start-up.
#pragma once

namespace tolvex::productdata {

// The animated tray icon. The product carries none, so the tray blinks the main icon.
inline constexpr const char* trayicon = "";
// The product picture of the about page; none yet.
inline constexpr const char* productpicture = "";
// Shown on the information page (markup-escaped at start-up).
inline constexpr const char* description = "Analogue desktop clock with chimes and alarms";

} // namespace tolvex::productdata
