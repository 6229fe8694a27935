#!/usr/bin/python3
"""HTTP stand-in for the central server, on 127.0.0.1 only.

Serves the files under --root for GET and HEAD and answers every other path
with 404. A reply is "HTTP/1.0 200 OK", its header lines, an empty line and,
for GET, the file's bytes; the connection then closes. The header lines are
"Content-Type" and "Content-Length" unless a file of the same name followed
by ".headers" exists: its lines are then sent instead, exactly as they
stand (a reply without a length line, a length that is no number, a length
longer than the body, a header block of a chosen size).

Once listening, the port is written to --port-file. With --log, every
request line is appended to that file. The server ends when its parent
process ends.
"""
import sys

sys.dont_write_bytecode = True
import standin  # noqa: E402  (first: it notes the parent process)

import argparse
import os
import socketserver
import threading
import urllib.parse


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log")
    args = ap.parse_args()
    root = os.path.realpath(args.root)
    log_lock = threading.Lock()

    class Handler(socketserver.StreamRequestHandler):
        def handle(self):
            request = self.rfile.readline(65537).decode("latin-1").rstrip("\r\n")
            while True:
                line = self.rfile.readline(65537)
                if not line or line in (b"\r\n", b"\n"):
                    break
            if args.log:
                with log_lock, open(args.log, "a", encoding="latin-1") as f:
                    f.write(request + "\n")
            parts = request.split(" ")
            if len(parts) != 3 or parts[0] not in ("GET", "HEAD"):
                self.reply("400 Bad Request", ["Content-Length: 0"], b"", True)
                return
            path = urllib.parse.unquote(parts[1].split("?", 1)[0], encoding="utf-8")
            local = os.path.realpath(os.path.join(root, path.lstrip("/")))
            if not local.startswith(root + os.sep) or not os.path.isfile(local):
                body = b"Not Found"
                self.reply("404 Not Found", ["Content-Type: text/plain", "Content-Length: %d" % len(body)],
                           body, parts[0] == "GET")
                return
            with open(local, "rb") as f:
                body = f.read()
            headers = ["Content-Type: application/octet-stream", "Content-Length: %d" % len(body)]
            if os.path.isfile(local + ".headers"):
                with open(local + ".headers", encoding="latin-1") as f:
                    headers = [l.rstrip("\r\n") for l in f if l.rstrip("\r\n")]
            self.reply("200 OK", headers, body, parts[0] == "GET")

        def reply(self, status, headers, body, with_body):
            head = "HTTP/1.0 " + status + "\r\n" + "".join(h + "\r\n" for h in headers) + "\r\n"
            self.wfile.write(head.encode("latin-1"))
            if with_body:
                self.wfile.write(body)
            self.wfile.flush()

    class Server(socketserver.ThreadingTCPServer):
        daemon_threads = True
        allow_reuse_address = True

    server = Server(("127.0.0.1", args.port), Handler)
    standin.publish_port(args.port_file, server.server_address[1])
    standin.end_with_parent()
    server.serve_forever()


if __name__ == "__main__":
    main()
