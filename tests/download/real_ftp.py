#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on 127.0.0.1 for the tests and the bench.

Usage: real_ftp.py ROOT USER PASSWORD. Prints the port, then serves ROOT
until killed; each login and each RETR is printed as "LOGIN" / "RETR <path>".
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer


class Handler(FTPHandler):
    def on_login(self, username):
        print("LOGIN", flush=True)

    def ftp_RETR(self, file):
        print("RETR " + file, flush=True)
        return super().ftp_RETR(file)


def main():
    root, user, password = sys.argv[1:4]
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    Handler.authorizer = authorizer
    Handler.banner = "220 ready"
    server = FTPServer(("127.0.0.1", 0), Handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    main()
