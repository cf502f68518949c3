#include <windows.h>

#include "extras/local_time.h"

namespace velumbra {

LocalDateTime CurrentLocalDateTime() {
  SYSTEMTIME local{};
  GetLocalTime(&local);
  return LocalDateTime{local.wYear,   local.wMonth,  local.wDay,         local.wHour,
                       local.wMinute, local.wSecond, local.wMilliseconds};
}

}  // namespace velumbra
