#!/usr/bin/python3
"""FTP stand-in for the central server, on 127.0.0.1 only.

One user (--user, default "prog") whose home is --root; the password comes
from the environment variable VELMORA_FTP_PASSWORD, never from the command
line. Once listening, the port is written to --port-file. With --log, every
command received is appended to that file, one per line (the password shown
as "PASS ****"). The server ends when its parent process ends.
"""
import sys

sys.dont_write_bytecode = True
import standin  # noqa: E402  (first: it notes the parent process)

import argparse
import logging
import os

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--root", required=True)
    ap.add_argument("--user", default="prog")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file", required=True)
    ap.add_argument("--log")
    args = ap.parse_args()

    logging.basicConfig(level=logging.WARNING)
    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, os.environ.get("VELMORA_FTP_PASSWORD", ""), args.root, perm="elradfmw")

    log = open(args.log, "a", buffering=1, encoding="utf-8") if args.log else None

    class Handler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if log:
                log.write(("PASS ****" if cmd == "PASS" else line) + "\n")
            return super().pre_process_command(line, cmd, arg)

    Handler.authorizer = authorizer
    Handler.permit_foreign_addresses = False
    server = FTPServer(("127.0.0.1", args.port), Handler)

    standin.publish_port(args.port_file, server.socket.getsockname()[1])
    standin.end_with_parent()
    server.serve_forever()


if __name__ == "__main__":
    main()
