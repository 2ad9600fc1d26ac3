#pragma once

namespace spiketrace {

// Passes Qt's messages on to Qt's own handler, two of them in the
// program's words:
// - Qt's xcb and Wayland platforms end the program with exit code 1 when
//   their connection to the display breaks, after a warning that speaks of
//   a dead server; the warning becomes one line that says the display
//   connection was lost, and the program ends there, with exit code 1.
// - When no platform plugin can start, Qt's fatal message would abort the
//   program and tell the user to reinstall it; instead the message goes
//   out without that hint, followed by the program's own line about the
//   desktop session it needs, and the program ends with exit code 1.
void InstallMessageHandler();

}  // namespace spiketrace
