// Reading a Windows shortcut (.lnk), as the installer writes one.
#pragma once

#include <string>

// The working folder a Windows shortcut starts its target in; empty when
// it has none, or when `bytes` is not a whole shortcut. The layout is
// Microsoft's [MS-SHLLINK].
std::string shortcut_working_folder(const std::string& bytes);
