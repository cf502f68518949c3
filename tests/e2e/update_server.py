#!/usr/bin/python3
"""A loopback update server for the online update's tests: serves the files of a folder and
misbehaves in a few folders on purpose.

  update_server.py FOLDER     prints the port it listens on (127.0.0.1), then serves until
                              it is ended

  /loop/...          every request is redirected to itself (a redirect loop)
  /stop-midway/...   a file's headers announce its whole length, then half of it is sent and
                     the connection is dropped (a server that stops mid-download)
  /huge/NewVersion.txt  100 MB of control-file lines, generated as they are sent
  /slow/...          files other than the control file are sent in 128 KiB pieces, one every
                     50 ms, so a download takes long enough to be watched
"""
import http.server
import os
import sys
import time

HUGE_SIZE = 100 * 1024 * 1024


class UpdateHandler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def do_GET(self):
        if self.path.startswith("/loop/"):
            self.send_response(302)
            self.send_header("Location", self.path)
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if self.path == "/huge/NewVersion.txt":
            self.send_response(200)
            self.send_header("Content-Length", str(HUGE_SIZE))
            self.end_headers()
            line = b"Note: " + b"x" * 1017 + b"\n"
            try:
                for _ in range(HUGE_SIZE // len(line)):
                    self.wfile.write(line)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        if self.path.startswith("/stop-midway/") and not self.path.endswith("NewVersion.txt"):
            path = self.translate_path(self.path)
            with open(path, "rb") as file:
                body = file.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body[:len(body) // 2])
            self.wfile.flush()
            self.close_connection = True
            self.connection.shutdown(2)
            return
        if self.path.startswith("/slow/") and not self.path.endswith("NewVersion.txt"):
            with open(self.translate_path(self.path), "rb") as file:
                body = file.read()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            try:
                for at in range(0, len(body), 131072):
                    self.wfile.write(body[at:at + 131072])
                    self.wfile.flush()
                    time.sleep(0.05)
            except (BrokenPipeError, ConnectionResetError):
                pass
            return
        super().do_GET()


def main():
    folder = sys.argv[1]
    handler = lambda *args, **kwargs: UpdateHandler(*args, directory=folder, **kwargs)  # noqa: E731
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), handler)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
