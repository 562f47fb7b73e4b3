"""Loopback FTP server for the download tests.

Serves ROOT to one user on a free port and prints the port on the first line
of standard output. Switches let a test play a misbehaving server:
--stat-reply replaces the reply to a bare STAT, --extra-mlsd DIR=LINE adds
a listing line to the MLSD of DIR (relative to ROOT, "." for the login
folder), for names no real file can carry, and --stall-after N sends only
the first N bytes of a file and then stays silent, --truncate-to N sends only
the first N bytes and ends the transfer as if complete, --endless file|listing
sends a file's data or a harvester folder's listing without end (both refuse
SIZE, so only the listing tells a file's size). --cut-control TEXT closes
the control connection in the middle of the first transfer of a file whose
name holds TEXT, --stat-lines N answers a bare STAT with N lines of 100
characters. --tls-cert PATH makes a
self-signed certificate for 127.0.0.1 at PATH and requires TLS (explicit
FTPS, "AUTH TLS") on the control and data connections.
"""

import argparse
import os
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler, TLS_DTPHandler, TLS_FTPHandler
from pyftpdlib.servers import FTPServer

args = None
extra_lines = {}
cut_done = set()  # files whose first transfer was cut, over all connections


class TestFS(AbstractedFS):
    def format_mlsx(self, basedir, listing, perms, facts, ignore_err=True):
        yield from super().format_mlsx(basedir, listing, perms, facts, ignore_err)
        rel = os.path.relpath(basedir, os.path.realpath(args.root))
        for line in extra_lines.get(rel, []):
            yield (line + "\r\n").encode("utf8")
        if args.endless == "listing" and rel != ".":
            n = 0
            while True:
                n += 1
                yield b"modify=20240101120000;size=1;type=file; old%09d.txt\r\n" % n


class EndlessData:
    def more(self):
        return b"\0" * 65536


class StallingDTP(DTPHandler):
    def close_when_done(self):
        if args.stall_after is None or not (self.cmd or "").startswith("RETR"):
            super().close_when_done()


class EarlyHandshakeDTP(TLS_DTPHandler):
    # A client may begin the data connection's TLS handshake before it sends
    # the transfer command; the stock handler closes such a connection.
    def readable(self):
        return self._ssl_accepting or super().readable()


class TestCommands:
    def ftp_STAT(self, path):
        if args.stat_lines and not path:
            lines = ["211-FTP server status:"] + [" " + "x" * 99 for _ in range(args.stat_lines)]
            self.push("\r\n".join(lines) + "\r\n211 End of status.\r\n")
        elif args.stat_reply and not path:
            self.respond(args.stat_reply)
        else:
            super().ftp_STAT(path)

    def ftp_SIZE(self, path):
        if args.truncate_to is not None or args.endless:
            self.respond("502 SIZE not allowed.")
        else:
            super().ftp_SIZE(path)

    def ftp_RETR(self, file):
        if args.cut_control and args.cut_control in os.path.basename(file) and file not in cut_done:
            cut_done.add(file)
            self.respond("150 File status okay. About to open data connection.")
            if self.data_channel is not None:
                self.data_channel.push(b"\x1f\x8b")
            self.close()
            return
        if args.endless == "file":
            self.push_dtp_data(EndlessData(), isproducer=True, cmd="RETR " + file)
            return
        cut = args.stall_after if args.stall_after is not None else args.truncate_to
        if cut is None:
            return super().ftp_RETR(file)
        with open(file, "rb") as f:
            data = f.read()[:cut]
        self.push_dtp_data(data, isproducer=False, cmd="RETR " + file)


class TestHandler(TestCommands, FTPHandler):
    abstracted_fs = TestFS
    dtp_handler = StallingDTP


class TlsTestHandler(TestCommands, TLS_FTPHandler):
    abstracted_fs = TestFS
    dtp_handler = EarlyHandshakeDTP
    tls_control_required = True
    tls_data_required = True


def make_certificate(path):
    from OpenSSL import crypto

    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.set_version(2)
    cert.set_serial_number(1)
    cert.get_subject().CN = "127.0.0.1"
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.gmtime_adj_notBefore(-3600)
    cert.gmtime_adj_notAfter(86400)
    cert.add_extensions([
        crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
        crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE"),
    ])
    cert.sign(key, "sha256")
    with open(path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--stat-reply")
    parser.add_argument("--extra-mlsd", action="append", default=[])
    parser.add_argument("--stall-after", type=int)
    parser.add_argument("--truncate-to", type=int)
    parser.add_argument("--endless", choices=["file", "listing"])
    parser.add_argument("--cut-control")
    parser.add_argument("--stat-lines", type=int)
    parser.add_argument("--tls-cert")
    args = parser.parse_args()
    for item in args.extra_mlsd:
        folder, line = item.split("=", 1)
        extra_lines.setdefault(os.path.normpath(folder), []).append(line)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.realpath(args.root), perm="elr")
    handler = TestHandler
    if args.tls_cert:
        make_certificate(args.tls_cert)
        handler = TlsTestHandler
        handler.certfile = args.tls_cert
    handler.authorizer = authorizer
    handler.banner = "test server ready"
    handler.auth_failed_timeout = 0.1  # refused logins answer at once
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    sys.stdout.close()
    server.serve_forever(handle_exit=True)


if __name__ == "__main__":
    main()
