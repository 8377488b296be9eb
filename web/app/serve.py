#!/usr/bin/env python3
"""Serves the web pages (build/web) on 127.0.0.1 and prints their addresses.

usage: serve.py [DIR] [--port N]   (DIR: build/web; N: 8000, or the next free one)
"""
import argparse
import functools
import http.server
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".wasm": "application/wasm",
        ".js": "text/javascript",
        ".data": "application/octet-stream",
    }

    def end_headers(self):
        # Always the files as built: a rebuilt page is never mixed with a cached one.
        self.send_header("Cache-Control", "no-store")
        super().end_headers()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("dir", nargs="?", default="build/web")
    parser.add_argument("--port", type=int, default=8000)
    args = parser.parse_args()
    handler = functools.partial(Handler, directory=args.dir)
    for port in range(args.port, args.port + 20):
        try:
            server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
            break
        except OSError:
            continue
    else:
        sys.exit(f"serve.py: no free port from {args.port} on")
    base = f"http://127.0.0.1:{port}"
    print(f"the game:    {base}/game/index.html")
    print(f"the testbed: {base}/testbed/index.html")
    print("Ctrl+C stops the server.", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass


if __name__ == "__main__":
    main()
