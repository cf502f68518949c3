// Reply bodies that may wait for the disk (an entry decrypted from a distant checkpoint), sent
// by libmicrohttpd without ever waiting on the few threads that watch all connections: while a
// piece is read on a pool thread, the connection is suspended and its watcher serves others.
#pragma once

#include <microhttpd.h>
#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "server/growing_thread_pool_posix.h"
#include "server/http_exchange.h"

namespace velumbra {

class StreamedBody : public std::enable_shared_from_this<StreamedBody> {
 public:
  // Small pieces: a client that stops reading pins one piece, not a megabyte.
  static constexpr std::size_t kPieceSize = std::size_t{32} << 10;

  StreamedBody(std::unique_ptr<ReplyBody> body, std::uint64_t length, MHD_Connection* connection,
               GrowingThreadPool& pool);

  // Reads the first piece on the calling thread, which may wait, so that the reply's first
  // bytes leave with its head.
  void ReadFirstPiece() { ReadPiece(); }

  // libmicrohttpd's content reader: copies from the piece read so far, starting the read of
  // the next one as this one drains. With nothing read yet it suspends the connection until
  // the piece is there and returns 0. The body's failure, or its end before the announced
  // length, aborts the connection.
  ssize_t Fill(std::uint64_t position, char* buffer, std::size_t max);

  // The response is gone (sent, or its connection closed): a read still under way must not
  // touch the connection any more.
  void Released();

  std::uint64_t length() const { return length_; }

 private:
  void StartReading();  // called without lock_
  void ReadPiece();

  const std::unique_ptr<ReplyBody> body_;  // read by one piece's read at a time
  const std::uint64_t length_;
  MHD_Connection* const connection_;
  GrowingThreadPool& pool_;

  std::mutex lock_;
  // The piece: bytes [next_, filled_) of data_ are still to be sent. data_ is a view of the
  // body's own bytes where it gives one, or else piece_, which Read fills. While a read is
  // under way the piece is drained (next_ == filled_), and only the read touches piece_.
  std::vector<std::uint8_t> piece_;
  const std::uint8_t* data_ = nullptr;
  std::size_t next_ = 0;
  std::size_t filled_ = 0;
  std::uint64_t produced_ = 0;  // bytes read from the body so far
  bool reading_ = false;
  bool suspended_ = false;  // by Fill, waiting for the read to resume it
  bool failed_ = false;
  bool released_ = false;
};

// The libmicrohttpd response for `reply`: bytes in memory are sent as they are, any other
// body through a StreamedBody (`prepared` when its first piece has been read already).
// Null when libmicrohttpd can't make one.
MHD_Response* ResponseFromReply(HttpReply& reply, std::shared_ptr<StreamedBody> prepared,
                                MHD_Connection* connection, GrowingThreadPool& pool);

}  // namespace velumbra
