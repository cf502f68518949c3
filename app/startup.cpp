#include "app/startup.h"

#include <string>

#include "extras/log_file.h"
#include "payload/content_archive.h"
#include "payload/option_set.h"

namespace velumbra {

int RunShell() {
  LoadOptionSet("User_Data");
  LogSwitch = false;
  DebugLog("");
  // The window is created next; it uses neither the result nor the message: a package
  // without a usable payload still opens, and the server then answers with its error page.
  std::string message;
  ExtractUIZip(message);
  return 0;
}

}  // namespace velumbra
