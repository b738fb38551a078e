#!/usr/bin/env python3
# The loopback responder the download benchmarks put behind every service host of the engine: the server
# time as the time service gives it, the same small JSON to anything else, so that no request of the
# engine waits on a time-out. Usage: services_responder.py PORT
import http.server
import sys
import time


class Services(http.server.BaseHTTPRequestHandler):
    def do_GET(self):
        body = ('{"stime":%d}' % int(time.time())).encode()
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    do_POST = do_GET

    def log_message(self, *args):
        pass


http.server.ThreadingHTTPServer(("127.0.0.1", int(sys.argv[1])), Services).serve_forever()
