#!/usr/bin/env python3
"""A small HTTP server for the configuration check: "/" answers with a
stated length, "/nolength" without one, anything else 404. The agent of
every request is appended to the file given as the argument.
Listens on 127.0.0.1 on a free port, prints it, serves until terminated."""
import http.server
import sys


class Handler(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        with open(sys.argv[1], "a") as log:
            log.write(self.path + " " + self.headers.get("User-Agent", "") + "\n")
        if self.path == "/nolength":
            self.send_response(200)
            self.send_header("Connection", "close")
            self.end_headers()
            self.wfile.write(b"abc")
            self.close_connection = True
            return
        body = b"hello" if self.path == "/" else b"missing"
        self.send_response(200 if self.path == "/" else 404)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def log_message(self, *args):
        pass


server = http.server.HTTPServer(("127.0.0.1", 0), Handler)
print(server.server_address[1], flush=True)
server.serve_forever()
