#!/usr/bin/env python3
"""OpenSSH's sshd for the SFTP tests, on 127.0.0.1 with a configuration and
keys of its own, for the user that runs the tests (key log-in only).

usage: sshd_server.py DIR [--relay] [--password]
Makes in DIR: host_key (+ .pub, and host_key.sha256 with its fingerprint as
OpenSSH prints it), client_key (authorised, no passphrase), client_key_pass
(authorised, passphrase "open sesame"), other_key (not authorised).
--relay     clients reach sshd through a relay in this process, which stops
            passing bytes on SIGUSR1 (a server that stops answering).
--password  password log-in is offered too (checked against the account).
Prints the port to connect to, serves until terminated.
"""
import ctypes
import os
import signal
import socket
import subprocess
import sys
import threading
import time

frozen = threading.Event()


def keygen(path, passphrase=""):
    for old in (path, path + ".pub"):
        if os.path.exists(old):
            os.remove(old)
    subprocess.run(["ssh-keygen", "-q", "-t", "ed25519", "-N", passphrase, "-f", path], check=True)


def free_port():
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    return port


def pump(src, dst):
    try:
        while True:
            while frozen.is_set():
                time.sleep(0.05)
            data = src.recv(65536)
            if not data:
                break
            while frozen.is_set():
                time.sleep(0.05)
            dst.sendall(data)
    except OSError:
        pass
    for s in (src, dst):
        try:
            s.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass


def relay(listener, target):
    while True:
        client, _ = listener.accept()
        server = socket.create_connection(("127.0.0.1", target))
        threading.Thread(target=pump, args=(client, server), daemon=True).start()
        threading.Thread(target=pump, args=(server, client), daemon=True).start()


def die_with_parent():
    """sshd ends when this script ends, however it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(1, signal.SIGTERM)  # PR_SET_PDEATHSIG


def main():
    d = os.path.abspath(sys.argv[1])
    use_relay = "--relay" in sys.argv[2:]
    passwords = "yes" if "--password" in sys.argv[2:] else "no"
    keygen(os.path.join(d, "host_key"))
    keygen(os.path.join(d, "client_key"))
    keygen(os.path.join(d, "client_key_pass"), "open sesame")
    keygen(os.path.join(d, "other_key"))
    printed = subprocess.run(["ssh-keygen", "-l", "-E", "sha256", "-f", os.path.join(d, "host_key.pub")],
                             check=True, capture_output=True, text=True).stdout.split()[1]
    with open(os.path.join(d, "host_key.sha256"), "w") as f:
        f.write(printed)
    with open(os.path.join(d, "authorized_keys"), "w") as f:
        for name in ("client_key.pub", "client_key_pass.pub"):
            f.write(open(os.path.join(d, name)).read())
    port = free_port()
    with open(os.path.join(d, "sshd_config"), "w") as f:
        f.write("ListenAddress 127.0.0.1:%d\n" % port)
        f.write("HostKey %s\n" % os.path.join(d, "host_key"))
        f.write("PidFile none\nAuthorizedKeysFile %s\n" % os.path.join(d, "authorized_keys"))
        f.write("StrictModes no\nUsePAM no\nPasswordAuthentication %s\nKbdInteractiveAuthentication no\n" % passwords)
        f.write("PermitRootLogin prohibit-password\nSubsystem sftp internal-sftp\nLogLevel ERROR\n")
    if os.getuid() == 0:
        os.makedirs("/run/sshd", mode=0o755, exist_ok=True)  # sshd's privilege separation folder
    sshd = subprocess.Popen(["/usr/sbin/sshd", "-D", "-e", "-f", os.path.join(d, "sshd_config")],
                            stdout=subprocess.DEVNULL, stderr=open(os.path.join(d, "sshd.log"), "w"),
                            preexec_fn=die_with_parent)

    def stop(*_):
        # No wait here: the main thread may be inside sshd.wait() already.
        sshd.terminate()
        os._exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGUSR1, lambda *_: frozen.set())
    for _ in range(200):
        try:
            socket.create_connection(("127.0.0.1", port), timeout=1).close()
            break
        except OSError:
            if sshd.poll() is not None:
                sys.exit("sshd did not start: " + open(os.path.join(d, "sshd.log")).read())
            time.sleep(0.05)
    if use_relay:
        listener = socket.socket()
        listener.bind(("127.0.0.1", 0))
        listener.listen(8)
        threading.Thread(target=relay, args=(listener, port), daemon=True).start()
        port = listener.getsockname()[1]
    print(port, flush=True)
    sshd.wait()


if __name__ == "__main__":
    main()
