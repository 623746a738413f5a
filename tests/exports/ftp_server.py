#!/usr/bin/python3
# A small FTP server on 127.0.0.1 for the upload tests: one user with its home
# folder; the bound port is written to PORTFILE. It stops by itself after
# 120 seconds in case the test that started it did not stop it.
#
# MODE is "plain"; "drop", which cuts the control and data connections after
# the first 64 KiB of an upload; or "tls", explicit TLS (AUTH TLS required)
# with a self-signed certificate for 127.0.0.1 that it writes to PORTFILE.pem
# before the port file, for the client to trust; or "slow", which answers every
# command after the login 2 seconds late.
import sys, threading, os, time
from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, DTPHandler
from pyftpdlib.servers import FTPServer

port_file, home, user, password = sys.argv[1:5]
mode = sys.argv[5] if len(sys.argv) > 5 else "plain"
authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm="elradfmw")


class DroppingDTPHandler(DTPHandler):
    def handle_read(self):
        DTPHandler.handle_read(self)
        if self.tot_bytes_received >= 65536:
            self.cmd_channel.close()  # closes this data channel too, with no reply

    handle_read_event = handle_read


def make_certificate(path):
    from OpenSSL import crypto
    key = crypto.PKey()
    key.generate_key(crypto.TYPE_RSA, 2048)
    cert = crypto.X509()
    cert.get_subject().CN = "127.0.0.1"
    cert.set_serial_number(1)
    cert.gmtime_adj_notBefore(-60)
    cert.gmtime_adj_notAfter(3600)
    cert.set_issuer(cert.get_subject())
    cert.set_pubkey(key)
    cert.add_extensions([crypto.X509Extension(b"subjectAltName", False, b"IP:127.0.0.1"),
                         crypto.X509Extension(b"basicConstraints", True, b"CA:TRUE")])
    cert.sign(key, "sha256")
    with open(path, "wb") as f:
        f.write(crypto.dump_certificate(crypto.FILETYPE_PEM, cert))
        f.write(crypto.dump_privatekey(crypto.FILETYPE_PEM, key))


if mode == "tls":
    from pyftpdlib.handlers import TLS_FTPHandler, TLS_DTPHandler

    class HandshakingDTPHandler(TLS_DTPHandler):
        # curl starts the data connection's TLS handshake as soon as it
        # connects, before STOR; the stock handler takes that early data for
        # a disconnect and closes the channel.
        def readable(self):
            if self._ssl_accepting:
                return True
            return TLS_DTPHandler.readable(self)

    class Handler(TLS_FTPHandler):
        dtp_handler = HandshakingDTPHandler

    handler = Handler
    make_certificate(port_file + ".pem")
    handler.certfile = port_file + ".pem"
    handler.tls_control_required = True
    handler.tls_data_required = True
elif mode == "slow":
    class SlowHandler(FTPHandler):
        def pre_process_command(self, line, cmd, arg):
            if self.authenticated:
                time.sleep(2)
            FTPHandler.pre_process_command(self, line, cmd, arg)

    handler = SlowHandler
else:
    handler = FTPHandler
    if mode == "drop":
        handler.dtp_handler = DroppingDTPHandler
handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), handler)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.address[1]))
os.rename(port_file + ".tmp", port_file)
threading.Timer(120, lambda: os._exit(0)).start()
server.serve_forever(timeout=0.5)
