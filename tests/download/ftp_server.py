"""Loopback FTP server for the download tests.

Serves ROOT to one user on a free port and prints the port on the first line
of standard output. Two switches let a test play a misbehaving server:
--stat-reply replaces the reply to a bare STAT, and --extra-mlsd DIR=LINE adds
a listing line to the MLSD of DIR (relative to ROOT, "." for the login
folder), for names no real file can carry.
"""

import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

args = None
extra_lines = {}


class TestFS(AbstractedFS):
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        yield from super().format_mlsx(basedir, listing, perms, facts, ignore_err)
        rel = os.path.relpath(basedir, os.path.realpath(args.root))
        for line in extra_lines.get(rel, []):
            yield (line + "\r\n").encode("utf8")


class TestHandler(FTPHandler):
    abstracted_fs = TestFS

    def ftp_STAT(self, path):
        if args.stat_reply and not path:
            self.respond(args.stat_reply)
        else:
            super().ftp_STAT(path)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--stat-reply")
    parser.add_argument("--extra-mlsd", action="append", default=[])
    args = parser.parse_args()
    for item in args.extra_mlsd:
        folder, line = item.split("=", 1)
        extra_lines.setdefault(os.path.normpath(folder), []).append(line)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.realpath(args.root), perm="elr")
    TestHandler.authorizer = authorizer
    TestHandler.banner = "test server ready"
    TestHandler.auth_failed_timeout = 0.1  # refused logins answer at once
    server = FTPServer(("127.0.0.1", 0), TestHandler)
    print(server.socket.getsockname()[1], flush=True)
    sys.stdout.close()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
