#!/usr/bin/env python3
"""The tests' static host: serves a folder on 127.0.0.1, on a port it picks
itself (or --port), as `python3 -m http.server` does (no Cache-Control, no
compression); with --max-age SECONDS, as a host that lets browsers keep
every file that long; with --gzip, as most hosts do, gzipping every file
but images to a browser that accepts it; with --gz-encoded, as hosts told
to for web games' builds, sending each .gz file as stored, marked as
gzip-encoded (so the browser unpacks it) and typed as what it unpacks to."""
import argparse
import functools
import gzip
import http.server
import os


class Handler(http.server.SimpleHTTPRequestHandler):
    max_age = None
    compress = False
    gz_encoded = False
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map,
                      '.wasm': 'application/wasm', '.webmanifest': 'application/manifest+json'}

    def end_headers(self):
        if self.max_age is not None:
            self.send_header('Cache-Control', 'max-age=%d' % self.max_age)
        super().end_headers()

    def send_head(self):
        path = self.translate_path(self.path)
        if os.path.isdir(path):
            path = os.path.join(path, 'index.html')
        if self.gz_encoded and path.endswith('.gz') and os.path.isfile(path):
            with open(path, 'rb') as file:
                body = file.read()
            self.send_response(200)
            self.send_header('Content-Type', self.guess_type(path[:-len('.gz')]))
            self.send_header('Content-Encoding', 'gzip')
            self.send_header('Content-Length', str(len(body)))
            self.end_headers()
            self.wfile.write(body)
            return None
        wants_gzip = 'gzip' in self.headers.get('Accept-Encoding', '')
        if not (self.compress and wants_gzip and os.path.isfile(path)
                and not self.guess_type(path).startswith('image/')):
            return super().send_head()
        with open(path, 'rb') as file:
            body = gzip.compress(file.read(), mtime=0)
        self.send_response(200)
        self.send_header('Content-Type', self.guess_type(path))
        self.send_header('Content-Encoding', 'gzip')
        self.send_header('Content-Length', str(len(body)))
        self.send_header('Vary', 'Accept-Encoding')
        self.end_headers()
        self.wfile.write(body)
        return None

    def log_message(self, format, *args):
        pass  # one line a request would bury what the test prints


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument('folder')
    parser.add_argument('--max-age', type=int)
    parser.add_argument('--gzip', action='store_true')
    parser.add_argument('--gz-encoded', action='store_true')
    parser.add_argument('--port', type=int, default=0)
    arguments = parser.parse_args()
    Handler.max_age = arguments.max_age
    Handler.compress = arguments.gzip
    Handler.gz_encoded = arguments.gz_encoded
    handler = functools.partial(Handler, directory=arguments.folder)
    with http.server.ThreadingHTTPServer(('127.0.0.1', arguments.port), handler) as server:
        print('Serving HTTP on 127.0.0.1 port %d' % server.server_address[1], flush=True)
        server.serve_forever()


if __name__ == '__main__':
    main()
