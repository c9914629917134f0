#!/usr/bin/python3
"""A real FTP server (pyftpdlib) on 127.0.0.1 for the tests and the bench.

Usage: real_ftp.py ROOT USER PASSWORD [--rate BYTES_PER_S] [--tls CERT KEY]
Prints the port, then serves ROOT until killed; each login and each RETR is
printed as "LOGIN" / "RETR <path>". --rate sends file data no faster than
that; --tls demands explicit FTPS (AUTH TLS, PROT P) with that certificate.
"""
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.servers import FTPServer


def handler_class(tls):
    base = FTPHandler
    if tls:
        from pyftpdlib.handlers import TLS_FTPHandler
        base = TLS_FTPHandler

    class Handler(base):
        def on_login(self, username):
            print("LOGIN", flush=True)

        def ftp_RETR(self, file):
            print("RETR " + file, flush=True)
            return super().ftp_RETR(file)

    return Handler


def main():
    root, user, password = sys.argv[1:4]
    options = sys.argv[4:]
    tls = "--tls" in options
    handler = handler_class(tls)
    authorizer = DummyAuthorizer()
    authorizer.add_user(user, password, root, perm="elr")
    handler.authorizer = authorizer
    handler.banner = "220 ready"
    if "--rate" in options:
        class Throttled(ThrottledDTPHandler):
            pass
        Throttled.write_limit = int(options[options.index("--rate") + 1])
        handler.dtp_handler = Throttled
    if tls:
        at = options.index("--tls")
        handler.certfile = options[at + 1]
        handler.keyfile = options[at + 2]
        handler.tls_control_required = True
        handler.tls_data_required = True
    server = FTPServer(("127.0.0.1", 0), handler)
    print(server.socket.getsockname()[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    import logging
    logging.disable(logging.CRITICAL)
    main()
