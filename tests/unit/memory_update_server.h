// An update folder served from memory, for the online update's tests: each address answers with
// its body in pieces as a real client delivers them, keeping the size limit and the stop flag.
#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <string>

#include "platform/http_client.h"
#include "update/online_update.h"

namespace velumbra::testing {

class MemoryUpdateServer {
 public:
  static constexpr std::size_t kPieceSize = 4096;

  void Put(const std::string& address, std::string body);
  void Remove(const std::string& address);
  // The transfer of `address` waits after its first piece until Release, until the client
  // stops it, or at the latest after 20 seconds.
  void HoldAfterFirstPiece(const std::string& address);
  void Release();

  // How many transfers of `address` were asked for.
  int Requests(const std::string& address) const;
  // The user agent of the last client made.
  std::string UserAgent() const;

  // Clients of this server; it must outlive them.
  UpdateTransport Transport();

 private:
  class Client;
  platform::HttpGetResult Serve(const std::string& address, const platform::HttpGetLimits& limits,
                                const platform::HttpBodySink& sink);
  void WaitWhileHeld(const std::string& address, const platform::HttpGetLimits& limits);

  mutable std::mutex mutex_;
  std::condition_variable released_;
  std::map<std::string, std::string> bodies_;
  std::map<std::string, int> requests_;
  std::string held_address_;
  std::string user_agent_;
};

}  // namespace velumbra::testing
