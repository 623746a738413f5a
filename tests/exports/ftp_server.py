#!/usr/bin/python3
# A small FTP server on 127.0.0.1 for the upload tests: one user with its home
# folder; the bound port is written to PORTFILE. It stops by itself after
# 120 seconds in case the test that started it did not stop it.
import sys, threading, os
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

port_file, home, user, password = sys.argv[1:5]
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradfmw")
handler = FTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.address[1]))
os.rename(port_file + ".tmp", port_file)
threading.Timer(120, lambda: os._exit(0)).start()
server.serve_forever(timeout=0.5)
