#!/usr/bin/env python3
"""The tests' static host: serves a folder on 127.0.0.1, on a port it picks
itself, as `python3 -m http.server` does (no Cache-Control) or, with
--max-age SECONDS, as a host that lets browsers keep every file that long."""
import argparse
import functools
import http.server


class Handler(http.server.SimpleHTTPRequestHandler):
    max_age = None
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json'}

    def end_headers(self):
        if self.max_age is not None:
            self.send_header('Cache-Control', 'max-age=%d' % self.max_age)
        super().end_headers()

    def log_message(self, format, *args):
        pass  # one line a request would bury what the test prints


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--max-age', type=int)
    arguments = parser.parse_args()
    Handler.max_age = arguments.max_age
    handler = functools.partial(Handler, directory=arguments.folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', 0), handler) as server:
        print('Serving HTTP on 127.0.0.1 port %d' % server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == '__main__':
    main()
