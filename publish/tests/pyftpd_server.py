#!/usr/bin/env python3
"""A real FTP server (pyftpdlib) for upload tests and the bench.

usage: pyftpd_server.py HOME
Users: "bob"/"secret" may write; "reader"/"secret" may only list and read.
Listens on 127.0.0.1 on a free port, prints it, serves until terminated.
"""
import logging
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


def main():
    logging.disable(logging.CRITICAL)
    home = sys.argv[1]
    authorizer = DummyAuthorizer()
    authorizer.add_user("bob", "secret", home, perm="elradfmwMT")
    authorizer.add_user("reader", "secret", home, perm="elr")
    handler = FTPHandler
    handler.authorizer = authorizer
    handler.banner = "pyftpdlib ready"
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
