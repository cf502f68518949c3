/*
 * Turns lines from a stream into development commands on a detached reader thread, and decides
 * from a page address whether a change reloads it. The thread and the channel share one Receiver
 * whose mutex guards the callback, so clearing the callback in the destructor stops deliveries
 * while the thread lives on.
 */
#include "app/development_channel.h"

#include <string>
#include <thread>
#include <utility>

namespace velumbra {

// Only trailing carriage returns and spaces are trimmed, so "reload\r" from a CRLF stream counts,
// but " quit" is unknown.
DevelopmentCommand ParseDevelopmentCommand(std::string_view line) {
  while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.remove_suffix(1);
  if (line == "reload") return DevelopmentCommand::kReload;
  if (line == "quit") return DevelopmentCommand::kQuit;
  return DevelopmentCommand::kUnknown;
}

// The fragment is cut first, so "a.html?x=1&velumbra-reload=off#top" gives false.
// "velumbra-reload=offx", an empty query or no query gives true.
bool ReloadsAutomatically(std::string_view uri) {
  const std::size_t fragment = uri.find('#');
  if (fragment != std::string_view::npos) uri = uri.substr(0, fragment);
  const std::size_t query = uri.find('?');
  if (query == std::string_view::npos) return true;
  std::string_view rest = uri.substr(query + 1);
  while (true) {
    const std::size_t amp = rest.find('&');
    if (rest.substr(0, amp) == kNoReloadParameter) return false;
    if (amp == std::string_view::npos) return true;
    rest.remove_prefix(amp + 1);
  }
}

DevelopmentChannel::DevelopmentChannel(std::istream& input,
                                       std::function<void(DevelopmentCommand)> on_command)
    : receiver_(std::make_shared<Receiver>()) {
  receiver_->on_command = std::move(on_command);
  std::thread([&input, receiver = receiver_] {
    auto deliver = [&receiver](DevelopmentCommand command) {
      const std::lock_guard lock(receiver->mutex);
      if (receiver->on_command) receiver->on_command(command);
    };
    for (std::string line; std::getline(input, line);) deliver(ParseDevelopmentCommand(line));
    deliver(DevelopmentCommand::kQuit);
  }).detach();
}

DevelopmentChannel::~DevelopmentChannel() {
  const std::lock_guard lock(receiver_->mutex);
  receiver_->on_command = nullptr;
}

}  // namespace velumbra
