#!/usr/bin/env python3
"""A scripted FTP server for the client's tests: one connection, replies
taken in order from a script, everything received written to a transcript.

usage: ftp_script_server.py SCRIPT TRANSCRIPT [CERT]

SCRIPT holds one entry per line:
    greeting TEXT       first thing sent ("@silent": never greet)
    reply TEXT          answer to the next command received
    auth TEXT           answer TEXT, then TLS on the control connection with
                        the certificate and key of the PEM file CERT
    pasv TEXT           listen for a data connection and answer TEXT with
                        {port}, {p1} and {p2} replaced by its port
    stor TEXT|FINAL     answer TEXT, take the data connection (the one of the
                        last pasv, else connect to the last PORT or EPRT),
                        read it to its end, then answer FINAL
    stor-stranger TEXT|FINAL
                        as stor, but first connect to the PORT or EPRT
                        address from 127.0.0.2 and offer bytes there
    stor-never TEXT     answer TEXT and never open the data connection
    close               close the connection on the next command
    silent              never answer the next command (or any later one)
TEXT may hold \\r and \\n escapes; "\\r\\n" is added unless it ends in \\n.
When the script runs out, commands get no answer.

TRANSCRIPT gets one line per command ("C " + text; a line that ended in a
bare LF gets "<LF>" appended), one per data connection ("D " + hex) and,
after stor-stranger, "S closed" or "S open" for the stranger's connection.
The port is printed on standard output once listening.
"""
import socket
import ssl
import sys


def unescape(text):
    text = text.replace("\\r", "\r").replace("\\n", "\n")
    return text if text.endswith("\n") else text + "\r\n"


def main():
    script = [l.rstrip("\n").split(" ", 1) for l in open(sys.argv[1], encoding="latin-1") if l.strip()]
    transcript = open(sys.argv[2], "wb")
    cert = sys.argv[3] if len(sys.argv) > 3 else None
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(30)
    print(listener.getsockname()[1], flush=True)
    conn, _ = listener.accept()
    conn.settimeout(30)

    def send(text):
        conn.sendall(unescape(text).encode("latin-1"))

    steps = list(script)
    if steps and steps[0][0] == "greeting":
        kind, arg = steps.pop(0)
        if arg != "@silent":
            send(arg)
    data_address = None
    passive = None
    answering = True
    buf = b""
    try:
        while True:
            chunk = conn.recv(4096)
            if not chunk:
                break
            buf += chunk
            while b"\n" in buf:
                raw, buf = buf.split(b"\n", 1)
                line = raw[:-1] if raw.endswith(b"\r") else raw + b"<LF>"
                transcript.write(b"C " + line + b"\n")
                transcript.flush()
                text = line.decode("latin-1")
                if text.startswith("PORT "):
                    n = [int(x) for x in text[5:].split(",")]
                    data_address = (".".join(map(str, n[:4])), n[4] * 256 + n[5])
                if text.startswith("EPRT "):
                    parts = text[5:].split(text[5])
                    data_address = (parts[2], int(parts[3]))
                if not answering or not steps:
                    continue
                kind, *rest = steps.pop(0)
                arg = rest[0] if rest else ""
                if kind == "reply":
                    send(arg)
                elif kind == "auth":
                    send(arg)
                    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
                    context.load_cert_chain(cert)
                    conn = context.wrap_socket(conn, server_side=True)
                elif kind == "pasv":
                    passive = socket.socket()
                    passive.bind(("127.0.0.1", 0))
                    passive.listen(1)
                    passive.settimeout(30)
                    port = passive.getsockname()[1]
                    send(arg.replace("{port}", str(port)).replace("{p1}", str(port // 256))
                         .replace("{p2}", str(port % 256)))
                elif kind in ("stor", "stor-stranger"):
                    first, final = arg.split("|", 1)
                    send(first)
                    stranger = None
                    if kind == "stor-stranger":
                        stranger = socket.create_connection(data_address, timeout=30,
                                                            source_address=("127.0.0.2", 0))
                        stranger.sendall(b"not the server")
                    if passive:
                        data, _ = passive.accept()
                        passive.close()
                        passive = None
                    else:
                        data = socket.create_connection(data_address, timeout=30)
                    received = b""
                    while True:
                        piece = data.recv(65536)
                        if not piece:
                            break
                        received += piece
                    data.close()
                    transcript.write(b"D " + received.hex().encode() + b"\n")
                    if stranger:
                        stranger.settimeout(5)
                        try:
                            state = b"S open" if stranger.recv(1) else b"S closed"
                        except ConnectionResetError:
                            state = b"S closed"
                        except socket.timeout:
                            state = b"S open"
                        transcript.write(state + b"\n")
                        stranger.close()
                    transcript.flush()
                    send(final)
                elif kind == "stor-never":
                    send(arg)
                elif kind == "close":
                    raise ConnectionAbortedError
                elif kind == "silent":
                    answering = False
    except (ConnectionAbortedError, ConnectionResetError, socket.timeout, ssl.SSLError):
        pass
    conn.close()
    transcript.close()


if __name__ == "__main__":
    main()
