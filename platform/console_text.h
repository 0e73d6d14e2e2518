// The text a command-line program prints, as the terminal shows it.
#pragma once

namespace korvel {

// For the life of the object the console shows the program's output as UTF-8, as a Linux
// terminal does: on Windows the console's output code page is UTF-8 and the one it had
// comes back at the end, so the user's console is left as it was. Nothing to do on POSIX.
class Utf8Console {
 public:
  Utf8Console();
  ~Utf8Console();
  Utf8Console(const Utf8Console&) = delete;
  Utf8Console& operator=(const Utf8Console&) = delete;

 private:
  // The console's code page before; 0: none was changed (always so on POSIX).
  [[maybe_unused]] unsigned int previous_ = 0;
};

}  // namespace korvel
