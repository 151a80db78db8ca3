#!/usr/bin/env python3
"""A real FTP server (pyftpdlib) for upload tests and the bench.

usage: pyftpd_server.py HOME [--host ADDRESS] [--tls explicit|implicit CERT]
                             [--no-active]
Users: "bob"/"secret" may write; "reader"/"secret" may only list and read.
--host      the address to listen on (default 127.0.0.1; "::1" for IPv6)
--tls       FTPS with the certificate and key of the PEM file CERT; TLS is
            required on the control and on every data connection
--no-active PORT and EPRT are refused, as behind a firewall
Listens on a free port, prints it, serves until terminated.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    logging.disable(logging.CRITICAL)
    args = sys.argv[1:]
    home = args.pop(0)
    host, tls, cert, no_active = "127.0.0.1", None, None, False
    while args:
        opt = args.pop(0)
        if opt == "--host":
            host = args.pop(0)
        elif opt == "--tls":
            tls, cert = args.pop(0), args.pop(0)
        elif opt == "--no-active":
            no_active = True
        else:
            sys.exit("unknown option " + opt)

    base = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        if tls:
            certfile = cert
            tls_control_required = True
            tls_data_required = True

        def handle(self):
            if tls == "implicit":
                # TLS from the first byte: the greeting already goes encrypted.
                self.secure_connection(self.ssl_context)
            super().handle()

        def ftp_PORT(self, line):
            if no_active:
                self.respond("500 Active mode is not allowed here.")
            else:
                super().ftp_PORT(line)

        def ftp_EPRT(self, line):
            if no_active:
                self.respond("500 Active mode is not allowed here.")
            else:
                super().ftp_EPRT(line)

    authorizer = DummyAuthorizer()
    authorizer.add_user("bob", "secret", home, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", home, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "pyftpdlib ready"
    server = FTPServer((host, 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
